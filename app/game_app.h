// Wires one backend set to the world and drives the frames.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "app/frame_step.h"
#include "app/move_record.h"
#include "app/replay.h"
#include "app/options.h"
#include "app/sdl_backend.h"
#include "app/sound_relay.h"
#include "app/start_steps.h"
#include "app/startup_plan.h"
#include "engine/frame_trace.h"
#include "engine/platform.h"

namespace plat {
class NullSound;
class HeadlessHost;
namespace sdl {
class Platform;
}
}  // namespace plat

namespace ambrel::app {

class GameApp {
public:
    GameApp();
    ~GameApp();
    // Sets everything up as the plan says (PlanStartup of the same options); on failure
    // returns false with a one-line message and the exit code.
    bool Init(const Options& opts, const StartupPlan& plan, std::string* error, int* exitCode);
    // One frame; false once the app should end. A browser build calls this per frame.
    bool Frame();
    // Runs frames until the end; returns the exit code.
    int Run();
    // The autoplay summary as one JSON line.
    std::string Summary() const;

private:
    // The last step of Init: the bot, the record's header, the frames' host and step.
    bool StartRun(const StartupPlan& plan, const std::string& ads, uint64_t seed, std::string* error);
    // Screenshot capture for the device: headless frames are drawn only when one is wanted.
    bool Capture(const std::string& path, std::string* error);
    void Draw();
    std::string StateName() const;
    bool Finish();

    // Sends the quit to the game once, whatever ends the run.
    void Quit();

    Options opts_;
    Saves saves_;  // outlives everything that writes into the folder
    std::unique_ptr<plat::NullSound> nullSound_;
    SoundRelay sound_;  // the world's, passing on to the platform's or nullSound_
    SdlBackend sdl_;    // outlives the platform it makes
    std::unique_ptr<plat::sdl::Platform> platform_;
    // The world built beside the window's opening; it keeps the first frame's list.
    std::unique_ptr<WorldStart> worldStart_;
    WorldParts parts_;  // the world and its services
    std::unique_ptr<Autoplay> autoplay_;
    // Playing a record back: what it holds and the check of every step.
    std::unique_ptr<Record> replay_;
    std::unique_ptr<ReplayCheck> check_;
    RecordFile record_;
    bool recording_ = false;
    // The frames' host: the window's platform, or one without a screen when headless
    // (whose pictures, when asked for, still come from the platform's offscreen renderer).
    std::unique_ptr<plat::HeadlessHost> headlessHost_;
    std::unique_ptr<FrameStep> step_;
    // The worst frames phase by phase: in the autoplay summary, and on stderr at the end
    // with AMBREL_TRACE_FRAMES=1.
    eng::FrameTrace frameTrace_;
    bool traceFrames_ = false;
    // AMBREL_TRACE_BUTTONS=1: the reachable buttons and the waiting group on stderr
    // whenever they change.
    bool traceButtons_ = false;
    std::string lastButtons_;
    bool headless_ = false;
    // The clips and the music loop, synthesised on a thread of their own from the start.
    std::future<std::vector<std::pair<std::string, std::vector<int16_t>>>> clips_;
    long frameLimit_ = -1;
    double startWall_ = 0;
    double lingerUntil_ = -1;
    bool quitSent_ = false;
    int exitCode_ = 0;
};

}  // namespace ambrel::app
