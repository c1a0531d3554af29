// The steps of a desktop start, in the order GameApp::Init runs them: each takes what it
// needs and hands back what it made, so the order and every hand-over show in Init.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/options.h"
#include "app/replay.h"
#include "app/sdl_backend.h"
#include "app/startup_plan.h"
#include "engine/platform.h"

namespace eng {
class World;
class SettingsBackend;
class SoundDevice;
}  // namespace eng
namespace plat {
class DataFolderLock;
class SqliteSettings;
namespace sdk {
class AnalyticsLog;
class DesktopDevice;
class StandInSdk;
}  // namespace sdk
}  // namespace plat

namespace ambrel::app {

// A folder removed when its owner goes: the fresh data folder a replay runs in.
struct TempFolder {
    std::string path;
    TempFolder() = default;
    TempFolder(TempFolder&& other) noexcept : path(std::exchange(other.path, {})) {}
    TempFolder& operator=(TempFolder&& other) noexcept;
    ~TempFolder();
};

// The replay session: the record, the check of its every step, and the options it runs with.
struct ReplaySession {
    std::unique_ptr<Record> record;
    std::unique_ptr<ReplayCheck> check;
    Options options;
};
// Reads opts.replay. False with one line in *error when it is no move record.
bool OpenReplay(const Options& opts, ReplaySession* out, std::string* error);

// The saves: the folder (made fresh when the plan says so), held by its lock, and its store.
// Declared in the order they go: the store closes before the lock is let go, and the fresh
// folder goes last.
struct Saves {
    TempFolder fresh;
    std::string dir;
    std::unique_ptr<plat::DataFolderLock> lock;
    std::unique_ptr<plat::SqliteSettings> settings;
    Saves();
    Saves(Saves&&) noexcept;
    Saves& operator=(Saves&&) noexcept;
    ~Saves();
};
bool OpenSaves(StartupPlan::Store store, const std::string& dataDir, Saves* out, std::string* error);

// Everything the world is built from, by value: the world may be built on a thread of its own.
struct WorldInputs {
    std::string dataDir;
    bool offline = false;
    std::string ads, store;
    uint64_t seed = 0;
    std::string daily;                         // YYYY-MM-DD: the first start plays that day's daily
    eng::SettingsBackend* settings = nullptr;  // outlives the world
    eng::SoundDevice* sound = nullptr;         // outlives the world
    // Called later, on the frames' thread.
    std::function<bool(const std::string& url)> openUrl;
    std::function<bool(const std::string& path, std::string* error)> capture;
};
// The world and the services it was built on; they go in the reverse order.
struct WorldParts {
    std::unique_ptr<plat::sdk::DesktopDevice> device;
    std::unique_ptr<plat::sdk::AnalyticsLog> analyticsLog;
    std::unique_ptr<plat::sdk::StandInSdk> sdk;
    std::unique_ptr<eng::World> world;
    WorldParts();
    WorldParts(WorldParts&&) noexcept;
    WorldParts& operator=(WorldParts&&) noexcept;
    ~WorldParts();
};
// The world with its scene loaded, on a screen of width x height. Touches neither a window
// nor a sound device: the sound it is given is a relay.
WorldParts BuildWorld(const WorldInputs& in, int width, int height);

// A world built beside the window's opening. The window's start calls Begin from
// whichever thread found the display, and FirstFrame from the one that makes the window's
// renderer; the frames' thread takes the parts once the window is open.
class WorldStart {
public:
    explicit WorldStart(WorldInputs inputs) : inputs_(std::move(inputs)) {}
    ~WorldStart();
    WorldStart(const WorldStart&) = delete;
    WorldStart& operator=(const WorldStart&) = delete;

    // Starts building on a thread of its own; once.
    void Begin(int width, int height);
    // The first frame's draw list, once the world is built (nullptr when it never began);
    // it stays alive as long as this does.
    const eng::DrawList* FirstFrame();
    // Waits for a build begun; false when none was.
    bool Take(WorldParts* out);

private:
    void Wait();
    WorldInputs inputs_;
    std::future<WorldParts> building_;
    std::optional<WorldParts> built_;
    eng::DrawList firstList_;
};

// The window, or a headless picture's offscreen renderer. A window's world is built beside
// its opening when `world` is given (see plat::sdl::Options::windowOpening). nullptr with
// one line in *error when the module, the icons, the display or the fonts are missing.
std::unique_ptr<plat::sdl::Platform> OpenScreen(const StartupPlan& plan, const Options& opts, SdlBackend& sdl,
                                                WorldStart* world, std::string* error);

}  // namespace ambrel::app
