// The tile: drawing numbers, growing faces, the merge step and the slides.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/render.h"
#include "engine/sound.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

// Tests single tiles and small groups through the number, the child face objects, their scale and
// sorting order, the position and the sound log. The drawing tests use Container groups and the
// shared list g.availableHexNumbers, which a draw may shorten. The face and slide tests use a
// BoardTile, whose animations advance through h.Step at 1/60 s a step. Most of them first run 15
// steps so that the opening growth is over before the behaviour under test starts.
constexpr float kX = HexGridManager::xStep;
constexpr float kY = HexGridManager::yStepHalf;

class Tile : public ::testing::Test {
protected:
    Harness h{11};
    HexGridManager& g = h.grid();

    // A container with fresh tiles, as in a group copy; numbers are -1 unless given.
    eng::GameObject* Container(const std::vector<int>& numbers) {
        eng::GameObject* c = h.world->CreateObject("Hexs");
        for (int n : numbers) {
            eng::GameObject* t = h.world->CreateObject("Hex", c);
            t->AddComponent<eng::AudioSource>()->clip = eng::AudioClip{"merge"};
            t->AddComponent<Hex>()->HexNumber(n);
        }
        return c;
    }
    static Hex* TileOf(eng::GameObject* c, int k) { return c->GetChild(k)->GetComponent<Hex>(); }

    // A board tile with its number written before it first runs.
    eng::GameObject* BoardTile(int number) {
        // The number is set before any step, so the tile's first run finds a written number and
        // keeps it instead of drawing one.
        eng::GameObject* t = h.world->Instantiate(*g.hexagonPrefab, &g.gameObject());
        t->SetPosition({3 * kX, 6 * kY, 0});
        t->GetComponent<Hex>()->HexNumber(number);
        return t;
    }
    static std::string FaceName(eng::GameObject* t, int k = 0) { return t->GetChild(k)->name(); }
    static int SortingOf(eng::GameObject* face) { return face->GetComponent<eng::SpriteRenderer>()->sortingOrder; }
    std::vector<std::string> Sounds() const { return h.world->sound().playLog(); }
};

TEST_F(Tile, AGroupNeverDrawsThreeEqualNumbers) {
    std::set<std::vector<int>> seen;
    bool sawPair = false;
    for (int trial = 0; trial < 400; ++trial) {
        // Refilled for each trial, so that nothing a draw does to the shared list carries over to
        // the next group.
        g.availableHexNumbers = {1, 2, 3};
        eng::GameObject* c = Container({-1, -1, -1});
        // The tiles draw in order, and each draw looks at the siblings already numbered, so the
        // rule against triples can take effect at the third tile.
        for (int k = 0; k < 3; ++k) TileOf(c, k)->SetHexNumber();
        std::vector<int> n = {TileOf(c, 0)->HexNumber(), TileOf(c, 1)->HexNumber(), TileOf(c, 2)->HexNumber()};
        for (int v : n) ASSERT_TRUE(v >= 1 && v <= 3) << v;
        ASSERT_FALSE(n[0] == n[1] && n[1] == n[2]) << "three " << n[0] << "s in one group";
        sawPair = sawPair || n[0] == n[1] || n[1] == n[2] || n[0] == n[2];
        seen.insert(n);
        h.world->Destroy(c);
    }
    EXPECT_TRUE(sawPair) << "two equal numbers are allowed and should turn up";
    // Three numbers on three tiles give 27 combinations, less the 3 triples. Seeing more than 15
    // of them in 400 groups shows that the draws vary.
    EXPECT_GT(seen.size(), 15u);  // 24 possible combinations
}

TEST_F(Tile, TwoEqualSiblingsForbidTheirNumberOnlyAndUndrawnOnesDoNotCount) {
    std::set<int> drawn;
    for (int trial = 0; trial < 200; ++trial) {
        g.availableHexNumbers = {1, 2, 3};
        eng::GameObject* c = Container({1, 1, -1});
        TileOf(c, 2)->SetHexNumber();
        drawn.insert(TileOf(c, 2)->HexNumber());
        h.world->Destroy(c);
    }
    // Both remaining numbers must turn up and 1 must not, so the ban covers the doubled number
    // alone.
    EXPECT_EQ(drawn, (std::set<int>{2, 3}));

    // One drawn sibling and one still at -1: a second 1 is fine.
    std::set<int> second;
    for (int trial = 0; trial < 200; ++trial) {
        g.availableHexNumbers = {1};
        g.availableHexNumbers.push_back(2);
        eng::GameObject* c = Container({1, -1, -1});
        TileOf(c, 1)->SetHexNumber();
        second.insert(TileOf(c, 1)->HexNumber());
        h.world->Destroy(c);
    }
    // A tile at -1 is undrawn and must not count as a sibling that matches, otherwise 1 would be
    // banned too early and only 2 would appear.
    EXPECT_EQ(second, (std::set<int>{1, 2}));
}

TEST_F(Tile, NineLeavesTheListAboutOneDrawInThreeAndStaysOutForTheGroup) {
    const int trials = 3000;
    int removed = 0, nines = 0;
    // Drawing the first tile also decides whether 9 leaves the list. If it does, the other two
    // tiles are drawn from the same shortened list. If it stays, the first tile's number counts
    // towards the second statistic.
    for (int trial = 0; trial < trials; ++trial) {
        g.availableHexNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        eng::GameObject* c = Container({-1, -1, -1});
        TileOf(c, 0)->SetHexNumber();
        // A reference to the live list, so the size check sees the removal made by the draw.
        auto& list = g.availableHexNumbers;
        bool gone = std::find(list.begin(), list.end(), 9) == list.end();
        if (gone) {
            ++removed;
            EXPECT_NE(TileOf(c, 0)->HexNumber(), 9);
            EXPECT_EQ(list.size(), 8u);
            // The later tiles of the same group draw from the shortened list.
            TileOf(c, 1)->SetHexNumber();
            TileOf(c, 2)->SetHexNumber();
            EXPECT_NE(TileOf(c, 1)->HexNumber(), 9);
            EXPECT_NE(TileOf(c, 2)->HexNumber(), 9);
        } else if (TileOf(c, 0)->HexNumber() == 9) {
            ++nines;
        }
        h.world->Destroy(c);
        if (trial % 200 == 0) h.Step();  // let the destroyed copies go
    }
    // About 1000 of 3000 trials should remove the 9. The standard deviation of the share is near
    // 0.009, so 0.04 leaves more than four of them as margin. The check on nines rests on about
    // 2000 trials, with a deviation near 0.007 against 0.03.
    EXPECT_NEAR(removed / double(trials), 1.0 / 3, 0.04);
    // When 9 stays, it is one of nine equally likely entries.
    EXPECT_NEAR(nines / double(trials - removed), 1.0 / 9, 0.03);
}

TEST_F(Tile, ATileWithoutNineInTheListNeverLosesAnEntry) {
    // At one removal in three, a hundred trials would almost surely expose a draw that drops some
    // other entry, such as the last one.
    for (int trial = 0; trial < 100; ++trial) {
        g.availableHexNumbers = {1, 2, 3, 8};
        eng::GameObject* c = Container({-1});
        TileOf(c, 0)->SetHexNumber();
        EXPECT_EQ(g.availableHexNumbers, (std::vector<int>{1, 2, 3, 8}));
        h.world->Destroy(c);
    }
}

TEST_F(Tile, AWrittenNumberIsKeptAndItsFaceGrowsIn) {
    eng::GameObject* t = BoardTile(5);
    h.Step();  // first run
    EXPECT_EQ(t->GetComponent<Hex>()->HexNumber(), 5);
    ASSERT_EQ(t->childCount(), 1);
    eng::GameObject* face = t->GetChild(0);
    EXPECT_EQ(face->name(), "Hex5(Clone)");
    EXPECT_EQ(SortingOf(face), 1);  // above any older face while it grows
    // Full scale is 0.5, so after one step the face must still be smaller and on its way up.
    EXPECT_LT(face->localScale().x, 0.5f);
    float last = face->localScale().x;
    h.Step(3);
    EXPECT_GT(face->localScale().x, last);
    // With the earlier steps this makes 14, about 0.23 s, which is past the end of the growth. The
    // sorting order must then be back at 0.
    h.Step(10);  // about 1/6 s in all
    EXPECT_FLOAT_EQ(face->localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(face->localScale().y, 0.5f);
    EXPECT_EQ(SortingOf(face), 0);
    EXPECT_EQ(t->childCount(), 1);
}

struct RaiseCase {
    int from;
    const char* sound;
    const char* face;
};

// Tile already derives from testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class TileRaise : public Tile, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(TileRaise, RaisesTheNumberPlaysItsSoundAndGrowsTheNewFace) {
    const RaiseCase c = GetParam();
    eng::GameObject* t = BoardTile(c.from);
    h.Step(15);
    Hex* hex = t->GetComponent<Hex>();
    hex->EnableHexColor();  // as merge resolution does before raising
    ASSERT_EQ(t->childCount(), 1);
    EXPECT_EQ(FaceName(t), "HexColor" + std::to_string(std::min(c.from, 9)) + "(Clone)");
    // Drops sounds from the setup, so the log holds just what the raise plays.
    h.world->sound().ClearLog();

    hex->IncreaseHexNumber();
    EXPECT_EQ(hex->HexNumber(), c.from + 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{c.sound});
    // The new face grows over the colour face, which goes when the growth ends.
    ASSERT_EQ(t->childCount(), 2);
    EXPECT_EQ(FaceName(t, 1), c.face);
    h.Step(15);
    ASSERT_EQ(t->childCount(), 1);
    EXPECT_EQ(FaceName(t), c.face);
    // From 8 the tile becomes 9, which is the maximum but no bomb. From 9 it becomes 10, which is
    // a bomb and no longer the maximum.
    EXPECT_EQ(hex->IsHexBomb(), c.from + 1 > 9);
    EXPECT_EQ(hex->IsMaxHex(), c.from + 1 == 9);
}

INSTANTIATE_TEST_SUITE_P(Board, TileRaise,
                         ::testing::Values(RaiseCase{8, "maxhex", "Hex9(Clone)"}, RaiseCase{1, "merge", "Hex2(Clone)"},
                                           RaiseCase{7, "merge", "Hex8(Clone)"},
                                           RaiseCase{9, "merge", "Hex9Bomb(Clone)"}));

TEST_F(Tile, NumberRanges) {
    EXPECT_FALSE(Hex::IsMaxHexNumber(8));
    EXPECT_TRUE(Hex::IsMaxHexNumber(9));
    // The static range test is true from 9 upwards, while the member IsMaxHex is false for a bomb
    // at 10. The two are not interchangeable.
    EXPECT_TRUE(Hex::IsMaxHexNumber(10));
    eng::GameObject* t = BoardTile(10);
    h.Step(15);
    EXPECT_EQ(FaceName(t), "Hex9Bomb(Clone)");
    EXPECT_TRUE(t->GetComponent<Hex>()->IsHexBomb());
    EXPECT_FALSE(t->GetComponent<Hex>()->IsMaxHex());
}

TEST_F(Tile, AFaceChangeDuringAGrowthLeavesTheNewestFace) {
    eng::GameObject* t = BoardTile(3);
    h.Step(2);
    Hex* hex = t->GetComponent<Hex>();
    hex->IncreaseHexNumber();  // while 3 is still growing
    // Long enough for a second growth started at step 2 to finish, so a face left behind by the
    // interrupted one would show as an extra child.
    h.Step(20);
    ASSERT_EQ(t->childCount(), 1);
    EXPECT_EQ(FaceName(t), "Hex4(Clone)");
    EXPECT_FLOAT_EQ(t->GetChild(0)->localScale().x, 0.5f);
}

TEST_F(Tile, TheColourFaceReplacesTheFaceAtFullScaleAtOnce) {
    eng::GameObject* t = BoardTile(6);
    h.Step(15);
    t->GetComponent<Hex>()->EnableHexColor();
    // Checked without a step in between: the old face must be gone and the new one at full scale
    // as soon as the call returns.
    ASSERT_EQ(t->childCount(), 1);
    EXPECT_EQ(FaceName(t), "HexColor6(Clone)");
    EXPECT_FLOAT_EQ(t->GetChild(0)->localScale().x, 0.5f);
    EXPECT_EQ(t->GetChild(0)->localPosition(), eng::Vec3(0, 0, 0));
}

TEST_F(Tile, SlidesReachTheirTargetAtTheirRate) {
    const eng::Vec3 target{3 * kX, 10 * kY, 0};

    eng::GameObject* settle = BoardTile(2);
    h.Step(15);
    settle->GetComponent<Hex>()->StartToTargetPos(target);
    h.Step(1);
    EXPECT_GT(settle->position().y, 6 * kY);
    // One step must move the tile but leave it over 0.1 short of a target about 1.48 above its
    // start, so a jump straight to the end fails.
    EXPECT_LT(settle->position().y, target.y - 0.1f);
    h.Step(3);  // 0.05 s
    EXPECT_NEAR(eng::Vec3::Distance(settle->position(), target), 0, 1e-4f);
    h.Step(5);
    // Settling leaves the tile alive, unlike the two slides below.
    EXPECT_FALSE(settle->destroyed());

    // Into a merge: 1/7 s, face unchanged, then gone.
    eng::ObjRef merging = BoardTile(2);
    h.Step(15);
    merging->GetComponent<Hex>()->StartDisappear2(target);
    EXPECT_EQ(FaceName(merging.get()), "Hex2(Clone)");
    // 1/7 s is about 8.6 steps, so the tile must still exist after 6 and be gone after 12.
    h.Step(6);
    EXPECT_TRUE(merging);
    EXPECT_EQ(FaceName(merging.get()), "Hex2(Clone)");
    h.Step(6);
    EXPECT_FALSE(merging);

    // Hammered: colour face at once, 0.25 s, then gone.
    eng::ObjRef hammered = BoardTile(4);
    h.Step(15);
    hammered->GetComponent<Hex>()->StartDisappear(target);
    ASSERT_EQ(hammered->childCount(), 1);
    EXPECT_EQ(FaceName(hammered.get()), "HexColor4(Clone)");
    // 0.25 s is 15 steps, so the checks at 12 and 18 lie on either side of the end.
    h.Step(12);
    EXPECT_TRUE(hammered);
    h.Step(6);
    EXPECT_FALSE(hammered);
}

}  // namespace
}  // namespace ambrel::test
