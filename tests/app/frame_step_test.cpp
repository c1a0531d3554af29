// The frame step on a host whose clock jumps over a still screen's sleeps: a still screen
// sleeps until its next change is due, and what changes on a clock still changes on time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_step.h"
#include "economy/starter_pack.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "platform/headless/headless.h"
#include "screens/home_manager.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

// The wall clock of a run that started at `start`, moving as the host's clock does.
struct HostClock final : eng::Clock {
    const eng::Host* host = nullptr;
    double start = 0;
    double UnixNowExact() const override { return start + host->Seconds(); }
    int64_t UnixNow() const override { return static_cast<int64_t>(std::floor(UnixNowExact())); }
    int64_t LocalOffset(int64_t) const override { return 0; }
};

TEST(FrameStep, AStillHomeScreensCountdownTurnsOverOnTimeWhileTheLoopSleeps) {
    test::Harness h(3, false);
    plat::HeadlessHost host(/*sleeps=*/true);
    HostClock clock;
    clock.host = &host;
    clock.start = 1767225600 + 12 * 3600 + 0.25;  // a quarter of a second past noon
    h.world->dates().SetClock(&clock);
    // After a first game and one close of the offer: its button shows the time left.
    h.settings.SetInt("GameCount", 1);
    h.settings.SetInt(StarterPackManager::PrefsStarterPackCloseCounter, 1);
    h.settings.SetInt(HomeManager::PrefsBouncedAnimation, 1);
    h.world->LoadScene();
    FrameStep step(*h.world, host);

    eng::GameObject* button =
        GameManager::InstanceIn(*h.world)->PanelMngr()->homePanel->GetComponent<HomeManager>()->starterPackButton;
    ASSERT_NE(button, nullptr);
    eng::Text* timer = button->FindChild("Timer")->GetComponent<eng::Text>();
    // The offer's two days start with the first frame: the minute turns over 0.75 s in,
    // and every 60 s after.
    struct Turn {
        double at;
        const char* text;
    };
    const Turn turns[] = {{0.75, "1d 23h 59m"}, {60.75, "1d 23h 58m"}, {120.75, "1d 23h 57m"}};
    size_t next = 0;
    std::string before;
    int frames = 0, sleeps = 0;
    while (host.Seconds() < 150 && frames < 5000) {
        double at = host.Seconds();
        step.Run();
        ++frames;
        if (host.lastWait() > 0) ++sleeps;
        // The home screen sets itself up in its first frame up: the text is there from the second.
        if (frames == 2) {
            ASSERT_TRUE(button->activeInHierarchy());
            EXPECT_EQ(timer->text, "2d 00h 00m");
        }
        if (next < std::size(turns) && at >= turns[next].at - 1e-6) {  // the clock sums steps of doubles
            // The first frame after the turn shows it, and comes no later than a frame after.
            EXPECT_EQ(timer->text, turns[next].text) << "at " << at;
            EXPECT_LT(at, turns[next].at + 2 * FrameStep::kFrameSeconds) << turns[next].text;
            ++next;
        } else if (next < std::size(turns) && frames > 2) {
            EXPECT_EQ(timer->text, before) << "the text changed early, at " << at;
        }
        before = timer->text;
        EXPECT_NE(host.lastWait(), eng::Host::kForever) << "a countdown on screen always has a next change";
    }
    EXPECT_EQ(next, std::size(turns)) << "frames stopped before the last turn";
    // Half a second at the frame rate, then about one frame per minute's turn.
    EXPECT_LT(frames, 60) << "a still screen sleeps between the countdown's changes";
    EXPECT_GE(sleeps, 3);
}

TEST(FrameStep, AScriptedRunKeepsTheFrameRate) {
    test::Harness h(3, true);
    plat::HeadlessHost host(/*sleeps=*/true);
    FrameStep step(*h.world, host);
    step.SetSleeps(false);
    for (int i = 0; i < 120; ++i) {
        step.Run();
        ASSERT_EQ(host.lastWait(), 0) << "frame " << i;
    }
    EXPECT_EQ(step.frames(), 120);
}

}  // namespace
}  // namespace ambrel::app
