// The saved board and group texts: their exact form, the round trip, and texts the
// store never writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "powerups/powerups.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

// Puts sep only between the copies, so n fields give n - 1 separators and n = 0 gives an empty
// string.
std::string Repeat(const std::string& field, int n, char sep) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += sep;
        s += field;
    }
    return s;
}

const std::string kEmptyRow = "0,0,0,0,0,0,0";

// Reads the numbers in child order, which is also the order of the group text. nextHexGroup is
// followed without a check, so a test has to see WaitForGroup succeed first.
std::vector<int> GroupNumbers(const Harness& h) {
    std::vector<int> out;
    for (auto* t : h.nextGroup()->hexs->children()) out.push_back(t->GetComponent<Hex>()->HexNumber());
    return out;
}

TEST(BoardText, AnEmptyBoardIsSixteenRowsOfSevenZeros) {
    Harness h(2);
    h.grid().StoreHexGrid();
    std::string text = h.GetString(HexGridManager::PrefsHexGridString);
    EXPECT_EQ(text, Repeat(kEmptyRow, 16, ';'));
    // Sixteen rows of 13 characters and the 15 semicolons between them: 16 * 13 + 15 = 223.
    EXPECT_EQ(text.size(), 223u);
}

TEST(BoardText, IsWrittenRowByRowFromTheBottom) {
    Harness h(2);
    // SetBoard takes its rows from the top down, so the first string is row 15, while the text
    // starts at row 0. That is why the 3 turns up in the last field.
    h.SetBoard(Harness::Board({"3......"}));  // a single 3 at (0, 15)
    h.grid().StoreHexGrid();
    EXPECT_EQ(h.GetString("HexGridString"), Repeat(kEmptyRow, 15, ';') + ";3,0,0,0,0,0,0");

    // Row 0 is the first field, column 0 the first cell of each field; bombs are 10.
    h.SetBoard(
        Harness::Board({".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......",
                        ".......", ".......", ".......", ".......", ".......", ".......", "......B", ".4...7."}));
    // (Not a board play leaves, so not through the store, which saves boards settled.)
    EXPECT_EQ(h.grid().Snapshot().Text(), "0,4,0,0,0,7,0;0,0,0,0,0,0,10;" + Repeat(kEmptyRow, 14, ';'));
}

TEST(BoardText, TheSnapshotIsWrittenColumnByColumn) {
    Harness h(2);
    h.SetBoard(Harness::Board({"3......"}));
    std::string snap = h.grid().Snapshot().SnapshotText();
    std::string zeros16 = Repeat("0", 16, ',');
    // Seven fields of sixteen numbers, against sixteen of seven in the board text. Column 0 comes
    // first, with fifteen empty rows before the 3 at row 15, then the six empty columns.
    EXPECT_EQ(snap, Repeat("0", 15, ',') + ",3;" + Repeat(zeros16, 6, ';'));

    // Its reader takes field positions as [column][row].
    auto fromSnap = Board::FromSnapshotText(snap);
    // Whichever way its text runs, each reader has to find the 3 under the same At(column, row).
    ASSERT_TRUE(fromSnap);
    EXPECT_EQ(fromSnap->At(0, 15), 3);
    auto fromText = Board::FromText(h.BoardText());
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->At(0, 15), 3);
}

TEST(BoardText, TheGroupTextListsTheTilesInContainerOrder) {
    Harness h(2);
    // The numbers go out as they stand, neither sorted nor with equal ones joined. The second
    // group has four tiles instead of three, so the second store has to replace the whole text.
    h.SetNextGroup(0, {2, 5, 2});
    h.grid().StoreHexGrid();
    EXPECT_EQ(h.GetString("HexGroupString"), "2,5,2");
    h.SetNextGroup(1, {1, 3, 3, 2});
    h.grid().StoreHexGrid();
    EXPECT_EQ(h.GetString("HexGroupString"), "1,3,3,2");
}

// ------------------------------------------------------------------ restoring

class Restore : public ::testing::Test {
protected:
    // A fresh scene that finds the given texts in its store.
    static std::unique_ptr<Harness> With(const std::string& board, const std::string& group, uint64_t seed = 5) {
        auto h = std::make_unique<Harness>(seed);
        // The scene's own first group is on offer before the texts go in, so a test can hold on to
        // it and see whether the restore replaces or keeps it. The restore itself is left to the
        // test.
        h->WaitForGroup();
        h->world->settings().SetString("HexGridString", board);
        h->world->settings().SetString("HexGroupString", group);
        return h;
    }
};

TEST_F(Restore, StoringThenRestoringGivesTheSameBoardAndGroup) {
    Harness a(9);
    // Equal neighbours, so connectors have to be rebuilt.
    a.SetBoard(Harness::Board({"2.2.5.1", ".2.3.1.", "6...4.9", ".....B."}));
    a.SetNextGroup(1, {4, 1, 4, 3});
    a.grid().StoreHexGrid();
    const std::string board = a.GetString("HexGridString"), group = a.GetString("HexGroupString");

    auto b = With(board, group);
    // Held as an ObjRef and not as a plain pointer: the reference tests false once its object is
    // destroyed, which is how the old group is seen to go.
    eng::ObjRef offered = b->grid().nextHexGroup;
    ASSERT_TRUE(b->grid().RestoreHexGrid());
    EXPECT_EQ(b->BoardText(), board);
    EXPECT_EQ(b->LiveConnectors().size(), a.LiveConnectors().size()) << "connectors are rebuilt at once";
    // The three pairs are the 2 at (1, 14) with the 2s at (0, 15) and (2, 15), and the 1 at (5,
    // 14) with the 1 at (6, 15). The two 2s in the top row are two columns apart and do not touch.
    EXPECT_EQ(b->LiveConnectors().size(), 3u);

    b->Step();
    EXPECT_FALSE(offered) << "the group offered at first run is replaced";
    // The rebuilt tiles grow their faces in as if new.
    eng::GameObject* tile = b->grid().TileAt(0, 15);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->childCount(), 1);
    // One step after the restore the face, the tile's only child, is still under half size, while
    // the tile itself already stands at its cell.
    EXPECT_LT(tile->GetChild(0)->localScale().x, 0.5f);
    EXPECT_EQ(tile->position(), eng::Vec3(0, 15 * HexGridManager::yStepHalf, 0));

    // The board can be read as soon as RestoreHexGrid returns, but the group is waited for before
    // anything is read from it.
    ASSERT_TRUE(b->WaitForGroup());
    EXPECT_EQ(b->grid().nextHexGroup->name(), "HexGroup4(Clone)");
    EXPECT_EQ(GroupNumbers(*b), (std::vector<int>{4, 1, 4, 3}));
    EXPECT_EQ(b->grid().nextHexGroup->parent(), &b->grid().gameObject());
    EXPECT_FALSE(b->grid().Spawnable());
    b->grid().StoreHexGrid();
    EXPECT_EQ(b->GetString("HexGroupString"), group);
    EXPECT_EQ(b->GetString("HexGridString"), board);
}

TEST_F(Restore, ThreeNumbersGiveTheLineAndFourTheStar) {
    // The group text carries no kind. The count of its numbers picks the prefab, and the numbers
    // go to the tiles in the order written.
    auto line = With(Harness::EmptyBoard(), "4,4,1");
    ASSERT_TRUE(line->grid().RestoreHexGrid());
    ASSERT_TRUE(line->WaitForGroup());
    EXPECT_EQ(line->grid().nextHexGroup->name(), "HexGroup3(Clone)");
    EXPECT_EQ(GroupNumbers(*line), (std::vector<int>{4, 4, 1}));

    auto star = With(Harness::EmptyBoard(), "7,2,2,5");
    ASSERT_TRUE(star->grid().RestoreHexGrid());
    ASSERT_TRUE(star->WaitForGroup());
    EXPECT_EQ(star->grid().nextHexGroup->name(), "HexGroup4(Clone)");
    EXPECT_EQ(GroupNumbers(*star), (std::vector<int>{7, 2, 2, 5}));
}

TEST_F(Restore, TheRestoredGroupGetsItsConnectorAndThePowerUpsAreRefreshed) {
    auto h = With(Harness::EmptyBoard(), "3,3,1");
    h->MarkPowerUps();
    ASSERT_TRUE(h->grid().RestoreHexGrid());
    EXPECT_EQ(h->RefreshedSinceMark(), (Harness::Refreshed{true, true, true, true}));
    h->Step(20);
    // The board is empty, so this one connector can only join the two 3s of the group. It has to
    // hang under the group, not under the board.
    ASSERT_EQ(h->LiveConnectors().size(), 1u);
    EXPECT_EQ(h->LiveConnectors()[0]->parent(), h->grid().nextHexGroup.get());
}

TEST_F(Restore, TheNextThresholdCoinIsPaidAtTheRestoredScorePlusOneHundred) {
    auto h = With(Harness::EmptyBoard(), "1,2,3");
    // The score has to be in place before the restore, which sets the threshold from it: 340 + 100
    // = 440.
    h->score().Score(340);
    ASSERT_TRUE(h->grid().RestoreHexGrid());
    EXPECT_EQ(h->grid().NextCoinScore(), 440);
}

TEST_F(Restore, AShortBoardTextFillsTheRowsItHas) {
    // The rows it leaves out are empty; tiles in the rows it has would hang below them.
    auto h = With("0,0;0", "1,2,3");
    // Rows may be short as well: the first field holds two of its seven cells, the second only
    // one.
    ASSERT_TRUE(h->grid().RestoreHexGrid());
    EXPECT_TRUE(h->grid().IsHexGridEmpty());
}

TEST_F(Restore, AColumnPackedAgainstTheTopIsRestored) {
    // Cells of a column lie two rows apart, so 15, 13 and 11 fill column 0 from its top without a
    // gap. The 10 is a bomb, which a board may hold although a group may not.
    Board b;
    b.Set(0, 15, 4);
    b.Set(0, 13, 2);
    b.Set(0, 11, 10);
    b.Set(3, 14, 9);
    auto h = With(b.Text(), "1,2,3");
    ASSERT_TRUE(h->grid().RestoreHexGrid());
    EXPECT_EQ(h->number(0, 11), 10);
    EXPECT_EQ(h->number(3, 14), 9);
}

TEST_F(Restore, APauseInTheMiddleOfAChainStoresTheBoardSettled) {
    Harness a(3);
    // As between a merge and the settling after it: a tile below an empty cell.
    a.SetBoard(Harness::Board({".......", ".......", "5......"}));
    a.grid().StoreHexGrid();
    // The third string is row 13, so the 5 has the empty cell (0, 15) above it. The store moves it
    // up there in the text and leaves (0, 13) empty.
    auto stored = Board::FromText(a.GetString("HexGridString"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->At(0, 15), 5);
    EXPECT_EQ(stored->At(0, 13), 0);
    auto b = With(a.GetString("HexGridString"), a.GetString("HexGroupString"));
    // Settling matters because the reader refuses a tile with a gap above it, as the malformed
    // case with a 5 at the bottom of an empty column shows. Stored as it stood, this game would be
    // lost.
    EXPECT_TRUE(b->grid().RestoreHexGrid());
}

// The field what also becomes the test's name, so two cases must still differ once their spaces
// and punctuation have turned into underscores.
struct BadText {
    const char* what;
    std::string board;
    std::string group;
};

// Restore already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class RestoreMalformed : public Restore, public ::testing::WithParamInterface<BadText> {};

TEST_P(RestoreMalformed, IsRefusedKeepsTheFreshBoardAndSaysSoOnce) {
    const BadText& c = GetParam();
    auto h = With(c.board, c.group);
    eng::ObjRef offered = h->grid().nextHexGroup;
    const std::string before = h->BoardText();
    h->MarkPowerUps();

    ::testing::internal::CaptureStderr();
    bool ok = h->grid().RestoreHexGrid();
    std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(ok);
    // One line break means one message: a text with several faults must not be reported field by
    // field.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("saved game"), std::string::npos) << err;
    // The steps give anything the refused restore might have set going time to show before the
    // board and group are compared.
    h->Step(3);
    EXPECT_TRUE(h->grid().IsHexGridEmpty());
    EXPECT_EQ(h->BoardText(), before);
    EXPECT_TRUE(offered) << "the fresh group stays on offer";
    EXPECT_EQ(h->grid().nextHexGroup.get(), offered.get());
    EXPECT_EQ(h->RefreshedSinceMark(), Harness::Refreshed{});
    EXPECT_TRUE(h->LiveConnectors().empty());
}

// The cases below splice into this text by position. substr(3) drops the first two cells, so "0,x"
// puts x at (1, 0), which is a cell; "5" before substr(1) lands on (0, 0), which is not.
// substr(13) drops the whole first row.
const std::string kBoard = Harness::EmptyBoard();

// A board at rest with one tile.
std::string OneTile() {
    Board b;
    b.Set(2, Board::TopRow(2), 3);
    return b.Text();
}

// Boards no play leads to: a tile below an empty cell, and a board with no room at all.
std::string Floating() {
    Board b;
    b.Set(2, 14, 3);
    b.Set(2, 10, 6);  // (2, 12) is empty above it
    return b.Text();
}
std::string Full() {
    Board b;
    // The numbers run from 1 to 9, so there are no gaps and no bombs. Touching cells never match:
    // the sum x * 3 + y differs by 2 within a column and by 2 or 4 across columns, never by a
    // multiple of 9. For example (1, 0) gets 4, (0, 1) gets 2 and (2, 1) gets 8.
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = Board::BottomRow(x); y < Board::kRows; y += 2) b.Set(x, y, 1 + (x * 3 + y) % 9);
    return b.Text();
}

// A value can be right in one text and wrong in the other: 0 is an empty cell on the board but no
// tile in a group, and 10 is a bomb on the board but refused in a group. An empty group text is
// not wrong by itself, since a board with one tile and no group is restored further down.
INSTANTIATE_TEST_SUITE_P(
    BoardText, RestoreMalformed,
    ::testing::Values(BadText{"nothing stored", "", ""},
                      BadText{"no group and a tile below an empty cell", Floating(), ""},
                      BadText{"a board field that is no number", "0,x" + kBoard.substr(3), "1,2,3"},
                      BadText{"a negative field", "0,-1" + kBoard.substr(3), "1,2,3"},
                      BadText{"seventeen rows", kBoard + ";" + kEmptyRow, "1,2,3"},
                      BadText{"eight cells in a row", "0,0,0,0,0,0,0,0" + kBoard.substr(13), "1,2,3"},
                      BadText{"a tile on a cell that does not exist", "5" + kBoard.substr(1), "1,2,3"},
                      BadText{"a number past the bomb", "0,11" + kBoard.substr(3), "1,2,3"},
                      BadText{"a five-tile group", kBoard, "1,2,3,4,5"}, BadText{"a two-tile group", kBoard, "1,2"},
                      BadText{"a group field that is no number", kBoard, "1,,3"},
                      BadText{"a group tile without a number", kBoard, "0,1,2"}, BadText{"spaces", kBoard, "1, 2,3"},
                      BadText{"a tile below an empty cell", Floating(), "1,2,3"},
                      BadText{"a bottom tile under an empty column", "0,5" + kBoard.substr(3), "1,2,3"},
                      BadText{"a bomb in the group", kBoard, "1,10,3"},
                      BadText{"a group of bombs", kBoard, "10,10,10,10"}),
    [](const ::testing::TestParamInfo<BadText>& i) {
        std::string n = i.param.what;
        // GoogleTest takes only letters, digits and underscores in these names, so "a five-tile
        // group" becomes "a_five_tile_group". The cast is needed because std::isalnum is undefined
        // for negative char values.
        std::replace_if(
            n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

// A game stored on its game-over screen: no group on offer, or (from an earlier store) its
// last group, which fits nowhere. It is no damaged save; the board comes back whole, and the
// game ends again only once play resumes.
TEST_F(Restore, AGameWithNoRoomComesBackAsTheSpawnThatEndsIt) {
    // No group, a line and a star: on a full board all three must end in the same state, with the
    // stored group dropped.
    for (const char* group : {"", "1,2,3", "1,2,3,4"}) {
        SCOPED_TRACE(group);
        auto h = With(Full(), group);
        eng::ObjRef offered = h->grid().nextHexGroup;
        ::testing::internal::CaptureStderr();
        const bool ok = h->grid().RestoreHexGrid();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(ok);
        // Long enough for a group or the game-over panel to appear if the restore had started
        // either by itself.
        h->Step(30);
        EXPECT_EQ(h->BoardText(), Full());
        EXPECT_FALSE(offered) << "the fresh board's group is gone with it";
        EXPECT_EQ(h->grid().nextHexGroup.get(), nullptr) << "no group that could not be launched";
        EXPECT_FALSE(h->Shown("GameOverPanel")) << "nothing ends before play resumes";
        // The restore leaves the spawn owed, and this call makes it. With no free cell it ends the
        // game instead of offering a group.
        h->grid().SpawnOwedGroup();
        h->Step(2);
        EXPECT_TRUE(h->Shown("GameOverPanel"));
        EXPECT_EQ(h->grid().nextHexGroup.get(), nullptr);
        h->grid().StoreHexGrid();
        EXPECT_EQ(h->GetString("HexGroupString"), "") << "stored again, still no group on offer";
        EXPECT_EQ(h->GetString("HexGridString"), Full());
    }
    // A board with room and no group: the owed spawn offers one and play goes on.
    auto h = With(OneTile(), "");
    // The same call on a board with room has to bring a group, so an empty group text alone does
    // not mean the game is over.
    ASSERT_TRUE(h->grid().RestoreHexGrid());
    h->grid().SpawnOwedGroup();
    EXPECT_TRUE(h->WaitForGroup());
    EXPECT_FALSE(h->Shown("GameOverPanel"));
    EXPECT_EQ(h->number(2, Board::TopRow(2)), 3);
}

}  // namespace
}  // namespace ambrel::test
