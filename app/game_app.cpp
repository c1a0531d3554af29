#include "app/game_app.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "board/hex_grid_manager.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/startup_trace.h"
#include "engine/world.h"
#include "app/install_dirs.h"
#include "app/output_check.h"
#include "app/quit_signals.h"
#include "platform/headless/headless.h"
#include "platform/sqlite/data_folder_lock.h"
#include "platform/sdk/analytics_log.h"
#include "platform/sdk/desktop_device.h"
#include "platform/sdk/stand_in_sdk.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sqlite/sqlite_settings.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "scene/scene.h"
#include "scene/synth/sound_synth.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
constexpr double kHeadlessFrame = 1.0 / 60.0;
// Half a second after the screen last changed, a window stops ticking at 60 Hz and sleeps
// until an event, the world's next timer or kMaxStillSleep, whichever comes first. The
// cap bounds how late a change that no timer announces (a component's own Update) shows.
constexpr int kStillFramesBeforeSleep = 30;
constexpr double kMaxStillSleep = 0.1;
}  // namespace

GameApp::GameApp() = default;
GameApp::~GameApp() {
    if (eng::FrameTrace::Current() == &frameTrace_) eng::FrameTrace::SetCurrent(nullptr);
    world_.reset();  // components finish while their backends still exist
}

GameApp::TempFolder::~TempFolder() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void GameApp::CheckReplay(bool ok, const std::string& report) {
    if (ok || exitCode_ != 0) return;
    std::fprintf(stderr, "ambrel: replay: %s", report.c_str());
    exitCode_ = 1;
}

bool GameApp::Init(const Options& given, std::string* error, int* exitCode) {
    opts_ = given;
    startWall_ = WallSeconds();
    eng::startup::Mark("init");
    *exitCode = 1;
    if (!opts_.replay.empty()) {
        replay_ = std::make_unique<Record>();
        if (!ReadRecord(opts_.replay, replay_.get(), error)) {
            *exitCode = 2;
            return false;
        }
        // The recorded game's settings; a fresh data folder unless one is named, so that
        // the replay starts where the recorded game started and touches no saves.
        opts_.seed = replay_->header.seed;
        opts_.seedSet = true;
        opts_.ads = replay_->header.ads.empty() ? opts_.ads : replay_->header.ads;
        opts_.adsSet = true;
        opts_.store = replay_->header.store;
        opts_.offline = replay_->header.offline;
        if (opts_.dataDir.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "ambrel-replay-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) {
                *error = "cannot make a folder for the replay in " + std::filesystem::temp_directory_path().string();
                return false;
            }
            replayDir_.path = opts_.dataDir = tmpl;
        }
        check_ = std::make_unique<ReplayCheck>(*replay_);
    }
    const Options& opts = opts_;
    // Before any library can install handlers of its own.
    CatchQuitSignals();
    if (!opts.screenshot.empty() && !CheckOutputFile(opts.screenshot, "screenshot", error)) return false;
    // A headless run without a picture needs no drawing backend at all.
    if (opts.headless && !opts.screenshot.empty()) sdl_.StartLoading();
    // A window drawn by the software renderer gets its first frame's memory made early.
    if (!opts.headless)
        sdl_.StartLoading(opts.fullscreen || opts.renderer == "gpu"
                              ? std::nullopt
                              : std::optional<SdlBackend::Window>({opts.width, opts.height}));
    std::string dir = opts.dataDir.empty() ? DefaultDataDir() : opts.dataDir;
    bool heldElsewhere = false;
    lock_ = plat::DataFolderLock::Take(dir, error, &heldElsewhere);
    if (!lock_) return false;
    settings_ = plat::SqliteSettings::Open(dir, error);
    if (!settings_) return false;
    eng::startup::Mark("settings");
    if (!opts.record.empty()) {
        if (!record_.Open(opts.record, error)) return false;
        recording_ = true;
    }

    headless_ = opts.headless;
    if (!headless_ && !opts.mute)
        clips_ = std::async(std::launch::async, [] {
            std::vector<std::pair<std::string, std::vector<int16_t>>> made;
            for (const auto& name : synth::ClipNames()) made.emplace_back(name, synth::Make(name));
            return made;
        });
    // The bot cannot close adverts: unless told otherwise they answer at once for it.
    std::string ads = opts.adsSet || (opts.autoplay < 0 && opts.replay.empty()) ? opts.ads : "instant";
    eng::WorldServices ws;
    ws.settings = settings_.get();
    ws.sound = &sound_;
    ws.seed = opts.seedSet ? opts.seed : std::random_device{}();
    // Everything the game needs but the screen: built beside the window's opening when
    // there is a window (see below), else here.
    auto build = [this, ws, ads, dir](int width, int height) mutable {
        device_ = std::make_unique<plat::sdk::DesktopDevice>(
            dir, opts_.offline, [this](const std::string& url) { return sdl_.OpenUrl(url); },
            [this](const std::string& path, std::string* err) {
                if (!platform_) {
                    *err = "no screen to capture in a headless run without --screenshot";
                    return false;
                }
                if (headless_) Draw();  // headless frames are drawn only when a picture is wanted
                return platform_->Renderer().SaveScreenshot(path, err);
            });
        analyticsLog_ = std::make_unique<plat::sdk::AnalyticsLog>(dir);
        sdk_ = std::make_unique<plat::sdk::StandInSdk>(*plat::sdk::ParseAdsMode(ads),
                                                       *plat::sdk::ParseStoreMode(opts_.store), settings_.get(),
                                                       device_.get(), analyticsLog_.get());
        ws.sdk = sdk_.get();
        ws.device = device_.get();
        ws.analytics = sdk_.get();
        world_ = std::make_unique<eng::World>(ws);
        world_->SetScreenSize(width, height);
        world_->SetSceneBuilder(BuildScene);
        world_->LoadScene();
        eng::startup::Mark("scene");
    };
    // A headless run without a picture needs no drawing backend at all.
    if (!headless_ || !opts.screenshot.empty()) {
        plat::sdl::Options po;
        po.width = opts.width;
        po.height = opts.height;
        if (headless_ && po.width == 0) {
            po.width = 1080;
            po.height = 1920;
        }
        po.fullscreen = opts.fullscreen;
        po.headless = headless_;
        po.audio = !headless_ && !opts.mute;
        po.assetsDir = AssetsDir(ExecutableDir());
        if (std::error_code ec; !std::filesystem::is_directory(po.assetsDir + "/icons", ec)) {
            *error = "the game's icons are missing (no " + po.assetsDir + "/icons); reinstall the game";
            return false;
        }
        po.traceOrigin = eng::startup::Origin();
        if (opts.renderer == "gpu") po.renderer = plat::sdl::WindowRenderer::Gpu;
        if (opts.renderer == "surface") po.renderer = plat::sdl::WindowRenderer::Surface;
        // The world is built on a thread of its own while the window opens, once the
        // display is known to be there; it touches neither the window nor its sound.
        std::future<void> building;
        po.windowOpening = [&](int width, int height) {
            building = std::async(std::launch::async, build, width, height);
        };
        po.firstFrame = [&]() -> const eng::DrawList* {
            if (building.valid()) building.get();
            if (!world_) return nullptr;
            eng::BuildDrawList(*world_, list_);
            return &list_;
        };
#ifdef __GLIBC__
        // Rasterised labels and icons (tens of KB each) come and go with the caches: mapped
        // on their own, they go back to the system when dropped instead of leaving holes
        // that keep a long session's heap at its high-water mark.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024);
        mallopt(M_ARENA_MAX, 2);  // the drawing threads share two heaps: 1 MB less than one each
#endif
        platform_ = sdl_.Create(po, error);
        if (building.valid()) building.get();
        if (!platform_) return false;
        sound_.SetTarget(&platform_->Sound());
        int width = platform_->Renderer().Width(), height = platform_->Renderer().Height();
        if (!world_)
            build(width, height);
        else
            world_->SetScreenSize(width, height);  // the window may have opened at another size
    } else {
        nullSound_ = std::make_unique<plat::NullSound>();
        sound_.SetTarget(nullSound_.get());
        build(1080, 1920);
    }

    if (opts.autoplay >= 0) autoplay_ = std::make_unique<Autoplay>(opts.autoplay, ws.seed, headless_ ? 1 : 3);
    if (replay_) {
        autoplay_ = std::make_unique<Autoplay>(0, ws.seed, headless_ ? 1 : 3);
        autoplay_->Follow(replay_.get(), check_.get());
    }
    if (recording_) {
        RecordHeader header;
        header.seed = ws.seed;
        header.ads = ads;
        header.store = opts.store;
        header.offline = opts.offline;
        if (!record_.WriteLine(header.Json(), error)) return false;
    }
    frameLimit_ = opts.frames;
    const char* traceEnv = std::getenv("AMBREL_TRACE_FRAMES");
    traceFrames_ = traceEnv && std::string(traceEnv) == "1";
    if (autoplay_ || traceFrames_) eng::FrameTrace::SetCurrent(&frameTrace_);
    if (headless_ && frameLimit_ < 0 && !autoplay_ && !replay_) frameLimit_ = 1;
    lastTime_ = platform_ ? platform_->Seconds() : 0;
    *exitCode = 0;
    return true;
}

void GameApp::Draw() {
    if (!platform_) return;
    eng::BuildDrawList(*world_, list_);
    eng::Renderer& renderer = platform_->Renderer();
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
    presented_ = true;
    presentedOnce_ = true;
}

void GameApp::Quit() {
    if (quitSent_) return;
    quitSent_ = true;
    world_->SendApplicationQuit();
}

bool GameApp::Frame() {
    if (QuitSignal() != 0) {
        Quit();
        return false;
    }
    double workStart = WallSeconds();
    if (eng::FrameTrace* trace = eng::FrameTrace::Current()) trace->BeginFrame(frames_);
    presented_ = false;
    double dt = kHeadlessFrame;
    if (!headless_) {
        plat::sdl::AppEvents ev;
        // The first frame goes out before the window's first events are read: they are the
        // window's own (mapped, exposed), nothing a player did, and reading them costs round
        // trips to the display. The next frame reads them.
        if (frames_ > 0)
            platform_->PollEvents(world_->input(), ev);
        else
            world_->input().BeginFrame();
        if (ev.redraw) redraw_.Invalidate();
        if (ev.pause) {
            world_->SendApplicationPause(true);
            settings_->Sync(nullptr);  // the system may end a background app without asking
        }
        if (ev.resume) world_->SendApplicationPause(false);
        if (ev.quit) {
            Quit();
            return false;
        }
        world_->SetScreenSize(platform_->Renderer().Width(), platform_->Renderer().Height());
        double now = platform_->Seconds();
        dt = now - lastTime_;
        lastTime_ = now;
        eng::MarkFrame(eng::FramePhase::Events);
        keyboard_.Drive(*world_);
    } else {
        world_->input().BeginFrame();
    }
    if (autoplay_) autoplay_->Drive(*world_);
    eng::MarkFrame(eng::FramePhase::App);
    // Headless frames are drawn only when a picture is wanted, at the end.
    world_->Frame(dt, headless_ ? std::function<void()>() : [this] { Draw(); });
    ++frames_;
    // What the recorders saw in this frame: checked against a record being replayed,
    // written to the record being made.
    std::vector<MoveLine> moved;
    std::vector<PowerUpLine> used;
    if (check_ || recording_) {
        moved = recorder_.Observe(*world_);
        used = powerUpRecorder_.Observe(*world_);
    }
    if (check_ && exitCode_ == 0) {
        std::string report;
        for (const auto& line : moved) CheckReplay(check_->Moved(line, &report), report);
        for (const auto& line : used) CheckReplay(check_->UsedPowerUp(line, &report), report);
    }
    if (recording_) {
        std::vector<std::string> lines;
        for (const auto& line : moved) lines.push_back(line.Json());
        for (const auto& line : used) lines.push_back(line.Json());
        for (const auto& json : lines) {
            std::string error;
            if (!record_.WriteLine(json, &error)) {
                std::fprintf(stderr, "ambrel: %s\n", error.c_str());
                exitCode_ = 1;
                recording_ = false;
                break;
            }
        }
    }
    if (!headless_) {
        if (!musicStarted_ && clips_.valid() &&
            clips_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // Synthesis takes a few dozen ms: it ran beside the start-up and the first frames.
            musicStarted_ = true;
            auto& dev = platform_->Sound();
            auto clips = clips_.get();
            if (dev.Available()) {
                for (const auto& [name, samples] : clips) dev.LoadClip(name, samples, synth::kSampleRate);
                // Through the game's own source, so the music switch and the pauses
                // around adverts govern it.
                if (eng::GameObject* keep = world_->Find("DontDestroyOnloadObject"))
                    if (auto* source = keep->GetComponent<eng::AudioSource>()) source->Play();
            }
        }
        eng::MarkFrame(eng::FramePhase::App);
        if (eng::FrameTrace* trace = eng::FrameTrace::Current()) trace->EndFrame();
        frameStats_.Add((WallSeconds() - workStart) * 1000.0);
        stillFrames_ = presented_ ? 0 : stillFrames_ + 1;
        double wake = stillFrames_ >= kStillFramesBeforeSleep && !autoplay_ ? world_->SecondsToNextWake() : 0;
        if (wake > kHeadlessFrame)
            platform_->WaitForEvent(std::min(wake, kMaxStillSleep));
        else
            platform_->WaitForNextFrame();
    } else {
        eng::MarkFrame(eng::FramePhase::App);
        if (eng::FrameTrace* trace = eng::FrameTrace::Current()) trace->EndFrame();
        frameStats_.Add((WallSeconds() - workStart) * 1000.0);
    }
    if (frameLimit_ >= 0 && frames_ >= frameLimit_) return false;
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
    if (!GameManager::Instance) return "Start";
    switch (GameManager::Instance->GameState()) {
        case GameManager::States::Start: return "Start";
        case GameManager::States::Play: return "Play";
        case GameManager::States::Pause: return "Pause";
        case GameManager::States::GameOver: return "GameOver";
    }
    return "Start";
}

std::string GameApp::Summary() const {
    eng::GameObject* gridObj = world_->Find("HexGridManager");
    auto* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    eng::GameObject* canvas = world_->Find("Canvas");
    auto* score = canvas ? canvas->GetComponent<ScoreManager>() : nullptr;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.3f", world_->time().time);
    std::string seconds = buf;
    std::snprintf(buf, sizeof buf, "%.3f", WallSeconds() - startWall_);
    std::string wall = buf;
    std::string s = "{\"moves\":" + std::to_string(autoplay_ ? autoplay_->moves() : 0) +
                    ",\"frames\":" + std::to_string(frames_) + ",\"seconds\":" + seconds +
                    ",\"wallSeconds\":" + wall + ",\"gameOver\":" +
                    (GameManager::Instance && GameManager::Instance->State() == GameManager::States::GameOver ? "true" : "false") +
                    ",\"score\":" + std::to_string(score ? score->Score() : 0) +
                    ",\"coins\":" + std::to_string(world_->settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin)) +
                    ",\"merges\":" + std::to_string(grid ? grid->MergeCount() : 0) +
                    ",\"bombs\":" + std::to_string(grid ? grid->BombCount() : 0) +
                    ",\"hammers\":" + std::to_string(autoplay_ ? autoplay_->hammers() : 0) +
                    ",\"replaces\":" + std::to_string(autoplay_ ? autoplay_->replaces() : 0) +
                    ",\"undos\":" + std::to_string(autoplay_ ? autoplay_->undos() : 0) +
                    ",\"surpriseBoxes\":" + std::to_string(autoplay_ ? autoplay_->surpriseBoxes() : 0) +
                    ",\"board\":" + JsonString(grid ? grid->Snapshot().Text() : "") +
                    ",\"state\":" + JsonString(StateName()) + ",\"revived\":" +
                    (autoplay_ && autoplay_->revived() ? "true" : "false") + frameStats_.JsonFields() +
                    ",\"worstFrames\":" + frameTrace_.Json();
    if (autoplay_ && !autoplay_->problem().empty()) s += ",\"problem\":" + JsonString(autoplay_->problem());
    return s + "}";
}

bool GameApp::Finish() {
    if (!opts_.screenshot.empty() && platform_) {
        // A quit that comes before the window's first frame still leaves its picture.
        if (headless_ || !presentedOnce_) Draw();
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
            std::printf("{\"replayed\":%ld,\"powerUps\":%ld,\"identical\":true}\n", check_->movesChecked(),
                        check_->powerUpsChecked());
    } else if (autoplay_) {
        std::printf("%s\n", Summary().c_str());
    }
    std::fflush(stdout);
    if (traceFrames_) std::fprintf(stderr, "ambrel: worst frames %s\n", frameTrace_.Json().c_str());
    return exitCode_ == 0;
}

int GameApp::Run() {
    while (Frame()) {
    }
    // Every ending is a quit, a headless run's last frame too: the game keeps what it must.
    Quit();
    Finish();
    std::string error;
    if (recording_ && !record_.Close(&error)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        exitCode_ = 1;
    }
    if (!settings_->Sync(&error)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        exitCode_ = 1;
    }
    // Asked to stop from outside: the shell's way of saying so, once everything is kept.
    if (QuitSignal() != 0 && exitCode_ == 0) exitCode_ = 128 + QuitSignal();
    return exitCode_;
}

}  // namespace ambrel::app
