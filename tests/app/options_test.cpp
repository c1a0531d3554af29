/*
 * Checks the command-line parser by handing it lists of arguments and reading back the status, the
 * filled options and the error text. Parser tests go through one helper that puts the program name
 * in front, and each call gets a new Options and error string, so nothing carries over from case
 * to case. The save folder test works differently: it changes environment variables, which belong
 * to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

namespace ambrel::app {
namespace {

// The list is taken by value, so the insert touches only this copy: {"--seed", "42"} reaches
// ParseOptions as a count of 3 with the program name at index 0. Unlike main's argv there is no
// null pointer after the last entry, so the count alone marks the end.
ParseStatus Parse(std::vector<const char*> args, Options* o, std::string* err) {
    args.insert(args.begin(), "ambrel");
    return ParseOptions(static_cast<int>(args.size()), args.data(), o, err);
}

TEST(Options, SwitchesAreReadWithSeparateOrInlineValues) {
    Options o;
    std::string err;
    ASSERT_EQ(Parse({"--headless", "--seed", "42", "--window=720x1280", "--frames", "30", "--screenshot", "a.png",
                     "--autoplay=20", "--record", "m.jsonl", "--data-dir", "/tmp/x", "--ads", "instant", "--store=fail",
                     "--offline", "--fullscreen", "--mute"},
                    &o, &err),
              ParseStatus::Ok)
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.autoplay, 20);
    EXPECT_EQ(o.record, "m.jsonl");
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.ads, "instant");
    EXPECT_EQ(o.store, "fail");
    EXPECT_TRUE(o.offline && o.fullscreen && o.mute);
}

TEST(Options, BadInputGivesOneLineNamingTheProblem) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "12ab"}, "--seed"},
        {{"--window", "720"}, "--window"},
        {{"--window", "10x10"}, "--window"},
        {{"--frames", "lots"}, "--frames"},
        {{"--autoplay"}, "--autoplay"},
        {{"--ads", "sometimes"}, "--ads"},
        {{"--store", "maybe"}, "--store"},
        {{"--data-dir="}, "--data-dir"},
        {{"--renderer", "vulkan"}, "--renderer"},
        // Numbers are digits only.
        {{"--seed=+7"}, "--seed"},
        {{"--seed= 7"}, "--seed"},
        {{"--seed", "7 "}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--frames", "+5"}, "--frames"},
        {{"--frames", " 5"}, "--frames"},
        {{"--autoplay", "-0"}, "--autoplay"},
        {{"--window", "+720x1280"}, "--window"},
        {{"--window", "720x 1280"}, "--window"},
        {{"--seed", "1\n2"}, "--seed"},
        // A switch alone takes no value: "--headless=0" must not mean headless.
        {{"--headless=1"}, "--headless"},
        {{"--help=yes"}, "--help"},
        {{"--fullscreen=no"}, "--fullscreen"},
        {{"--version="}, "--version"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string err;
        EXPECT_EQ(Parse(c.args, &o, &err), ParseStatus::Error) << c.args[0];
        // A bad value must still be reported under its switch, so "--seed 12ab" has to mention
        // --seed.
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        // The "1\n2" case has a line break in its value; copied raw into the message it would
        // split the line.
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    }
}

TEST(Options, AHugeArgumentIsCutInTheErrorLine) {
    const std::string huge(100000, 'a');
    for (const std::string& arg : {"--" + huge, "--seed=" + huge, "--window=" + huge, "--data-dir=" + huge,
                                   "--record=" + huge, "--replay=" + huge, "--screenshot=" + huge, "--mute=" + huge}) {
        Options o;
        std::string err;
        EXPECT_EQ(Parse({arg.c_str()}, &o, &err), ParseStatus::Error);
        EXPECT_LT(err.size(), 300u) << err.substr(0, 300);
        // The lengths run from 100000 for a bare value to a few more with the switch counted, such
        // as 100002 for "--" and the letters, and each begins with 100.
        EXPECT_NE(err.find("100"), std::string::npos) << err;  // says how long it was
    }
}

TEST(Options, SavesLiveInTheXdgDataFolder) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate what getenv returned. From here on the
    // old pointers only tell whether a variable was set, since an unset one and an empty one both
    // give "" here.
    std::string keep = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(DefaultDataDir(), "/data/here/ambrel");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the XDG rules ignore relative paths
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(DefaultDataDir(), "/home/p/.local/share/ambrel");
    if (oldHome) setenv("HOME", keepHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace ambrel::app
