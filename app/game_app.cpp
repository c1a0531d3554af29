#include "app/game_app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/startup_trace.h"
#include "engine/world.h"
#include "app/output_check.h"
#include "app/quit_signals.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sqlite/sqlite_settings.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "scene/synth/sound_synth.h"
#include "session/daily_challenge.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

using Clips = std::vector<std::pair<std::string, std::vector<int16_t>>>;
Clips MakeClips() {
    Clips made;
    for (const auto& name : synth::ClipNames()) made.emplace_back(name, synth::Make(name));
    return made;
}

// The buttons a click could reach now and the waiting group, in the viewport's pixels with
// the origin at the top left (a window without bars or high-DPI scaling: its own
// coordinates), so that a script can click what the player sees.
std::string ButtonsJson(eng::World& w) {
    const float screenH = static_cast<float>(w.camera().screenHeight);
    auto num = [](float v) { return std::to_string(static_cast<long>(std::lround(v))); };
    std::string out = "{\"buttons\":[";
    bool first = true;
    for (eng::Button* b : w.ui().ReachableButtons()) {
        eng::Rect r = w.ui().RectOf(b->gameObject());
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":\"" + b->gameObject().name() + "\",\"rect\":[" + num(r.x) + "," + num(screenH - r.y - r.h) +
               "," + num(r.w) + "," + num(r.h) + "]}";
    }
    out += "]";
    eng::GameObject* gridObj = w.Find(names::kHexGridManager);
    HexGridManager* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    eng::GameObject* group = grid ? grid->nextHexGroup.get() : nullptr;
    if (group && group->activeInHierarchy()) {
        eng::Vec3 p = w.camera().WorldToScreenPoint(group->position());
        out += ",\"group\":[" + num(p.x) + "," + num(screenH - p.y) + "]";
    }
    return out + "}";
}
}  // namespace

GameApp::GameApp() = default;
GameApp::~GameApp() {
    WakeOnQuitSignal(nullptr);
    if (eng::FrameTrace::Current() == &frameTrace_) eng::FrameTrace::SetCurrent(nullptr);
    parts_.world.reset();  // components finish while their backends still exist
}

bool GameApp::Init(const Options& given, const StartupPlan& plan, std::string* error, int* exitCode) {
    startWall_ = WallSeconds();
    eng::startup::Mark("init");
    *exitCode = 1;
    opts_ = given;
    if (plan.replay) {
        ReplaySession session;
        if (!OpenReplay(given, &session, error)) {
            *exitCode = 2;
            return false;
        }
        opts_ = session.options;
        replay_ = std::move(session.record);
        check_ = std::move(session.check);
    }
    const Options& opts = opts_;
    // Before any library can install handlers of its own.
    CatchQuitSignals();
    if (!opts.screenshot.empty() && !CheckOutputFile(opts.screenshot, "screenshot", error)) return false;
    // SDL's libraries are mapped while the saves open; a window drawn by our rasteriser
    // gets its first frame's memory made meanwhile too.
    if (plan.threads.loadModule)
        sdl_.StartLoading(plan.threads.earlyFrame ? std::optional<SdlBackend::Window>({plan.width, plan.height})
                                                  : std::nullopt);
    if (!OpenSaves(plan.store, opts.dataDir, &saves_, error)) return false;
    if (plan.record) {
        if (!record_.Open(opts.record, error)) return false;
        recording_ = true;
    }
    headless_ = plan.host != StartupPlan::Host::Window;
    if (plan.threads.makeClips) clips_ = std::async(std::launch::async, MakeClips);

    const std::string ads = AdsModeFor(opts);
    WorldInputs inputs;
    inputs.dataDir = saves_.dir;
    inputs.offline = opts.offline;
    inputs.ads = ads;
    inputs.store = opts.store;
    inputs.seed = opts.seedSet ? opts.seed : std::random_device{}();
    inputs.daily = opts.daily;
    inputs.settings = saves_.settings.get();
    inputs.sound = &sound_;
    // Both are called later, on the frames' thread.
    inputs.openUrl = [this](const std::string& url) { return sdl_.OpenUrl(url); };
    inputs.capture = [this](const std::string& path, std::string* err) { return Capture(path, err); };

    if (plan.host == StartupPlan::Host::Headless) {
        nullSound_ = std::make_unique<plat::NullSound>();
        sound_.SetTarget(nullSound_.get());
        parts_ = BuildWorld(inputs, plan.width, plan.height);
    } else {
        if (plan.threads.buildWorld) worldStart_ = std::make_unique<WorldStart>(inputs);
        platform_ = OpenScreen(plan, opts, sdl_, worldStart_.get(), error);
        // Taken whatever the window did: a build begun has to end before anything it uses.
        WorldParts built;
        const bool builtBeside = worldStart_ && worldStart_->Take(&built);
        if (!platform_) return false;
        sound_.SetTarget(&platform_->Sound());
        const int width = platform_->Renderer().Width(), height = platform_->Renderer().Height();
        if (builtBeside) {
            parts_ = std::move(built);
            parts_.world->SetScreenSize(width, height);  // the window may have opened at another size
        } else {
            parts_ = BuildWorld(inputs, width, height);
        }
    }
    if (!StartRun(plan, ads, inputs.seed, error)) return false;
    *exitCode = 0;
    return true;
}

bool GameApp::StartRun(const StartupPlan& plan, const std::string& ads, uint64_t seed, std::string* error) {
    const Options& opts = opts_;
    if (plan.bot) autoplay_ = std::make_unique<Autoplay>(replay_ ? 0 : opts.autoplay, seed, plan.botFramesPerStep);
    if (replay_) autoplay_->Follow(replay_.get(), check_.get());
    // Benches: a popup tour every N moves (plain digits; anything else is no tour).
    if (autoplay_ && !replay_)
        if (const char* every = std::getenv("AMBREL_AUTOPLAY_POPUPS")) {
            char* end = nullptr;
            long n = std::strtol(every, &end, 10);
            if (end != every && *end == '\0' && n > 0) autoplay_->TourPopupsEvery(n);
        }
    if (recording_) {
        RecordHeader header;
        if (replay_) header.version = replay_->header.version;  // what its recorders write
        header.seed = seed;
        header.ads = ads;
        header.store = opts.store;
        header.offline = opts.offline;
        header.daily = opts.daily;
        if (!record_.WriteLine(header.Json(), error)) return false;
    }
    frameLimit_ = plan.frameLimit;
    const char* traceEnv = std::getenv("AMBREL_TRACE_FRAMES");
    traceFrames_ = traceEnv && std::string(traceEnv) == "1";
    const char* buttonsEnv = std::getenv("AMBREL_TRACE_BUTTONS");
    traceButtons_ = buttonsEnv && std::string(buttonsEnv) == "1";
    if (autoplay_ || traceFrames_) eng::FrameTrace::SetCurrent(&frameTrace_);
    eng::Host* host = platform_.get();
    if (headless_) host = (headlessHost_ = std::make_unique<plat::HeadlessHost>()).get();
    step_ = std::make_unique<FrameStep>(*parts_.world, *host, plan.fixedFrameSeconds);
    step_->SetAutoplay(autoplay_.get());
    step_->SetSleeps(plan.sleeps);
    step_->SetReplayCheck(check_.get());
    // A replay's lines are held to its record's own version.
    if (replay_) step_->SetRecordVersion(replay_->header.version);
    if (recording_) step_->SetRecord(&record_);
    // The system may end a background app without asking.
    step_->SetOnPause([settings = saves_.settings.get()] { settings->Sync(nullptr); });
    if (clips_.valid())
        step_->SetSoundLoader([this] {
            // Synthesis takes a few dozen ms: it runs beside the start-up and the first frames.
            if (clips_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return FrameStep::SoundLoad::Busy;
            auto clips = clips_.get();
            eng::SoundDevice& dev = platform_->Sound();
            if (dev.Available())
                for (const auto& [name, samples] : clips) dev.LoadClip(name, samples, synth::kSampleRate);
            return FrameStep::SoundLoad::Done;
        });
    return true;
}

bool GameApp::Capture(const std::string& path, std::string* error) {
    if (!platform_) {
        *error = "no screen to capture in a headless run without --screenshot";
        return false;
    }
    if (headless_) Draw();  // headless frames are drawn only when a picture is wanted
    return platform_->Renderer().SaveScreenshot(path, error);
}

void GameApp::Draw() {
    if (platform_ && step_) step_->Draw(platform_->Renderer());
}

void GameApp::Quit() {
    if (quitSent_) return;
    quitSent_ = true;
    parts_.world->SendApplicationQuit();
}

bool GameApp::Frame() {
    if (QuitSignal() != 0) {
        Quit();
        return false;
    }
    if (!step_->Run()) {
        Quit();
        return false;
    }
    if (traceButtons_) {
        std::string buttons = ButtonsJson(*parts_.world);
        if (buttons != lastButtons_) std::fprintf(stderr, "ambrel: buttons %s\n", buttons.c_str());
        lastButtons_ = std::move(buttons);
    }
    // A quit signal ends a still window's sleep, so the game quits (and saves) at once;
    // watched from the second frame on, as the first frames never sleep (nor do those of a
    // run of a set number).
    if (!headless_ && frameLimit_ < 0 && step_->frames() == 1) WakeOnQuitSignal([p = platform_.get()] { p->Wake(); });
    if (step_->failed()) exitCode_ = 1;
    recording_ = recording_ && step_->recording();
    if (frameLimit_ >= 0 && step_->frames() >= frameLimit_) return false;
    if (check_ && exitCode_ != 0) return false;  // the first difference ends the replay
    if (autoplay_ && autoplay_->Finished()) {
        if (headless_) return false;
        // In the window, let the last move be seen before closing.
        if (lingerUntil_ < 0) lingerUntil_ = platform_->Seconds() + 1.5;
        if (platform_->Seconds() >= lingerUntil_) return false;
    }
    return true;
}

std::string GameApp::StateName() const {
    GameManager* gm = parts_.world ? GameManager::InstanceIn(*parts_.world) : nullptr;
    if (!gm) return "Start";
    switch (gm->GameState()) {
        case GameManager::States::Start: return "Start";
        case GameManager::States::Play: return "Play";
        case GameManager::States::Pause: return "Pause";
        case GameManager::States::GameOver: return "GameOver";
    }
    return "Start";
}

std::string GameApp::Summary() const {
    eng::GameObject* gridObj = parts_.world->Find(names::kHexGridManager);
    auto* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    eng::GameObject* canvas = parts_.world->Find(names::kCanvas);
    auto* score = canvas ? canvas->GetComponent<ScoreManager>() : nullptr;
    GameManager* gm = GameManager::InstanceIn(*parts_.world);
    const bool over = gm && gm->State() == GameManager::States::GameOver;
    JsonLine line;
    line.Int("moves", autoplay_ ? autoplay_->moves() : 0)
        .Int("frames", step_->frames())
        .Fixed("seconds", parts_.world->time().time, 3)
        .Fixed("wallSeconds", WallSeconds() - startWall_, 3)
        .Bool("gameOver", over)
        .Int("score", score ? score->Score() : 0)
        .Int("coins", parts_.world->settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin))
        .Int("merges", grid ? grid->MergeCount() : 0)
        .Int("bombs", grid ? grid->BombCount() : 0)
        .Int("hammers", autoplay_ ? autoplay_->hammers() : 0)
        .Int("replaces", autoplay_ ? autoplay_->replaces() : 0)
        .Int("undos", autoplay_ ? autoplay_->undos() : 0)
        .Int("surpriseBoxes", autoplay_ ? autoplay_->surpriseBoxes() : 0);
    if (autoplay_ && autoplay_->tours() > 0) line.Int("popupTours", autoplay_->tours());
    line.String("board", grid ? grid->Snapshot().Text() : "")
        .String("state", StateName())
        .Bool("revived", autoplay_ && autoplay_->revived())
        .Fields(step_->stats().JsonFields())
        .Raw("worstFrames", frameTrace_.Json());
    if (autoplay_ && !autoplay_->problem().empty()) line.String("problem", autoplay_->problem());
    return line.Close();
}

bool GameApp::Finish() {
    if (!opts_.screenshot.empty() && platform_) {
        // A quit that comes before the window's first frame still leaves its picture.
        if (headless_ || !step_->presentedOnce()) Draw();
        std::string err;
        if (!platform_->Renderer().SaveScreenshot(opts_.screenshot, &err)) {
            std::fprintf(stderr, "ambrel: %s\n", err.c_str());
            exitCode_ = 1;
        }
    }
    if (check_) {
        if (exitCode_ == 0 && !autoplay_->problem().empty()) {
            std::fprintf(stderr, "ambrel: replay: %s\n", autoplay_->problem().c_str());
            exitCode_ = 1;
        } else if (exitCode_ == 0 && !check_->Complete()) {
            std::fprintf(stderr, "ambrel: replay: the game stopped after move %ld; the record goes on\n",
                         check_->movesChecked());
            exitCode_ = 1;
        }
        if (exitCode_ == 0)
            std::printf("{\"replayed\":%ld,\"powerUps\":%ld,\"revives\":%ld,\"identical\":true}\n",
                        check_->movesChecked(), check_->powerUpsChecked(), check_->revivesChecked());
    } else if (autoplay_) {
        std::printf("%s\n", Summary().c_str());
        // A bot that could not play its moves has failed, whatever the summary shows.
        if (exitCode_ == 0 && !autoplay_->problem().empty()) {
            std::fprintf(stderr, "ambrel: autoplay: %s\n", autoplay_->problem().c_str());
            exitCode_ = 1;
        }
    }
    std::fflush(stdout);
    if (traceFrames_) std::fprintf(stderr, "ambrel: worst frames %s\n", frameTrace_.Json().c_str());
    return exitCode_ == 0;
}

int GameApp::Run() {
    while (Frame()) {
    }
    WakeOnQuitSignal(nullptr);  // the platform goes before the watcher does
    // Every ending is a quit, a headless run's last frame too: the game keeps what it must.
    Quit();
    Finish();
    std::string error;
    if (recording_ && !record_.Close(&error)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        exitCode_ = 1;
    }
    if (!saves_.settings->Sync(&error)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        exitCode_ = 1;
    }
    // Asked to stop from outside: the shell's way of saying so, once everything is kept.
    if (QuitSignal() != 0 && exitCode_ == 0) exitCode_ = 128 + QuitSignal();
    return exitCode_;
}

}  // namespace ambrel::app
