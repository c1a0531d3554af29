#include "app/startup_plan.h"

#include <filesystem>

namespace ambrel::app {

namespace {
bool SameFile(const std::string& a, const std::string& b) {
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}
}  // namespace

std::optional<StartupPlan> PlanStartup(const Options& o, std::string* error) {
    if (!o.replay.empty() && o.autoplay >= 0) {
        *error = "--replay plays its record's moves; it takes no --autoplay";
        return std::nullopt;
    }
    // Its header would go after the very lines being played: the record would end up
    // holding two games, and no longer replay.
    if (!o.replay.empty() && !o.record.empty() && SameFile(o.replay, o.record)) {
        *error = "--record names the file --replay plays; record into another file";
        return std::nullopt;
    }
    StartupPlan p;
    p.replay = !o.replay.empty();
    p.record = !o.record.empty();
    p.store = !o.dataDir.empty() ? StartupPlan::Store::Named
              : p.replay         ? StartupPlan::Store::Fresh
                                 : StartupPlan::Store::Default;
    p.host = !o.headless             ? StartupPlan::Host::Window
             : !o.screenshot.empty() ? StartupPlan::Host::HeadlessPicture
                                     : StartupPlan::Host::Headless;
    const bool window = p.host == StartupPlan::Host::Window;
    p.bot = o.autoplay >= 0 || p.replay;
    p.botFramesPerStep = window ? 3 : 1;  // watchable in a window
    p.frameLimit = o.frames;
    // A headless run with nothing to play draws its one frame (the screenshot's) and ends.
    if (!window && p.frameLimit < 0 && !p.bot) p.frameLimit = 1;
    p.sleeps = p.frameLimit < 0;
    p.fixedFrameSeconds = window ? 0 : StartupPlan::kHeadlessFrame;
    p.width = o.width;
    p.height = o.height;
    // Without a picture the size changes nothing that is seen: the world gets the tall one.
    if (p.host == StartupPlan::Host::Headless || (!window && p.width == 0)) {
        p.width = 1080;
        p.height = 1920;
    }
    p.threads.loadModule = p.host != StartupPlan::Host::Headless;
    // Only our rasteriser draws into that memory, and only a window of the size it knows.
    p.threads.earlyFrame = window && !o.fullscreen && o.renderer != "gpu";
    p.threads.buildWorld = window;
    p.threads.makeClips = window && !o.mute;
    return p;
}

Options WithRecordHeader(const Options& given, const RecordHeader& header) {
    Options o = given;
    o.seed = header.seed;
    o.seedSet = true;
    if (!header.ads.empty()) o.ads = header.ads;
    o.adsSet = true;
    o.store = header.store;
    o.offline = header.offline;
    o.daily = header.daily;
    return o;
}

std::string AdsModeFor(const Options& o) {
    return o.adsSet || (o.autoplay < 0 && o.replay.empty()) ? o.ads : "instant";
}

}  // namespace ambrel::app
