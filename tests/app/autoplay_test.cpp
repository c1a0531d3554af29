// The bot plays through the real input path; its record must describe legal boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/move_record.h"
#include "app/powerup_record.h"
#include "board/hex_grid_manager.h"
#include "economy/daily_bonus.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

using test::Harness;

// One line of the record, move or power-up, for the chain of boards and scores.
struct Link {
    // Names the line in failure messages, such as "move 7" or "hammer".
    std::string what, before, after;
    int scoreBefore, scoreAfter;
};

struct Game {
    std::vector<MoveLine> lines;
    std::vector<PowerUpLine> powerUps;
    std::vector<Link> links;  // every line in the order written
    // Runs parallel to lines: the cells the bot had chosen when that move was recorded.
    std::vector<std::vector<std::array<int, 3>>> planned;
    std::string finalBoard;
    long moves = 0;
    bool gameOver = false;
    std::string problem;
};

// Plays one game and collects its record. The seed feeds both the harness and the bot, which is
// what lets a game be replayed. The frame limit ends the loop if the bot does not finish, so
// callers check the move count or the problem text as well.
Game Play(uint64_t seed, long moves, int maxFrames = 400000) {
    Harness h(seed);
    Autoplay bot(moves, seed);
    MoveRecorder rec;
    PowerUpRecorder powerUps;
    Game g;
    for (int f = 0; f < maxFrames && !bot.Finished(); ++f) {
        // The order matters: the input frame is opened, the bot acts in it, the world runs it, and
        // the recorders then look at the result.
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
        for (auto& line : rec.Observe(*h.world)) {
            g.lines.push_back(line);
            g.links.push_back(
                {"move " + std::to_string(line.move), line.before, line.after, line.scoreBefore, line.scoreAfter});
            // An empty entry is pushed when the bot has no choice, so that planned[i] still
            // belongs to lines[i].
            g.planned.push_back(bot.chosen() ? bot.chosen()->cells : std::vector<std::array<int, 3>>{});
        }
        // Moves are observed first, so when one frame yields both, the move comes before the
        // power-up in links.
        for (auto& line : powerUps.Observe(*h.world)) {
            g.powerUps.push_back(line);
            g.links.push_back({line.powerup, line.before, line.after, line.scoreBefore, line.scoreAfter});
        }
    }
    g.finalBoard = h.BoardText();
    g.moves = bot.moves();
    g.gameOver = bot.gameOver();
    g.problem = bot.problem();
    return g;
}

// Packed against the top, nothing left to merge, no bomb waiting.
void ExpectStable(const std::string& text, const std::string& where) {
    auto board = Board::FromText(text);
    // A fatal failure here returns from this helper, not from the test that called it, so the
    // caller's later checks still run.
    ASSERT_TRUE(board) << where << ": " << text;
    auto n = [&board](int x, int y) { return board->At(x, y); };
    for (int x = 0; x < 7; ++x) {
        bool gap = false;
        // Cells of one column lie two rows apart, and the walk starts at the column's top. Reading
        // 3, 0, 2 sets the gap at the 0 and fails at the 2.
        for (int y = HexGridManager::GetStartRowByColumn(x); y >= 0; y -= 2) {
            if (!n(x, y)) gap = true;
            EXPECT_FALSE(gap && n(x, y)) << where << ": column " << x << " has a hole above row " << y;
            // 0 is an empty cell and 1 to 9 are number tiles, so a value of 10 or more is taken as
            // a bomb.
            EXPECT_LT(n(x, y), 10) << where << ": a bomb at " << x << "," << y;
        }
    }
    auto group = board->FindMergeGroup();
    // The message reads group[0], which is fine for an empty group because the streamed part is
    // evaluated only when the check fails.
    EXPECT_TRUE(group.empty()) << where << ": " << group.size() << " connected " << n(group[0].x, group[0].y)
                               << "s from " << group[0].x << "," << group[0].y;
}

// A board text with rows 0 to 5 (its first six fields) empty.
std::string SweptLowRows(const std::string& board) {
    // Builds what a revive should leave, for comparison with the recorded board. A text with too
    // few fields yields empty ones: start then stays at the text's size, which substr accepts.
    std::string out;
    size_t start = 0;
    for (int row = 0; row < HexGridManager::row; ++row) {
        size_t end = board.find(';', start);
        std::string field = board.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (row) out += ';';
        out += row < 6 ? "0,0,0,0,0,0,0" : field;
        start = end == std::string::npos ? board.size() : end + 1;
    }
    return out;
}

// Checks one long game from three sides: each move by itself, the chain from one record line to
// the next, and the final board against the last line.
TEST(Autoplay, ALongGameLeavesAStableBoardAfterEveryMoveAndLandsWhereItAimed) {
    Game g = Play(3, 300);
    EXPECT_TRUE(g.problem.empty()) << g.problem;
    EXPECT_TRUE(g.gameOver || g.moves == 300) << g.moves;
    // Fatal, because the loop below relies on one line per move the bot counted.
    ASSERT_EQ(static_cast<long>(g.lines.size()), g.moves);
    int revives = 0;
    for (size_t i = 0; i < g.lines.size(); ++i) {
        const MoveLine& l = g.lines[i];
        std::string where = "move " + std::to_string(l.move);
        EXPECT_EQ(l.move, static_cast<long>(i + 1));
        ExpectStable(l.after, where);
        EXPECT_GE(l.scoreAfter, l.scoreBefore) << where;
        // The recorded landing cells must equal the plan, values and order included, so a group
        // that lands one column off fails here even if the board is legal.
        EXPECT_EQ(l.group, g.planned[i]) << where;
        for (auto& c : l.group) EXPECT_TRUE(HexGridManager::IsHexGridPosCorrect(c[0], c[1])) << where;
        if (l.merges == 0) {
            EXPECT_EQ(l.scoreAfter, l.scoreBefore) << where;
        }
    }
    // Moves and power-ups, in the order they were written, hand each other the board.
    for (size_t i = 1; i < g.links.size(); ++i) {
        // Where two lines do not meet, the sole accepted reason is the sweep. The score is not
        // compared across that break, as the loop goes on to the next link.
        if (g.links[i].before != g.links[i - 1].after) {
            // The bot took the one revive of the game: rows 0 to 5 swept, nothing else.
            EXPECT_EQ(g.links[i].before, SweptLowRows(g.links[i - 1].after)) << g.links[i].what;
            ++revives;
            continue;
        }
        EXPECT_EQ(g.links[i].scoreBefore, g.links[i - 1].scoreAfter) << g.links[i].what;
    }
    EXPECT_LE(revives, 1);
    for (const auto& p : g.powerUps) ExpectStable(p.after, p.powerup);
    // Nothing may change the board after the last recorded line without being recorded itself.
    EXPECT_EQ(g.finalBoard, g.links.back().after);
}

// A placed group is a shell once its tiles have merged away: the board keeps no more groups
// than it has tiles (each holds one at least), however many moves the game has had.
TEST(Autoplay, PlacedGroupsGoWithTheirLastTileSoALongGameDoesNotGrow) {
    Harness h(5);
    Autoplay bot(250, 5);
    size_t objectsAtMove50 = 0;
    for (int f = 0; f < 400000 && !bot.Finished(); ++f) {
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
        // Taken once, in the first frame that sees 50 moves; 0 stands for not taken yet.
        if (bot.moves() == 50 && objectsAtMove50 == 0) objectsAtMove50 = h.world->objectCount();
        // Counting walks the whole board and the children, so it is done in one frame out of 600.
        if (f % 600 != 0) continue;
        HexGridManager& grid = h.grid();
        int tiles = 0, groups = 0;
        for (int x = 0; x < HexGridManager::column; ++x)
            for (int y = 0; y < HexGridManager::row; ++y) tiles += grid.TileAt(x, y) != nullptr;
        for (eng::GameObject* c : grid.gameObject().children()) groups += c->GetComponent<HexGroup>() != nullptr;
        // The group waiting to be placed, and those whose last tile merged within the second.
        ASSERT_LE(groups, tiles + 4) << "frame " << f << ", move " << bot.moves();
    }
    // Guards the comparison below: a game that ended early would say little about growth.
    EXPECT_GE(bot.moves(), 200);
    // Over the 200 moves from 50 to 250, a leak of two objects per move adds 400 and fails.
    EXPECT_LT(h.world->objectCount(), objectsAtMove50 + 400) << "objects at move 50: " << objectsAtMove50;
}

// The seed is picked so that all four power-ups occur. A change in the bot's choices or in the
// random draws can make the counts below fail without a power-up being broken; another seed is
// needed then.
TEST(Autoplay, UsesThePowerUpsWhenNoPlacementKeepsTheBoardAlive) {
    // With videos at hand (the scripted SDK has one ready), this seed needs all four.
    Game g = Play(6, 400);
    EXPECT_TRUE(g.problem.empty()) << g.problem;
    int hammers = 0, replaces = 0, undos = 0, boxes = 0;
    for (const auto& p : g.powerUps) {
        hammers += p.powerup == "hammer";
        replaces += p.powerup == "replace";
        undos += p.powerup == "undo";
        boxes += p.powerup == "surpriseBox";
        if (p.powerup == "hammer") {
            EXPECT_TRUE(HexGridManager::IsHexGridPosCorrect(p.x, p.y));
            // The recorded boards must differ, and the score may stay equal or rise through merges
            // that follow, but not fall.
            EXPECT_NE(p.before, p.after) << "the struck tile is gone";
            EXPECT_GE(p.scoreAfter, p.scoreBefore);
        }
        if (p.powerup == "replace") {
            EXPECT_EQ(p.before, p.after) << "a replace leaves the board alone";
            EXPECT_GE(p.group.size(), 3u);
        }
    }
    EXPECT_GT(hammers, 0);
    EXPECT_GT(replaces, 0);
    EXPECT_GT(undos, 0);
    EXPECT_GT(boxes, 0);
    // A looser chain than in the long game above: boards must meet or differ by a sweep, while
    // scores and the number of sweeps go unchecked.
    for (size_t i = 1; i < g.links.size(); ++i) {
        if (g.links[i].before != g.links[i - 1].after) {
            EXPECT_EQ(g.links[i].before, SweptLowRows(g.links[i - 1].after)) << g.links[i].what << ", a revive";
        }
    }
}

// The hammer line is compared whole, which also pins the key order and shows that shape, group and
// prize are left out for it. The other two are searched for their own part alone. scoreBefore is
// not set and still appears as 0.
TEST(PowerUpRecord, JsonLinesCarryWhatEachPowerUpDid) {
    PowerUpLine hammer;
    hammer.powerup = "hammer";
    hammer.x = 3;
    hammer.y = 12;
    hammer.before = "a";
    hammer.after = "b";
    hammer.scoreAfter = 5;
    hammer.coinsBefore = 40;
    hammer.coinsAfter = 20;
    EXPECT_EQ(hammer.Json(),
              "{\"powerup\":\"hammer\",\"cell\":[3,12],\"before\":\"a\",\"after\":\"b\",\"scoreBefore\":0,"
              "\"scoreAfter\":5,\"coinsBefore\":40,\"coinsAfter\":20}");
    PowerUpLine replace;
    replace.powerup = "replace";
    replace.shape = "HexGroup4";
    replace.group = {2, 5, 5, 1};
    EXPECT_NE(replace.Json().find("\"shape\":\"HexGroup4\",\"group\":[2,5,5,1]"), std::string::npos);
    PowerUpLine box;
    box.powerup = "surpriseBox";
    box.prize = "coin";
    box.amount = 60;
    EXPECT_NE(box.Json().find("\"prize\":\"coin\",\"amount\":60"), std::string::npos);
}

// Two games from seed 11 must agree line by line; seed 12 must end on another board, which shows
// that the seed has an effect at all.
TEST(Autoplay, ASeedReplaysTheSameGame) {
    Game a = Play(11, 25), b = Play(11, 25), c = Play(12, 25);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i) EXPECT_EQ(a.lines[i].Json(), b.lines[i].Json());
    EXPECT_NE(a.finalBoard, c.finalBoard);
}

// Pins the full text, key order included. The quote inside after must come out escaped, and combos
// and bombs, left unset, must still be written as 0.
TEST(MoveRecord, JsonLineCarriesEveryField) {
    MoveLine l;
    l.move = 2;
    l.before = "0;0";
    l.after = "1\"x";
    l.group = {{3, 14, 2}, {4, 15, 5}};
    l.scoreAfter = 12;
    l.coinsBefore = 50;
    l.coinsAfter = 51;
    l.merges = 1;
    l.shape = "line";
    l.numbers = {2, 5, 1};
    l.turns = 4;
    l.column = 3;
    EXPECT_EQ(l.Json(),
              "{\"kind\":\"move\",\"move\":2,\"before\":\"0;0\",\"shape\":\"line\",\"numbers\":[2,5,1],\"turns\":4,"
              "\"column\":3,\"group\":[[3,14,2],[4,15,5]],\"after\":\"1\\\"x\",\"scoreBefore\":0,"
              "\"scoreAfter\":12,\"coinsBefore\":50,\"coinsAfter\":51,\"merges\":1,\"combos\":0,\"bombs\":0}");
}

TEST(Autoplay, OnAFreshStoreTheFirstGameRunsTheTutorialToItsEnd) {
    // The second argument leaves loading the scene to the test. The keys have to go before
    // LoadScene, since the tutorial reads its status as it wakes.
    Harness h(3, false);
    // Nothing stored: the home screen offers the day's bonus and the first game teaches.
    h.settings.DeleteKey(TipController::KeyTipStatus);
    h.settings.DeleteKey(DailyDate::PrefsLastDailyBonusDate);
    h.LoadScene(Harness::Begin::AsLaunched);
    Autoplay bot(40, 3);
    for (int f = 0; f < 200000 && !bot.Finished(); ++f) {
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
    }
    EXPECT_EQ(bot.problem(), "");
    // Status 3 is written after the fifth merge and a short delay, so the 40 moves must be enough
    // to get that far.
    EXPECT_EQ(h.GetInt(TipController::KeyTipStatus), 3);
    // Joins step and tip number: "02completed" with id 2 becomes "02completed2".
    std::vector<std::string> steps;
    for (const auto& e : h.fakeSdk.events)
        if (e.name == "tutorial")
            steps.push_back(e.params->Find("step")->AsText() +
                            std::to_string(e.params->Find("tutorialStepiD")->AsInt()));
    EXPECT_NE(std::find(steps.begin(), steps.end(), "02completed1"), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "02completed2"), steps.end());
}

// A game the bot cannot move in: paused with no popup to answer, or a group whose control
// stays off. The bot says so in its summary and stops, instead of spinning for ever.
TEST(Autoplay, ABotThatCannotActReportsAProblemAndStops) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> jam;
    };
    const Case cases[] = {
        {"paused with no popup", [](Harness& h) { h.game().Pause(false); }},
        {"a group that ignores the pointer",
         [](Harness& h) {
             // A failed assertion leaves just this lambda; the case then goes on without the jam.
             ASSERT_TRUE(h.WaitForGroup());
             h.grid().nextHexGroup->GetComponent<HexGroupControl>()->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(3);
        c.jam(h);
        Autoplay bot(20, 3);
        int frames = 0;
        for (; frames < 20000 && !bot.Finished(); ++frames) {
            h.world->input().BeginFrame();
            bot.Drive(*h.world);
            h.world->Frame(Harness::kFrame);
            // The first letter tells the cases apart: 'a' for the group, 'p' for the pause.
            // Control is switched off again after each frame because a new group may have taken
            // the old one's place.
            if (c.what[0] == 'a' && h.grid().nextHexGroup)  // the jam holds whatever the bot taps
                h.grid().nextHexGroup->GetComponent<HexGroupControl>()->SetEnabled(false);
        }
        EXPECT_TRUE(bot.Finished()) << "still waiting after " << frames << " frames";
        // Tighter than the loop's own limit: a bot that stops at frame 9000 passes the check above
        // and fails this one, as 7200 is the most allowed.
        EXPECT_LE(frames, 2 * 3600) << "about a minute of game time";
        EXPECT_NE(bot.problem().find("could not act"), std::string::npos) << bot.problem();
        EXPECT_EQ(bot.moves(), 0);
    }
}

// The popup tour opens every popup the game has, closes each through its own control and
// leaves the game to go on: the moves after it are played, and no popup is left open.
TEST(Autoplay, APopupTourOpensEveryPopupAndTheGameGoesOn) {
    Harness h(9);
    Autoplay bot(16, 9);
    // Sixteen moves hold two full sevens, at 7 and 14, which gives the two tours expected below
    // and leaves two moves to show that play goes on.
    bot.TourPopupsEvery(7);
    MoveRecorder rec;
    std::vector<std::string> seen;
    std::vector<MoveLine> lines;
    for (int f = 0; f < 200000 && !bot.Finished(); ++f) {
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
        for (auto& line : rec.Observe(*h.world)) lines.push_back(line);
        GameManager* gm = GameManager::InstanceIn(*h.world);
        PanelManager* pm = gm ? gm->PanelMngr() : nullptr;
        // Without a game manager there are no popups to look at, so the frame is skipped, but its
        // moves have been recorded by then.
        if (!pm) continue;
        // Looks once per frame, after the world has run, so a popup must still be up at the end of
        // a frame to be noted. Each name is kept once.
        for (eng::GameObject* p : pm->popups)
            if (p && p->activeInHierarchy() && std::find(seen.begin(), seen.end(), p->name()) == seen.end())
                seen.push_back(p->name());
    }
    EXPECT_TRUE(bot.problem().empty()) << bot.problem();
    EXPECT_EQ(bot.moves(), 16);
    EXPECT_EQ(bot.tours(), 2);
    // Sorted because the order of opening is not under test. The comparison is exact, so a missing
    // popup and an unexpected one both fail, and a popup added to the tour must be added to this
    // list.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"ConsentPanel", "DailyBonusPanel", "DailyPanel", "PausePanel",
                                              "SettingsPanel", "ShopPanel", "StarterPackPanel", "StatisticsPanel",
                                              "TutorialConfirm", "WarningPanel", "WelcomeBack"}));
    for (size_t i = 1; i < lines.size(); ++i) ExpectStable(lines[i].after, "move " + std::to_string(lines[i].move));
    PanelManager* pm = GameManager::InstanceIn(*h.world)->PanelMngr();
    EXPECT_FALSE(pm->CoversGame());
}

}  // namespace
}  // namespace ambrel::app
