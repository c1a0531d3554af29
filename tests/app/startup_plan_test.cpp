/*
 * Checks how parsed options become a plan for starting the app: which host runs, where saves go,
 * how many frames are run and which threads are started. The arguments of each case pass through
 * the real parser first, so they have to be ones it accepts; clashes between valid options are
 * then left to PlanStartup, which gives either a plan or an error line. Merging a record's header
 * into the options and choosing the advert mode are tested apart, on the options alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup_plan.h"

namespace ambrel::app {
namespace {

using Host = StartupPlan::Host;
using Store = StartupPlan::Store;

// Uses EXPECT because an ASSERT cannot return from a function that has a result. Arguments the
// parser refuses are therefore reported, and the test carries on with whatever the options hold by
// then.
Options Parsed(std::vector<const char*> args) {
    args.insert(args.begin(), "ambrel");
    Options o;
    std::string err;
    EXPECT_EQ(ParseOptions(static_cast<int>(args.size()), args.data(), &o, &err), ParseStatus::Ok) << err;
    return o;
}

// The rows fill this by position, so the order of the fields matters: two neighbouring bools
// swapped here would still compile and quietly change what each row asks for.
struct Want {
    Host host;
    // Where the saves live, as decided by --data-dir and --replay. The --store switch is another
    // matter: the row with "--store fail" still wants Default.
    Store store;
    // A replay counts as a bot as well, so the replay rows have both set, while --autoplay sets
    // only the second.
    bool replay, bot;
    // -1 means no set number, as in a plain window, a bot or a replay. Headless without a bot gets
    // 1 unless --frames says otherwise.
    long frameLimit;
    // In the table this is true exactly where frameLimit is -1: a run with a counted number of
    // frames does not sleep.
    bool sleeps;
    // A window stays at 0, 0 unless --window gives a size. Headless gets 1080 by 1920, and there
    // only a picture takes the size from --window.
    int width, height;
    // The threads the app starts: module, early frame, world, clips.
    bool loadModule, earlyFrame, buildWorld, makeClips;
};

// The thread columns follow a pattern. The module is loaded for a window or a headless picture,
// the world is built on a thread only for a window, the early frame also needs neither
// --fullscreen nor the GPU renderer, and the clips need a window without --mute.
TEST(StartupPlan, EachOptionSetGetsItsHostStoreFramesAndThreads) {
    const struct {
        const char* name;
        std::vector<const char*> args;
        Want want;
    } cases[] = {
        {"a window as a player starts it",
         {},
         {Host::Window, Store::Default, false, false, -1, true, 0, 0, true, true, true, true}},
        // What a browser page takes (?seed, ?mute, ?ads, ?store) changes nothing of the start
        // but the sounds.
        {"the page's own switches",
         {"--seed", "7", "--mute", "--ads", "instant", "--store", "fail"},
         {Host::Window, Store::Default, false, false, -1, true, 0, 0, true, true, true, false}},
        {"a window of a set size in its own folder",
         {"--window", "720x1280", "--data-dir", "/tmp/a"},
         {Host::Window, Store::Named, false, false, -1, true, 720, 1280, true, true, true, true}},
        // Only our rasteriser draws into the early memory, and only at the size it was made for.
        {"full screen",
         {"--fullscreen"},
         {Host::Window, Store::Default, false, false, -1, true, 0, 0, true, false, true, true}},
        {"the GPU renderer",
         {"--renderer", "gpu"},
         {Host::Window, Store::Default, false, false, -1, true, 0, 0, true, false, true, true}},
        {"a window for a set number of frames keeps the rate",
         {"--frames", "30"},
         {Host::Window, Store::Default, false, false, 30, false, 0, 0, true, true, true, true}},
        {"a bot in a window",
         {"--autoplay", "20"},
         {Host::Window, Store::Default, false, true, -1, true, 0, 0, true, true, true, true}},
        // Nothing to draw: SDL is never loaded, and one frame is run.
        {"headless",
         {"--headless"},
         {Host::Headless, Store::Default, false, false, 1, false, 1080, 1920, false, false, false, false}},
        {"headless at a size nobody sees",
         {"--headless", "--window", "720x1280"},
         {Host::Headless, Store::Default, false, false, 1, false, 1080, 1920, false, false, false, false}},
        {"a headless picture at its size",
         {"--headless", "--screenshot", "s.png", "--window", "720x1280"},
         {Host::HeadlessPicture, Store::Default, false, false, 1, false, 720, 1280, true, false, false, false}},
        {"a headless picture at the default size",
         {"--headless", "--screenshot", "s.png", "--frames", "5"},
         {Host::HeadlessPicture, Store::Default, false, false, 5, false, 1080, 1920, true, false, false, false}},
        {"a headless bot runs until it ends",
         {"--headless", "--autoplay", "20", "--record", "m.jsonl"},
         {Host::Headless, Store::Default, false, true, -1, true, 1080, 1920, false, false, false, false}},
        // A replay touches no saves unless a folder is named.
        {"a replay",
         {"--headless", "--replay", "r.jsonl"},
         {Host::Headless, Store::Fresh, true, true, -1, true, 1080, 1920, false, false, false, false}},
        {"a replay in a named folder",
         {"--headless", "--replay", "r.jsonl", "--data-dir", "/tmp/a"},
         {Host::Headless, Store::Named, true, true, -1, true, 1080, 1920, false, false, false, false}},
        {"a replay in a window",
         {"--replay", "r.jsonl", "--mute"},
         {Host::Window, Store::Fresh, true, true, -1, true, 0, 0, true, true, true, false}},
    };
    for (const auto& c : cases) {
        // The checks below are the same lines for each row, so a failure could not be placed
        // without the row's name.
        SCOPED_TRACE(c.name);
        std::string err;
        const std::optional<StartupPlan> p = PlanStartup(Parsed(c.args), &err);
        // Has to stop here, since p is dereferenced next. It ends the whole test, so the rows
        // after a failed one are not tried.
        ASSERT_TRUE(p) << err;
        const Want& w = c.want;
        EXPECT_EQ(p->host, w.host);
        EXPECT_EQ(p->store, w.store);
        EXPECT_EQ(p->replay, w.replay);
        EXPECT_EQ(p->bot, w.bot);
        EXPECT_EQ(p->frameLimit, w.frameLimit);
        EXPECT_EQ(p->sleeps, w.sleeps);
        EXPECT_EQ(p->width, w.width);
        EXPECT_EQ(p->height, w.height);
        EXPECT_EQ(p->threads.loadModule, w.loadModule);
        EXPECT_EQ(p->threads.earlyFrame, w.earlyFrame);
        EXPECT_EQ(p->threads.buildWorld, w.buildWorld);
        EXPECT_EQ(p->threads.makeClips, w.makeClips);
        // Headless frames run on the fake clock; a bot steps slower where it is watched.
        EXPECT_EQ(p->fixedFrameSeconds, w.host == Host::Window ? 0 : StartupPlan::kHeadlessFrame);
        // Checked on each row, with a bot or without, so the plan has to fill this in even when
        // nothing will use it. A headless picture counts as unwatched and gets 1.
        EXPECT_EQ(p->botFramesPerStep, w.host == Host::Window ? 3 : 1);
    }
}

// Each switch here is valid by itself, so the parser accepts the list and the clash is found only
// while planning. Paths count as the same file once tidied: in "runs/./x/../r.jsonl" the "." drops
// out and "x/.." cancels, which leaves "runs/r.jsonl".
TEST(StartupPlan, OptionsThatDoNotGoTogetherSaySoInOneLine) {
    const struct {
        const char* name;
        std::vector<const char*> args;
        const char* says;  // empty: planned
    } cases[] = {
        {"a replay with a bot of its own",
         {"--headless", "--replay", "r.jsonl", "--autoplay", "5"},
         "--replay plays its record's moves; it takes no --autoplay"},
        {"a replay recorded into its own record",
         {"--headless", "--replay", "r.jsonl", "--record", "r.jsonl"},
         "--record names the file --replay plays; record into another file"},
        {"the same file by another name",
         {"--replay", "runs/r.jsonl", "--record", "runs/./x/../r.jsonl"},
         "--record names the file --replay plays; record into another file"},
        {"a replay recorded elsewhere", {"--headless", "--replay", "r.jsonl", "--record", "copy.jsonl"}, ""},
        {"a bot recorded", {"--headless", "--autoplay", "5", "--record", "r.jsonl"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        const std::optional<StartupPlan> p = PlanStartup(Parsed(c.args), &err);
        EXPECT_EQ(p.has_value(), std::string(c.says).empty());
        // The whole text is compared, so the wording is fixed by this test, and a planned row must
        // leave the error empty.
        EXPECT_EQ(err, c.says);
    }
}

TEST(StartupPlan, AReplayRunsWithItsRecordsSettingsAndKeepsTheRest) {
    // The seed, adverts and store asked for here differ from the header's below, so a setting the
    // header failed to replace would show.
    Options given = Parsed({"--replay", "r.jsonl", "--seed", "3", "--ads", "unavailable", "--store", "succeed",
                            "--data-dir", "/tmp/a", "--window", "720x1280"});
    RecordHeader header;
    header.seed = 99;
    header.ads = "simulated";
    // An empty store still replaces the "succeed" asked for, whereas an empty ads, further down,
    // leaves the asked-for value alone.
    header.store = "";
    header.offline = true;
    header.daily = "2027-01-02";
    Options o = WithRecordHeader(given, header);
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.ads, "simulated");
    EXPECT_EQ(o.store, "");  // the sheet waited for the player then: it does now
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.daily, "2027-01-02");
    // The folder and the window size belong to this run and not to the recorded game, so they stay
    // as given.
    EXPECT_EQ(o.dataDir, "/tmp/a");
    EXPECT_EQ(o.width, 720);
    // An old header without adverts keeps those asked for; the bot then does not override them.
    header.ads = "";
    // Starts again from given and not from o, whose adverts the first header has already set to
    // "simulated".
    o = WithRecordHeader(given, header);
    EXPECT_EQ(o.ads, "unavailable");
    EXPECT_EQ(AdsModeFor(o), "unavailable");
}

// A mode asked for with --ads wins. Without one, a bot or a replay gets "instant" and a player
// "simulated", so "--autoplay 5" alone is instant but stays simulated when --ads says so.
TEST(StartupPlan, ABotsAdvertsAnswerAtOnceUnlessAsked) {
    const struct {
        std::vector<const char*> args;
        const char* ads;
    } cases[] = {
        {{}, "simulated"},
        {{"--ads", "unavailable"}, "unavailable"},
        {{"--autoplay", "5"}, "instant"},
        {{"--autoplay", "5", "--ads", "simulated"}, "simulated"},
        {{"--replay", "r.jsonl"}, "instant"},  // before its header is read
    };
    for (const auto& c : cases) EXPECT_EQ(AdsModeFor(Parsed(c.args)), c.ads);
}

}  // namespace
}  // namespace ambrel::app
