/*
 * Carries a desktop start from a replay's record to an open screen, with the saves locked and the
 * world built on the way. OpenReplay, OpenSaves and OpenScreen put the reason for a failure in
 * *error. The world can be built on a thread of its own: OpenScreen hooks WorldStart's Begin and
 * FirstFrame into the window's opening, and Take then moves the finished parts out.
 */
#include "app/start_steps.h"

#include <cstdlib>
#include <filesystem>

#include "board/launch_state.h"
#include "engine/render.h"
#include "engine/startup_trace.h"
#include "engine/world.h"
#include "app/install_dirs.h"
#include "platform/sdk/analytics_log.h"
#include "platform/sdk/desktop_device.h"
#include "platform/sdk/stand_in_sdk.h"
#include "platform/sqlite/data_folder_lock.h"
#include "platform/sqlite/sqlite_settings.h"
#include "scene/scene.h"

namespace ambrel::app {

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        // Takes over the folder held so far, which is removed at the end of this block. On
        // self-assignment that would be the folder still in use, hence the test above.
        TempFolder gone(std::move(*this));
        path = std::exchange(other.path, {});
    }
    return *this;
}

TempFolder::~TempFolder() {
    // Empty after a move, or when no folder was made. The error_code form below keeps a failed
    // removal from throwing out of a destructor.
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

bool OpenReplay(const Options& opts, ReplaySession* out, std::string* error) {
    auto record = std::make_unique<Record>();
    if (!ReadRecord(opts.replay, record.get(), error)) return false;
    out->options = WithRecordHeader(opts, record->header);
    // The check keeps a reference to the record, not a copy. Moving the unique_ptr next leaves the
    // Record at the same address, so the reference holds.
    out->check = std::make_unique<ReplayCheck>(*record);
    out->record = std::move(record);
    return true;
}

// Defined here because the header only forward-declares the lock and the store, and unique_ptr
// needs the whole type to delete them.
Saves::Saves() = default;
Saves::Saves(Saves&&) noexcept = default;
Saves& Saves::operator=(Saves&&) noexcept = default;
Saves::~Saves() {
    // The store first, then the lock that kept other games out of it; the member order
    // would do the same, this says it.
    settings.reset();
    lock.reset();
}

bool OpenSaves(StartupPlan::Store store, const std::string& dataDir, Saves* out, std::string* error) {
    switch (store) {
        case StartupPlan::Store::Named: out->dir = dataDir; break;
        case StartupPlan::Store::Default: out->dir = DefaultDataDir(); break;
        case StartupPlan::Store::Fresh: {
            // The replay starts where the recorded game started and touches no saves.
            const std::filesystem::path tmp = std::filesystem::temp_directory_path();
            std::string tmpl = (tmp / "ambrel-replay-XXXXXX").string();
            // mkdtemp writes the folder's real name over the six X's, so tmpl is its path from
            // here on.
            if (!mkdtemp(tmpl.data())) {
                *error = "cannot make a folder for the replay in " + tmp.string();
                return false;
            }
            // Only this case sets fresh.path, so a named or default data folder stays when Saves
            // goes.
            out->fresh.path = out->dir = tmpl;
            break;
        }
    }
    bool heldElsewhere = false;
    out->lock = plat::DataFolderLock::Take(out->dir, error, &heldElsewhere);
    if (!out->lock) return false;
    out->settings = plat::SqliteSettings::Open(out->dir, error);
    if (!out->settings) return false;
    eng::startup::Mark("settings");
    return true;
}

WorldParts::WorldParts() = default;
WorldParts::WorldParts(WorldParts&&) noexcept = default;
WorldParts& WorldParts::operator=(WorldParts&&) noexcept = default;
WorldParts::~WorldParts() {
    // The world's components finish while the services they call still exist.
    world.reset();
    sdk.reset();
    analyticsLog.reset();
    device.reset();
}

WorldParts BuildWorld(const WorldInputs& in, int width, int height) {
    WorldParts parts;
    parts.device = std::make_unique<plat::sdk::DesktopDevice>(in.dataDir, in.offline, in.openUrl, in.capture);
    parts.analyticsLog = std::make_unique<plat::sdk::AnalyticsLog>(in.dataDir);
    // The SDK gets bare pointers to the device and the log, so they are made first. Moving
    // WorldParts later moves only the owners, and these addresses stay good.
    parts.sdk =
        std::make_unique<plat::sdk::StandInSdk>(*plat::sdk::ParseAdsMode(in.ads), *plat::sdk::ParseStoreMode(in.store),
                                                in.settings, parts.device.get(), parts.analyticsLog.get());
    eng::WorldServices ws;
    ws.settings = in.settings;
    ws.sound = in.sound;
    ws.seed = in.seed;
    ws.sdk = parts.sdk.get();
    ws.device = parts.device.get();
    ws.analytics = parts.sdk.get();
    parts.world = std::make_unique<eng::World>(ws);
    // Before the scene: its first start plays that day's daily.
    Launch(*parts.world).launchDate = in.daily;
    parts.world->SetScreenSize(width, height);
    parts.world->SetSceneBuilder(BuildScene);
    parts.world->LoadScene();
    eng::startup::Mark("scene");
    return parts;
}

WorldStart::~WorldStart() {
    if (building_.valid()) building_.wait();
}

void WorldStart::Begin(int width, int height) {
    if (building_.valid() || built_) return;
    // The inputs go by value: the thread shares nothing with the one that started it.
    building_ = std::async(std::launch::async, BuildWorld, inputs_, width, height);
}

void WorldStart::Wait() {
    // get() empties the future, so later calls do nothing here. Begin, FirstFrame and Take share
    // building_ and built_ without a lock, so they must come one after another.
    if (building_.valid()) built_ = building_.get();
}

const eng::DrawList* WorldStart::FirstFrame() {
    Wait();
    if (!built_ || !built_->world) return nullptr;
    eng::BuildDrawList(*built_->world, firstList_);
    return &firstList_;
}

bool WorldStart::Take(WorldParts* out) {
    Wait();
    if (!built_) return false;
    *out = std::move(*built_);
    // A moved-from optional still counts as holding a value: without this, a second Take would
    // hand out empty parts as a success.
    built_.reset();
    return true;
}

std::unique_ptr<plat::sdl::Platform> OpenScreen(const StartupPlan& plan, const Options& opts, SdlBackend& sdl,
                                                WorldStart* world, std::string* error) {
    const bool headless = plan.host != StartupPlan::Host::Window;
    plat::sdl::Options po;
    po.width = plan.width;
    po.height = plan.height;
    po.fullscreen = opts.fullscreen;
    po.headless = headless;
    po.audio = !headless && !opts.mute;
    po.assetsDir = AssetsDir(ExecutableDir());
    if (std::error_code ec; !std::filesystem::is_directory(po.assetsDir + "/icons", ec)) {
        *error = "the game's icons are missing (no " + po.assetsDir + "/icons); reinstall the game";
        return nullptr;
    }
    po.traceOrigin = eng::startup::Origin();
    if (opts.renderer == "gpu") po.renderer = plat::sdl::WindowRenderer::Gpu;
    if (opts.renderer == "surface") po.renderer = plat::sdl::WindowRenderer::Surface;
    // Both callbacks hold the bare pointer, so world must outlive their calls. The build takes its
    // size from the platform, as the plan's may be 0 x 0 (fit the display).
    if (world) {
        // Once the display is known to be there; the build touches neither the window nor
        // its sound.
        po.windowOpening = [world](int width, int height) { world->Begin(width, height); };
        po.firstFrame = [world] { return world->FirstFrame(); };
    }
    return sdl.Create(po, error);
}

}  // namespace ambrel::app
