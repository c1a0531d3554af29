// A recorded power-up use, played again through its controls on the same game, writes
// the same record line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/move_record.h"
#include "app/powerup_record.h"
#include "app/powerup_replay.h"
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
    // Both games in a comparison are built with the same 21, because their lines can match only if
    // the games begin alike.
    Harness h{21};
    PowerUpRecorder recorder;
    std::vector<std::string> lines;

    // The undo count goes in before any play, for the one undo the first test makes, and the
    // constructor returns only once there is a group to launch.
    Session() {
        h.world->settings().SetInt(UndoController::PrefsUndoQty, 1);
        h.WaitForGroup();
    }
    // The recorder is asked after each frame, and one call may hand back several lines, so they
    // are kept in the order they were reported.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            h.Step();
            for (const auto& l : recorder.Observe(*h.world)) lines.push_back(l.Json());
        }
    }
    // Runs frames until the game is quiet: between moves, an idle next group, the surprise box
    // panel closed and no coins in flight. The test comes before the step, so a quiet game leaves
    // the loop at once. The cap of 2000 keeps a game that never gets there from hanging the run.
    void Settle() {
        for (int i = 0; i < 2000; ++i) {
            HexGridManager& g = h.grid();
            HexGroup* next = h.nextGroup();
            if (powerups::BetweenMoves(g) && next && next->Action() == HexGroup::Actions::None &&
                !h.world->FindObjectOfType<SurpriseBoxController>(true)->surpriseBoxPanel->activeSelf() &&
                h.coins().CoinsInFlight() == 0)
                break;
            Step();
        }
        // These 30 frames run on each call, even if the loop ran none, so two games that take the
        // same steps also spend the same frames.
        Step(30);
    }
    // The column is scaled by xStep to a position, so Launch(3) lets go at x = 3 * xStep.
    void Launch(int column) {
        h.DragAndRelease({column * HexGridManager::xStep, 6.5f});
        Settle();
    }
    // Runs one frame and does not settle, because a use may need more input: the hammer still
    // wants its tap and the box two more buttons.
    void Press(const std::string& name) {
        h.ClickButton(name);
        Step();
    }
    // Spells the frame out instead of calling Step, because Drive has to put its input in after
    // BeginFrame and before Frame. The recorder watches here too, so a replayed use adds its own
    // line to lines.
    void Replay(const std::string& json) {
        PowerUpLine line;
        // A failed ASSERT leaves only this method, not the test that called it; the missing line
        // then shows up when the lines are compared.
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
    // Finds the top tile of the leftmost column that has one. The break leaves only the inner
    // loop; the tx < 0 condition ends the outer one.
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
    // Six button presses and one tap must give four lines, one for each use. It is an ASSERT
    // because the checks below index the lines.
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
    // Raising the score is no power-up use, so no line replays it. It has to be repeated at the
    // same point as in the first game, like the launches and the starting coins.
    again.h.score().Score(again.h.score().Score() + 500);
    again.Replay(played.lines[3]);
    ASSERT_EQ(again.lines.size(), played.lines.size());
    for (size_t i = 0; i < played.lines.size(); ++i) EXPECT_EQ(again.lines[i], played.lines[i]) << i;
}

TEST(PowerUpReplay, AHintIsALineOfItsOwnAndReplaysToIt) {
    // Paid with coins, then (the purse short) with a video: the purse after each is in its line.
    auto play = [](Session& s, const std::vector<std::string>* from) {
        // The first hint takes 30 of these 40 coins and leaves 10, as the check on its line shows,
        // which is what makes the second one fall to the video.
        s.h.world->settings().SetInt(CoinManager::CoinKey, 40);
        s.Launch(1);
        for (int i = 0; i < 2; ++i) {
            // One lambda plays both games, so the launches cannot drift apart; only the way the
            // hint is used differs.
            if (from)
                s.Replay((*from)[static_cast<size_t>(i)]);
            else
                s.Press("HintButton");
            s.Settle();
            s.Launch(3 + i);
        }
    };
    Session played;
    play(played, nullptr);
    ASSERT_EQ(played.lines.size(), 2u);
    // rfind with position 0 can match only at the start, so this checks how the line begins.
    EXPECT_EQ(played.lines[0].rfind("{\"powerup\":\"hint\",\"turns\":", 0), 0u) << played.lines[0];
    EXPECT_NE(played.lines[0].find("\"coinsBefore\":40,\"coinsAfter\":10"), std::string::npos) << played.lines[0];
    PowerUpLine line;
    ASSERT_TRUE(ParsePowerUpLine(played.lines[1], &line));
    EXPECT_EQ(line.coinsAfter, line.coinsBefore);  // the video paid
    Session again;
    play(again, &played.lines);
    EXPECT_EQ(again.lines, played.lines);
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
    // Goes from fields to text, to fields and back to text. Fields left unset above travel with
    // their defaults, and nothing from the refused lines may remain in l.
    ASSERT_TRUE(ParsePowerUpLine(hammer.Json(), &l));
    EXPECT_EQ(l.Json(), hammer.Json());
}

}  // namespace
}  // namespace ambrel::app
