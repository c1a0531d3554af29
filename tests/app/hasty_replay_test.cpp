// A game played the way a person plays it, not the way the bot does: each group launched
// the moment it is on the pad, with the last move's coins still flying, on frames of
// uneven length. Its record must replay identically all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/move_record.h"
#include "app/powerup_record.h"
#include "app/replay.h"
#include "board/hex.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

using test::Harness;

// The group waits on the pad and takes a press; coins may still be on their way.
bool Launchable(Harness& h) {
    HexGridManager& grid = h.grid();
    HexGroup* group = h.nextGroup();
    GameManager* gm = GameManager::InstanceIn(*h.world);
    if (!group || !gm || !gm->IsPlay() || grid.Spawnable() || grid.IsChainRunning()) return false;
    if (group->OrderedChildren().empty() || group->Action() != HexGroup::Actions::None) return false;
    if (!powerups::BetweenMoves(grid)) return false;
    for (auto* t : group->hexs->children())
        if (t->GetComponent<Hex>()->HexNumber() < 1) return false;
    auto* control = group->gameObject().GetComponent<HexGroupControl>();
    return !control || control->enabled();
}

struct Haste {
    Record record;
    int coinsFlyingAtLaunch = 0;  // launches made with coins in the air
};

Haste PlayInHaste(uint64_t seed, int moves) {
    Haste out;
    out.record.header.seed = seed;
    Harness h(seed);
    MoveRecorder rec;
    PowerUpRecorder powerUps;
    const double frames[] = {1.0 / 45, 1.0 / 90, 1.0 / 60, 1.0 / 30, 1.0 / 120, 1.0 / 75};
    size_t f = 0;
    auto frame = [&](eng::Vec2 at, bool down, bool held, bool up) {
        auto& in = h.world->input();
        in.BeginFrame();
        eng::Vec3 s = h.world->camera().WorldToScreenPoint({at.x, at.y, 0});
        in.pointer = {s.x, s.y};
        in.pointerDown = down;
        in.pointerHeld = held;
        in.pointerUp = up;
        h.world->Frame(frames[f++ % std::size(frames)]);
        for (auto& line : rec.Observe(*h.world)) {
            RecordStep step;
            step.move = line;
            out.record.steps.push_back(step);
        }
        for (auto& line : powerUps.Observe(*h.world)) {
            RecordStep step;
            step.kind = line.powerup == "revive" ? RecordStep::Kind::Revive : RecordStep::Kind::PowerUp;
            step.powerUp = line;
            out.record.steps.push_back(step);
        }
    };
    eng::Random rnd(seed);
    for (int guard = 0; rec.moves() < moves && guard < 100000; ++guard) {
        if (GameManager::InstanceIn(*h.world)->State() == GameManager::States::GameOver) break;
        if (!Launchable(h)) {
            frame(
                h.world->camera().ScreenToWorldPoint({h.world->input().pointer.x, h.world->input().pointer.y, 0}).xy(),
                false, false, false);
            continue;
        }
        // The best launch without a turn, dragged across and up in a few frames.
        const Placement* best = nullptr;
        const auto options = RankPlacements(h.grid(), *h.nextGroup(), rnd);
        for (const auto& p : options)
            if (!best && p.turns == 0) best = &p;
        if (!best) break;
        out.coinsFlyingAtLaunch += h.coins().CoinsInFlight() > 0;
        const eng::Vec2 pad = h.nextGroup()->DefaultPos().xy();
        const float x = best->column * HexGridManager::xStep;
        frame(pad, true, true, false);
        for (int i = 1; i <= 4; ++i) frame({pad.x + (x - pad.x) * i / 4, pad.y}, false, true, false);
        for (int i = 1; i <= 4; ++i) frame({x, pad.y + (7.5f - pad.y) * i / 4}, false, true, false);
        frame({x, 7.5f}, false, false, true);
    }
    return out;
}

TEST(Replay, AGamePlayedInHasteOnUnevenFramesReplaysIdentically) {
    for (uint64_t seed : {3u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Haste played = PlayInHaste(seed, 40);
        ASSERT_GE(played.record.steps.size(), 20u);
        // What the bot never does: this is what the record must carry.
        ASSERT_GT(played.coinsFlyingAtLaunch, 0);

        Harness h(seed);
        Autoplay bot(0, seed);
        ReplayCheck check(played.record);
        bot.Follow(&played.record, &check);
        MoveRecorder rec;
        PowerUpRecorder powerUps;
        std::string report;
        bool same = true;
        for (int f = 0; f < 200000 && !bot.Finished() && same; ++f) {
            h.world->input().BeginFrame();
            bot.Drive(*h.world);
            h.world->Frame(Harness::kFrame);
            for (const auto& line : rec.Observe(*h.world)) same = same && check.Moved(line, &report);
            for (const auto& line : powerUps.Observe(*h.world)) same = same && check.UsedPowerUp(line, &report);
        }
        EXPECT_TRUE(same) << report;
        EXPECT_EQ(bot.problem(), "");
        EXPECT_TRUE(check.Complete()) << check.movesChecked() << " of the record's steps replayed";
    }
}

}  // namespace
}  // namespace ambrel::app
