#include "app/game_app.h"

#include <chrono>
#include <cmath>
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
#include "session/daily_challenge.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
constexpr double kHeadlessFrame = 1.0 / 60.0;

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
    eng::GameObject* gridObj = w.Find("HexGridManager");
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
    world_.reset();  // components finish while their backends still exist
}

GameApp::TempFolder::~TempFolder() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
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
        opts_.daily = replay_->header.daily;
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
    // Before the scene: its first start plays that day's daily.
    DailyChallenge::launchDate = opts.daily;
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
            eng::BuildDrawList(*world_, firstList_);
            return &firstList_;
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
        if (replay_) header.version = replay_->header.version;  // what its recorders write
        header.seed = ws.seed;
        header.ads = ads;
        header.store = opts.store;
        header.offline = opts.offline;
        header.daily = opts.daily;
        if (!record_.WriteLine(header.Json(), error)) return false;
    }
    frameLimit_ = opts.frames;
    const char* traceEnv = std::getenv("AMBREL_TRACE_FRAMES");
    traceFrames_ = traceEnv && std::string(traceEnv) == "1";
    const char* buttonsEnv = std::getenv("AMBREL_TRACE_BUTTONS");
    traceButtons_ = buttonsEnv && std::string(buttonsEnv) == "1";
    if (autoplay_ || traceFrames_) eng::FrameTrace::SetCurrent(&frameTrace_);
    if (headless_ && frameLimit_ < 0 && !autoplay_ && !replay_) frameLimit_ = 1;
    eng::Host* host = platform_.get();
    if (headless_) host = (headlessHost_ = std::make_unique<plat::HeadlessHost>()).get();
    step_ = std::make_unique<FrameStep>(*world_, *host, headless_ ? kHeadlessFrame : 0);
    step_->SetAutoplay(autoplay_.get());
    // A set number of frames is a scripted run: its frames come at the frame rate.
    step_->SetSleeps(frameLimit_ < 0);
    step_->SetReplayCheck(check_.get());
    // A replay's lines are held to its record's own version.
    if (replay_) step_->SetRecordVersion(replay_->header.version);
    if (recording_) step_->SetRecord(&record_);
    step_->SetOnPause([this] { settings_->Sync(nullptr); });  // the system may end a background app without asking
    if (clips_.valid())
        step_->SetSoundLoader([this] {
            // Synthesis takes a few dozen ms: it runs beside the start-up and the first frames.
            if (clips_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return FrameStep::SoundLoad::Busy;
            auto clips = clips_.get();
            eng::SoundDevice& dev = platform_->Sound();
            if (dev.Available())
                for (const auto& [name, samples] : clips) dev.LoadClip(name, samples, synth::kSampleRate);
            return FrameStep::SoundLoad::Done;
        });
    *exitCode = 0;
    return true;
}

void GameApp::Draw() {
    if (platform_ && step_) step_->Draw(platform_->Renderer());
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
    if (!step_->Run()) {
        Quit();
        return false;
    }
    if (traceButtons_) {
        std::string buttons = ButtonsJson(*world_);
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
    const bool over = GameManager::Instance && GameManager::Instance->State() == GameManager::States::GameOver;
    JsonLine line;
    line.Int("moves", autoplay_ ? autoplay_->moves() : 0)
        .Int("frames", step_->frames())
        .Fixed("seconds", world_->time().time, 3)
        .Fixed("wallSeconds", WallSeconds() - startWall_, 3)
        .Bool("gameOver", over)
        .Int("score", score ? score->Score() : 0)
        .Int("coins", world_->settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin))
        .Int("merges", grid ? grid->MergeCount() : 0)
        .Int("bombs", grid ? grid->BombCount() : 0)
        .Int("hammers", autoplay_ ? autoplay_->hammers() : 0)
        .Int("replaces", autoplay_ ? autoplay_->replaces() : 0)
        .Int("undos", autoplay_ ? autoplay_->undos() : 0)
        .Int("surpriseBoxes", autoplay_ ? autoplay_->surpriseBoxes() : 0)
        .String("board", grid ? grid->Snapshot().Text() : "")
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
    if (!settings_->Sync(&error)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        exitCode_ = 1;
    }
    // Asked to stop from outside: the shell's way of saying so, once everything is kept.
    if (QuitSignal() != 0 && exitCode_ == 0) exitCode_ = 128 + QuitSignal();
    return exitCode_;
}

}  // namespace ambrel::app
