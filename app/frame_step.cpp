#include "app/frame_step.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "board/scene_names.h"
#include "engine/frame_trace.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/world.h"

namespace ambrel::app {

namespace {
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

FrameStep::FrameStep(eng::World& world, eng::Host& host, double fixedStep)
    : world_(world), host_(host), fixedStep_(fixedStep), last_(host.Seconds()) {}

void FrameStep::Draw(eng::Renderer& renderer) {
    eng::BuildDrawList(world_, list_, renderer.ComposesLayers());
    // A still board costs a list build and a compare, not a frame of pixels.
    bool still = !redraw_.NeedsPresent(list_) && !renderer.WantsRedraw();
    eng::MarkFrame(eng::FramePhase::DrawList);
    if (still) return;
    renderer.Render(list_);
    if (eng::FrameTrace* trace = eng::FrameTrace::Current()) {
        eng::Renderer::RenderSplit split = renderer.LastRenderSplit();
        trace->AddNested(eng::FramePhase::Present, split.presentMs);
        trace->AddNested(eng::FramePhase::Text, split.textMs);
        trace->AddNested(eng::FramePhase::Icons, split.iconMs);
        trace->Mark(eng::FramePhase::Raster);
    }
    redraw_.Presented(list_);
    foresight_.Presented(world_, renderer);
    presented_ = true;
    presentedOnce_ = true;
}

bool FrameStep::Run() {
    double workStart = WallSeconds();
    if (eng::FrameTrace* trace = eng::FrameTrace::Current()) trace->BeginFrame(frames_);
    presented_ = false;
    eng::Renderer* screen = host_.Screen();
    eng::HostEvents ev;
    // The first frame goes out before the first events are read: they are the window's own
    // (mapped, exposed), nothing a player did, and reading them costs round trips to the
    // display. The next frame reads them.
    if (frames_ > 0)
        host_.PollEvents(world_.input(), ev);
    else
        world_.input().BeginFrame();
    if (ev.redraw) redraw_.Invalidate();
    if (ev.pause) {
        world_.SendApplicationPause(true);
        if (onPause_) onPause_();
    }
    if (ev.resume) world_.SendApplicationPause(false);
    if (ev.quit) return false;
    double now = host_.Seconds();
    double dt = fixedStep_ > 0 ? fixedStep_ : now - last_;
    last_ = now;
    if (screen) {
        world_.SetScreenSize(screen->Width(), screen->Height());
        eng::MarkFrame(eng::FramePhase::Events);
        // A screen has a player at it.
        keyboard_.Drive(world_);
    }
    if (autoplay_) autoplay_->Drive(world_);
    eng::MarkFrame(eng::FramePhase::App);
    // Without a screen frames are drawn only when a picture is wanted.
    world_.Frame(dt, screen ? std::function<void()>([this, screen] { Draw(*screen); }) : std::function<void()>());
    ++frames_;
    Observe();
    bool soundsBusy = false;
    if (loadSounds_) {
        SoundLoad load = loadSounds_();
        if (load == SoundLoad::Done) {
            loadSounds_ = nullptr;
            StartMusic();
        }
        soundsBusy = load == SoundLoad::Busy;
    }
    eng::MarkFrame(eng::FramePhase::App);
    if (eng::FrameTrace* trace = eng::FrameTrace::Current()) trace->EndFrame();
    lastWorkMs_ = (WallSeconds() - workStart) * 1000.0;
    stats_.Add(lastWorkMs_);
    // Half a second after the screen last changed, frames stop coming at the frame rate:
    // the next one waits for an event or for the world's next change, whichever is first.
    stillFrames_ = presented_ ? 0 : stillFrames_ + 1;
    double wake = stillFrames_ >= kStillFramesBeforeSleep && !autoplay_ && !soundsBusy ? world_.SecondsToNextWake() : 0;
    host_.WaitUntil(sleeps_ && wake > kFrameSeconds ? wake : 0);
    return true;
}

void FrameStep::Observe() {
    if (!check_ && !record_) return;
    // What the recorders saw in this frame: checked against a record being replayed,
    // written to the record being made.
    std::vector<MoveLine> moved = moves_.Observe(world_);
    std::vector<PowerUpLine> used = powerUps_.Observe(world_);
    if (check_ && !failed_) {
        std::string report;
        auto checked = [&](bool ok) {
            if (ok || failed_) return;
            std::fprintf(stderr, "ambrel: replay: %s", report.c_str());
            failed_ = true;
        };
        for (const auto& line : moved) checked(check_->Moved(line, &report));
        for (const auto& line : used) checked(check_->UsedPowerUp(line, &report));
    }
    if (record_) {
        std::vector<std::string> lines;
        for (const auto& line : moved) lines.push_back(line.Json());
        for (const auto& line : used) lines.push_back(line.Json());
        for (const auto& json : lines) {
            std::string error;
            if (!record_->WriteLine(json, &error)) {
                std::fprintf(stderr, "ambrel: %s\n", error.c_str());
                failed_ = true;
                record_ = nullptr;
                break;
            }
        }
    }
}

void FrameStep::StartMusic() {
    if (!host_.Sound().Available()) return;
    // Through the game's own source, so the music switch and the pauses around adverts
    // govern it.
    if (eng::GameObject* keep = world_.Find(names::kDontDestroyOnloadObject))
        if (auto* source = keep->GetComponent<eng::AudioSource>()) source->Play();
}

}  // namespace ambrel::app
