// Which group comes next: the placement search, the numbers new tiles may take, spawning
// and game over.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "powerups/powerups.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

using Cells = std::set<std::pair<int, int>>;

// Every cell holds a tile except the free ones.
std::string FullBoardExcept(const Cells& free) {
    // The text runs row by row from row 0, with ';' between rows and ',' between columns.
    // Positions that are not cells of the grid still get a 0, so the columns keep their places.
    std::string text;
    for (int y = 0; y < HexGridManager::row; ++y) {
        if (y) text += ';';
        for (int x = 0; x < HexGridManager::column; ++x) {
            if (x) text += ',';
            bool tile = HexGridManager::IsHexGridPosCorrect(x, y) && !free.count({x, y});
            // Numbers stay within 1 to 5. For example, cell (2, 1) gives 1 + (2 + 0) % 5 = 3 and
            // cell (2, 3), directly above it, gives 1 + (2 + 1) % 5 = 4.
            text += tile ? std::to_string(1 + (x + y / 2) % 5) : "0";
        }
    }
    return text;
}

// A pattern holds pointers, so comparing two patterns directly would compare addresses. The copy
// keeps the order, and the expectations below therefore also fix which tile goes to which cell.
std::vector<std::pair<int, int>> Offsets(const Pattern& p) {
    std::vector<std::pair<int, int>> out;
    for (const auto& o : p) out.emplace_back(o->x, o->y);
    return out;
}

using V = std::vector<std::pair<int, int>>;

class Spawning : public ::testing::Test {
protected:
    // The harness must stay the first member: g refers into it, and line and star refer into g,
    // and members are initialised in the order of declaration.
    Harness h{21};
    HexGridManager& g = h.grid();
    const eng::Template& line = *g.hexGroupPrefabs[0];
    const eng::Template& star = *g.hexGroupPrefabs[1];

    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }
    // Status 3 counts as done and 2 as not yet done. The choice decides whether the number list
    // starts from 1 to 5 or only from 1 to 3.
    void TutorialDone(bool done) { h.world->settings().SetInt(TipController::KeyTipStatus, done ? 3 : 2); }

    static constexpr Harness::Refreshed kAll{true, true, true, true};
};

// A result is a column plus offsets from a base cell. Neighbours in one column lie two rows apart,
// hence 0, 2, 4 for the upright line. The star has its base at the lower left, its centre one
// column right and one row up, and its top two rows above the centre.
TEST_F(Spawning, OnAnEmptyBoardEveryShapeFitsAtItsFirstPlace) {
    ASSERT_EQ(line.name, "HexGroup3");
    ASSERT_EQ(star.name, "HexGroup4");
    auto l = g.GetAvialableSpacePosition(line);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->column, 0);
    EXPECT_EQ(Offsets(l->pattern), (V{{0, 0}, {0, 2}, {0, 4}}));

    auto s = g.GetAvialableSpacePosition(star);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->column, 0);
    EXPECT_EQ(Offsets(s->pattern), (V{{0, 0}, {1, 1}, {1, 3}, {2, 0}}));

    // The five-tile shape needs column -1 everywhere in column 0.
    eng::Template five;
    five.name = "HexGroup5";
    five.kind = static_cast<int>(GroupShape::Cross);
    auto f = g.GetAvialableSpacePosition(five);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->column, 1);
    EXPECT_EQ(Offsets(f->pattern), (V{{0, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}}));

    // The kind keeps its default here, so the familiar name is the only thing that could make it
    // match.
    eng::Template other;
    other.name = "HexGroup3";
    EXPECT_FALSE(g.GetAvialableSpacePosition(other)) << "a template that is not a shape never fits, whatever its name";
}

// Each board leaves just enough room for the line, so the result shows which place the search
// reaches first. The base cell itself need not be free: for (4, 1), (3, 2), (2, 3) the base is (2,
// 1), and the offsets (0, 2), (1, 1), (2, 0) lead to the three free cells.
TEST_F(Spawning, TheSearchGoesByColumnThenRowThenPattern) {
    struct Case {
        Cells free;
        int column;
        V pattern;
    };
    const Case cases[] = {
        // The three lowest cells of column 0.
        {{{0, 1}, {0, 3}, {0, 5}}, 0, {{0, 0}, {0, 2}, {0, 4}}},
        // Only a line rising to the right fits.
        {{{2, 1}, {3, 2}, {4, 3}}, 2, {{0, 0}, {1, 1}, {2, 2}}},
        // Only a line rising to the left fits.
        {{{4, 1}, {3, 2}, {2, 3}}, 2, {{0, 2}, {1, 1}, {2, 0}}},
        // An upright place in column 5 comes after a slanted one in column 3.
        {{{5, 0}, {5, 2}, {5, 4}, {3, 0}, {4, 1}, {5, 2}}, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        h.SetBoard(FullBoardExcept(c.free));
        auto found = g.GetAvialableSpacePosition(line);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->column, c.column);
        EXPECT_EQ(Offsets(found->pattern), c.pattern);
        EXPECT_FALSE(g.GetAvialableSpacePosition(star));
    }

    // The star pointing down: centre (1, 2) with cells below, upper left and upper right.
    h.SetBoard(FullBoardExcept({{0, 3}, {1, 0}, {1, 2}, {2, 3}}));
    // The base is (0, 3), from which the offsets reach (1, 0) as (1, -3), the centre (1, 2) as (1,
    // -1) and (2, 3) as (2, 0).
    auto s = g.GetAvialableSpacePosition(star);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->column, 0);
    EXPECT_EQ(Offsets(s->pattern), (V{{0, 0}, {1, -3}, {1, -1}, {2, 0}}));
    EXPECT_EQ(g.GetAvialableHexGroups(), (std::vector<const eng::Template*>{&star}));
}

TEST_F(Spawning, OnlyShapesThatFitAreOffered) {
    h.SetBoard(FullBoardExcept({{0, 1}, {0, 3}, {0, 5}}));
    EXPECT_EQ(g.GetAvialableHexGroups(), (std::vector<const eng::Template*>{&line}));
    // If the star were still in the draw with an even chance, twenty lines in a row would turn up
    // by luck about once in a million runs.
    for (int i = 0; i < 20; ++i) {
        // Passing null lets the grid choose and build the group; a group passed in is used as it
        // stands.
        g.Spawn(nullptr);
        EXPECT_EQ(g.nextHexGroup->name(), "HexGroup3(Clone)");
        h.world->Destroy(g.nextHexGroup.get());
    }
    h.Step();
}

// With 400 even draws the share of lines has a standard deviation of 0.025, so the tolerance of
// 0.08 is a little over three deviations, or 168 to 232 lines. The seed is fixed, so a run gives
// the same result until the order of random draws changes.
TEST_F(Spawning, EveryFittingShapeHasTheSameChance) {
    std::map<std::string, int> names;
    for (int i = 0; i < 400; ++i) {
        g.Spawn(nullptr);
        ++names[g.nextHexGroup->name()];
        h.world->Destroy(g.nextHexGroup.get());
        if (i % 50 == 0) h.Step();
    }
    // This has to come before the lookup below, because operator[] would add a missing name to the
    // map and hide that a shape was never drawn.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_NEAR(names["HexGroup3(Clone)"] / 400.0, 0.5, 0.08);
}

TEST_F(Spawning, ABoardWithOnlyTheLowestCellsFreeEndsTheGame) {
    // The free cells zigzag between rows 0 and 1. A slanted line would need a third cell in row 2,
    // an upright line needs three rows of one column, and the star needs a cell above or below its
    // centre, so neither shape fits.
    h.SetBoard(FullBoardExcept({{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}}));
    EXPECT_TRUE(g.GetAvialableHexGroups().empty());
    eng::GameObject* last = g.nextHexGroup.get();
    // This score is for the meter check at the end: 120 of 500 is 24 percent, drawn as 20, which
    // puts the mask at 0.2 * 140 - 140 = -112.
    h.score().Score(120);
    h.fakeSdk.rewardedReady = false;  // no revive offer: the game ends at once
    h.MarkPowerUps();
    // Raised by hand so that the check after the spawn proves that Spawn lowers it, even when the
    // game ends.
    g.Spawnable(true);

    g.Spawn(nullptr);
    EXPECT_EQ(h.game().State(), GameManager::States::GameOver);
    EXPECT_EQ(g.nextHexGroup.get(), last) << "no new group; the last one is still referred to";
    EXPECT_FALSE(g.Spawnable());
    // The power-ups are refreshed even at game over.
    EXPECT_EQ(h.RefreshedSinceMark(), kAll);
    // The meter shows the score of 120: a fifth of 500, in steps of a tenth.
    EXPECT_FLOAT_EQ(h.world->FindObjectOfType<SurpriseBoxController>(true)->mask->anchoredPosition.y, 0.2f * 140 - 140);
}

TEST_F(Spawning, ANewGroupWaitsOnThePadAndDrawsFromTheList) {
    h.MarkPowerUps();
    g.Spawnable(true);
    TutorialDone(false);
    g.Spawn(nullptr);
    eng::GameObject* copy = g.nextHexGroup.get();
    EXPECT_FALSE(g.Spawnable());
    EXPECT_EQ(copy->parent(), &g.gameObject());
    EXPECT_EQ(copy->position(), g.rotator->position());
    EXPECT_EQ(g.availableHexNumbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.RefreshedSinceMark(), kAll);
    ASSERT_TRUE(h.WaitForGroup());
    // Child 0 of a group is the parent of its tiles. The numbers are read only after the wait for
    // the group, and each must come from the list of 1 to 3 checked above.
    for (auto* t : copy->GetChild(0)->children()) {
        int n = t->GetComponent<Hex>()->HexNumber();
        EXPECT_TRUE(n >= 1 && n <= 3) << n;
    }
}

// A group handed to Spawn skips the fit search, the move to the pad and the rebuild of the number
// list. It still becomes a child of the grid, lowers the spawn flag and refreshes the power-ups.
TEST_F(Spawning, AGivenGroupIsTakenAsItIs) {
    eng::GameObject* group = h.world->Instantiate(line);
    const eng::Vec3 where{1.0f, 1.5f, 0};
    group->SetPosition(where);
    g.availableHexNumbers = {3, 1, 2};  // an order a rebuild never gives
    g.Spawnable(true);
    h.MarkPowerUps();

    g.Spawn(group);
    EXPECT_EQ(g.nextHexGroup.get(), group);
    EXPECT_EQ(group->parent(), &g.gameObject());
    EXPECT_EQ(group->position(), where) << "not moved to the pad";
    EXPECT_EQ(g.availableHexNumbers, (std::vector<int>{3, 1, 2})) << "the list is not rebuilt";
    EXPECT_FALSE(g.Spawnable());
    EXPECT_EQ(h.RefreshedSinceMark(), kAll);
    // Even on a board where nothing fits.
    h.SetBoard(FullBoardExcept({}));
    eng::GameObject* again = h.world->Instantiate(star);
    g.Spawn(again);
    EXPECT_EQ(g.nextHexGroup.get(), again);
    EXPECT_EQ(h.game().State(), GameManager::States::Play);
}

// ------------------------------------------------------------------ the number list

TEST_F(Spawning, TheNumberListGrowsWithTheTutorialTheScoreAndTheBoard) {
    // The list starts as 1 to 3 before the tutorial is done, whatever the score. Afterwards it
    // starts as 1 to 5 and gains one number per full 500 points, so 999 gives up to 6 and 1000 up
    // to 7. Numbers lying on the board are then added if they are not yet listed: the 8 is
    // appended, while the 2 changes nothing.
    struct Case {
        bool tutorialDone;
        int score;
        std::string board;
        std::vector<int> list;
    };
    const std::string eightsAndTwos = Harness::Board({"8.2....", ".8.2...", "....8.."});
    const Case cases[] = {
        {false, 0, Harness::EmptyBoard(), {1, 2, 3}},
        {false, 2000, Harness::EmptyBoard(), {1, 2, 3}},
        {false, 0, eightsAndTwos, {1, 2, 3, 8}},
        {true, 0, Harness::EmptyBoard(), {1, 2, 3, 4, 5}},
        {true, 499, Harness::EmptyBoard(), {1, 2, 3, 4, 5}},
        {true, 500, Harness::EmptyBoard(), {1, 2, 3, 4, 5, 6}},
        {true, 999, eightsAndTwos, {1, 2, 3, 4, 5, 6, 8}},
        {true, 1000, Harness::EmptyBoard(), {1, 2, 3, 4, 5, 6, 7}},
        {true, 1000, Harness::Board({"9.B...."}), {1, 2, 3, 4, 5, 6, 7, 9, 10}},
    };
    for (const Case& c : cases) {
        TutorialDone(c.tutorialDone);
        h.score().Score(c.score);
        h.SetBoard(c.board);
        // The list is rebuilt and not extended: the 8 from the third case must be gone in the
        // fourth.
        g.RefreshAvailableHexNumbers();
        EXPECT_EQ(g.availableHexNumbers, c.list) << "tutorial " << c.tutorialDone << ", score " << c.score;
    }
}

TEST_F(Spawning, ANumberIsAddedOnceAtTheEnd) {
    TutorialDone(false);
    h.SetBoard(Harness::EmptyBoard());
    g.RefreshAvailableHexNumbers();
    // From 1, 2, 3 the first 6 is appended, the 2 and the second 6 are ignored as already present,
    // and the 4 goes behind the 6 because nothing is sorted.
    g.AddAvailableHexNumber(6);
    g.AddAvailableHexNumber(2);
    g.AddAvailableHexNumber(6);
    g.AddAvailableHexNumber(4);
    EXPECT_EQ(g.availableHexNumbers, (std::vector<int>{1, 2, 3, 6, 4}));
}

}  // namespace
}  // namespace ambrel::test
