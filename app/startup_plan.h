// What a start-up will do, decided from the command line before anything is opened: a
// plain value, so every choice can be checked without a display. GameApp::Init then runs
// its steps in order (app/start_steps.h).
#pragma once

#include <optional>
#include <string>

#include "app/move_record.h"
#include "app/options.h"

namespace ambrel::app {

struct StartupPlan {
    // Where the saves live.
    enum class Store {
        Named,    // --data-dir
        Default,  // the XDG data folder
        Fresh,    // a replay's own folder, made for it and removed at the end
    };
    // Where the frames go.
    enum class Host {
        Window,
        Headless,         // no drawing backend at all: SDL is never loaded
        HeadlessPicture,  // no window, but an offscreen renderer for the screenshot
    };
    // Threads the app starts itself on the way to the first frame (the platform's own are
    // its business: the README's Layout lists them all).
    struct Threads {
        bool loadModule = false;  // the SDL module mapped beside the settings' opening
        bool earlyFrame = false;  // the window's first frame memory made on the X server meanwhile
        bool buildWorld = false;  // the world built beside the display's start or the window's opening
        bool makeClips = false;   // the sounds synthesised beside the first frames
    };

    Store store = Store::Default;
    Host host = Host::Headless;
    bool replay = false;  // a record read, its header's settings taken, every step checked
    bool record = false;
    bool bot = false;  // a bot plays: --autoplay, or following the record of a replay
    int botFramesPerStep = 1;
    // Frames to run before stopping; -1: until the game, the bot or the replay ends it.
    long frameLimit = -1;
    // A still window sleeps until something is due; a set number of frames keeps the rate.
    bool sleeps = true;
    // Headless frames run on a fake clock, this long each; 0: the real clock.
    double fixedFrameSeconds = 0;
    // The screen asked for: a window's size (0 x 0: fit the display), else the offscreen one.
    int width = 0, height = 0;
    Threads threads;

    static constexpr double kHeadlessFrame = 1.0 / 60.0;
};

// The plan for these options; nothing when they do not go together (one line in *error,
// shown with the usage, exit status 2).
std::optional<StartupPlan> PlanStartup(const Options& opts, std::string* error);

// The options a replay runs with: its record's seed, adverts, store, connection and day.
Options WithRecordHeader(const Options& given, const RecordHeader& header);

// How the SDK's adverts answer: as asked, else at once for a bot, which cannot close them.
std::string AdsModeFor(const Options& opts);

}  // namespace ambrel::app
