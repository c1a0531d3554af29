// A recorded power-up use, played again through its controls on the same game, writes
// the same record line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/move_record.h"
#include "app/powerup_record.h"
#include "app/powerup_replay.h"
#include "app/replay.h"
#include "powerups/powerup_links.h"
#include "powerups/powerups.h"
#include "resolution/score_manager.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

using test::Harness;

// One game: the same launches, and between them the power-ups, either pressed by the test
// or replayed from lines.
struct Session {
    Harness h{21};
    PowerUpRecorder recorder;
    std::vector<std::string> lines;

    Session() {
        HammerController::HammerForRV = true;
        TrashController::TrashForRV = true;
        h.world->settings().SetInt(UndoController::PrefsUndoQty, 1);
        h.WaitForGroup();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            h.Step();
            for (const auto& l : recorder.Observe(*h.world)) lines.push_back(l.Json());
        }
    }
    void Settle() {
        for (int i = 0; i < 2000; ++i) {
            HexGridManager& g = h.grid();
            HexGroup* next = h.nextGroup();
            if (powerups::BetweenMoves(g) && next && next->Action() == HexGroup::Actions::None &&
                !h.world->FindObjectOfType<SurpriseBoxController>(true)->surpriseBoxPanel->activeSelf() && h.coins().CoinsInFlight() == 0)
                break;
            Step();
        }
        Step(30);
    }
    void Launch(int column) {
        h.DragAndRelease({column * HexGridManager::xStep, 6.5f});
        Settle();
    }
    void Press(const std::string& name) {
        h.ClickButton(name);
        Step();
    }
    void Replay(const std::string& json) {
        PowerUpLine line;
        ASSERT_TRUE(ParsePowerUpLine(json, &line)) << json;
        PowerUpReplay replay;
        replay.Start(*h.world, line);
        for (int i = 0; i < 2000 && !replay.Done(); ++i) {
            h.world->input().BeginFrame();
            replay.Drive(*h.world);
            h.world->Frame(Harness::kFrame);
            for (const auto& l : recorder.Observe(*h.world)) lines.push_back(l.Json());
        }
        Settle();
    }
};

TEST(PowerUpReplay, EveryKindOfUseReplaysToTheSameLine) {
    // The game as played: launches with a hammer, a replace, an undo and a box between them.
    Session played;
    played.h.world->settings().SetInt(CoinManager::CoinKey, 200);
    played.Launch(1);
    played.Launch(3);
    played.Press("HammerButton");
    HexGridManager& g = played.h.grid();
    int tx = -1, ty = -1;
    for (int x = 0; x < 7 && tx < 0; ++x)
        for (int y = 15; y >= 0; --y)
            if (g.TileAt(x, y)) {
                tx = x;
                ty = y;
                break;
            }
    ASSERT_GE(tx, 0);
    played.h.Tap(HexGridManager::GetPosition(HexGridPos(tx, ty)));
    played.Settle();
    played.Press("ReplaceButton");
    played.Settle();
    played.Launch(5);
    played.Press("UndoButton");
    played.Settle();
    played.h.score().Score(played.h.score().Score() + 500);
    played.Press("SurpriseBoxButton");
    played.Press("OpenButton");
    played.Step(3);
    played.Press("GetButton");
    played.Settle();
    ASSERT_EQ(played.lines.size(), 4u);
    EXPECT_NE(played.lines[0].find("\"powerup\":\"hammer\""), std::string::npos);
    EXPECT_NE(played.lines[1].find("\"powerup\":\"replace\""), std::string::npos);
    EXPECT_NE(played.lines[2].find("\"powerup\":\"undo\""), std::string::npos);
    EXPECT_NE(played.lines[3].find("\"powerup\":\"surpriseBox\""), std::string::npos);

    // The same game again, the power-ups replayed from the record's lines.
    Session again;
    again.h.world->settings().SetInt(CoinManager::CoinKey, 200);
    again.Launch(1);
    again.Launch(3);
    again.Replay(played.lines[0]);
    again.Replay(played.lines[1]);
    again.Launch(5);
    again.Replay(played.lines[2]);
    again.h.score().Score(again.h.score().Score() + 500);
    again.Replay(played.lines[3]);
    ASSERT_EQ(again.lines.size(), played.lines.size());
    for (size_t i = 0; i < played.lines.size(); ++i) EXPECT_EQ(again.lines[i], played.lines[i]) << i;
}

TEST(PowerUpReplay, ALineThatIsNotAPowerUpIsRefused) {
    PowerUpLine l;
    for (const char* bad : {"{\"move\":1}", "{\"powerup\":\"magic\",\"before\":\"\",\"after\":\"\"}",
                            "{\"powerup\":\"hammer\",\"cell\":[3,3],\"before\":\"a\",\"after\":\"b\",\"scoreBefore\":0,"
                            "\"scoreAfter\":0,\"coinsBefore\":0,\"coinsAfter\":0}",
                            "{\"powerup\":\"undo\",\"before\":\"a\",\"after\":\"b\",\"scoreBefore\":x}"})
        EXPECT_FALSE(ParsePowerUpLine(bad, &l)) << bad;
    PowerUpLine hammer;
    hammer.powerup = "hammer";
    hammer.x = 2;
    hammer.y = 13;
    hammer.before = "b";
    hammer.after = "a";
    hammer.scoreAfter = 7;
    ASSERT_TRUE(ParsePowerUpLine(hammer.Json(), &l));
    EXPECT_EQ(l.Json(), hammer.Json());
}

}  // namespace
}  // namespace ambrel::app

namespace ambrel::app {
namespace {

// A bot game written as a record, then played back on a fresh game of the same seed.
std::vector<std::string> RecordBotGame(uint64_t seed, long moves) {
    Harness h(seed);
    Autoplay bot(moves, seed);
    MoveRecorder rec;
    PowerUpRecorder powerUps;
    std::vector<std::string> lines;
    for (int f = 0; f < 400000 && !bot.Finished(); ++f) {
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
        for (auto& l : rec.Observe(*h.world)) lines.push_back(l.Json());
        for (auto& l : powerUps.Observe(*h.world)) lines.push_back(l.Json());
    }
    return lines;
}

Replay PlayBack(uint64_t seed, const std::vector<std::string>& lines, const std::string& path) {
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << '\n';
    }
    Harness h(seed);
    Replay replay;
    std::string error;
    EXPECT_TRUE(replay.Load(path, &error)) << error;
    replay.Begin(seed, 1);
    for (int f = 0; f < 400000 && !replay.Finished(); ++f) {
        h.world->input().BeginFrame();
        replay.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
        replay.Observe(*h.world);
    }
    std::remove(path.c_str());
    return replay;
}

TEST(Replay, ABotGameWithEveryPowerUpReplaysIdentically) {
    auto lines = RecordBotGame(6, 400);
    for (const char* kind : {"hammer", "replace", "undo", "surpriseBox"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(std::string("\"powerup\":\"") + kind + "\"") != std::string::npos;
        })) << kind;
    Replay r = PlayBack(6, lines, ::testing::TempDir() + "ambrel_replay_" + std::to_string(getpid()) + ".jsonl");
    EXPECT_TRUE(r.Identical()) << r.Difference();
    EXPECT_EQ(r.Replayed(), lines.size());
}

TEST(Replay, StopsAtTheFirstLineThatComesOutDifferent) {
    auto lines = RecordBotGame(6, 40);
    ASSERT_GT(lines.size(), 20u);
    // Another purse after the twentieth line: the game cannot write that.
    std::string& l = lines[19];
    size_t at = l.find("\"coinsAfter\":");
    ASSERT_NE(at, std::string::npos);
    l.insert(at + 13, "9");
    Replay r = PlayBack(6, lines, ::testing::TempDir() + "ambrel_replay_bad_" + std::to_string(getpid()) + ".jsonl");
    EXPECT_FALSE(r.Identical());
    EXPECT_EQ(r.Replayed(), 19u);
    EXPECT_NE(r.Difference().find("line 20 differs"), std::string::npos) << r.Difference();
}

}  // namespace
}  // namespace ambrel::app
