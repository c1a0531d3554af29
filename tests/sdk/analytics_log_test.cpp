// analytics.jsonl: every line valid JSON whatever the values, nothing lost on a normal
// end, rotation at the size limit, and a folder or a file that cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <filesystem>
#include <fstream>

#include "platform/sdk/analytics_log.h"
#include "platform/sdk/stand_in_sdk.h"
#include "tests/sdk/json_check.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

// The checker the lines are held to: a lenient one would pass a broken writer.
TEST(JsonCheck, AcceptsStrictJsonOnly) {
    // Each row pairs a text with the verdict wanted. The rejected ones each break strict JSON in
    // one way: trailing commas, a leading zero, a raw tab inside a string, a lone UTF-8 lead byte,
    // or a second value after the first.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {R"({"a":1,"b":[true,false,null],"c":{"d":"e\u00e9\n"}})", true},
        {" [ 1 , -0.5e+3 , \"x\" , { } , [ ] ] ", true},
        {"\"caf\xc3\xa9\"", true},
        {"0", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{1:2}", false},
        {"[1 2]", false},
        {"[1}", false},
        {"{\"a\":1]", false},
        {"01", false},
        {"1.", false},
        {"\"a\\x\"", false},
        {"\"\\u12g4\"", false},
        {"\"tab\there\"", false},
        {"\"\xc3\"", false},
        {"\"\xff\"", false},
        {"true false", false},
        {"nul", false},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonCheck::Valid(c.text), c.valid) << c.text;
    // Nesting is tested on both sides of the limit: 70 brackets must fail and 60 must pass. The
    // exact edge at 64 is not pinned down here.
    std::string deep(70, '[');
    deep += std::string(70, ']');
    EXPECT_FALSE(JsonCheck::Valid(deep)) << "nesting past 64";
    EXPECT_TRUE(JsonCheck::Valid(std::string(60, '[') + std::string(60, ']')));
}

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name go into the path, so tests running at the same time
        // do not share a folder.
        dir = ::testing::TempDir() + "ambrel_analytics_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // One test takes the write permission away, and without it the folder's entries could not
        // be deleted. This throws if dir no longer names an existing path, so a test that changes
        // dir must put it back.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    // A file that is missing or cannot be opened gives an empty list, so callers check the size
    // before they index.
    std::vector<std::string> Lines(const std::string& name = "analytics.jsonl") {
        std::ifstream in(dir + "/" + name);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::string dir;
};

TEST_F(LogFolder, HostileValuesAreEscapedIntoValidJsonLines) {
    std::string big(100 * 1024, 'x');
    big[500] = '"';
    big[1000] = '\n';
    std::string control;
    // The loop starts at 1 and stops at 31, which leaves the zero byte out; 0x7f is added in the
    // table below.
    for (int c = 1; c < 0x20; ++c) control += static_cast<char>(c);
    // The order matters: each entry becomes one event, so entry i is line i of the file. The
    // checks on lines[0] and lines[5] below rely on quotes being first and goodUtf8 sixth.
    const std::vector<std::pair<std::string, eng::ParamValue>> hostile = {
        {"quotes", std::string("say \"hi\" \\o/")},
        {"newlines", std::string("a\nb\r\nc")},
        {"control", control + "\x7f"},
        {"big", big},
        {"badUtf8", std::string("\xff\xfe ok \xc3\x28 \xe2\x82 end")},
        {"goodUtf8", std::string("Grüße 😀")},
        {"infinite", 1.0f / 0.0f},
        {"key \"with\" quotes\n", 1},
    };
    std::vector<std::string> sunk;  // what a line sink saw beside the file
    {
        // The log is declared before the SDK that holds a pointer to it, so it is destroyed after
        // it.
        plat::sdk::AnalyticsLog log(dir);
        plat::sdk::StandInSdk sdk(plat::sdk::AdsMode::Instant, plat::sdk::StoreMode::Player, nullptr, nullptr, &log);
        sdk.SetLineSink([&sunk](const std::string& line) { sunk.push_back(line); });
        for (const auto& [k, v] : hostile) {
            eng::ParamMap m{{k, v}};
            // The event's name carries a quote and a newline too, so names are held to the same
            // escaping as keys and values.
            sdk.LogEvent(4, "e\"vil\n", &m, false, false);
        }
        sdk.LogEvent(4, "gameStarted", nullptr, false, false);
        sdk.CustomEvent("game_over", eng::ParamMap{{"score", 12}});
    }  // a normal end drains the writer
    auto lines = Lines();
    // Eight hostile events and two plain ones make ten lines. A newline written unescaped would
    // split a line and raise the count. The check stops the test on a mismatch because fixed
    // indexes follow.
    ASSERT_EQ(lines.size(), hostile.size() + 2);
    // A failure prints 200 characters at most, as one of these lines is over 100 KiB long.
    for (const auto& l : lines) EXPECT_TRUE(JsonCheck::Valid(l)) << l.substr(0, 200);
    EXPECT_NE(lines[0].find(R"("params":{"quotes":"say \"hi\" \\o/"})"), std::string::npos) << lines[0];
    EXPECT_NE(lines[5].find("Grüße 😀"), std::string::npos);
    // Absent parameters leave the key out; the engine's own events are target 0.
    EXPECT_EQ(lines[hostile.size()].find("params"), std::string::npos);
    EXPECT_NE(lines[hostile.size()].find(R"("target":4,"name":"gameStarted")"), std::string::npos);
    EXPECT_NE(lines.back().find(R"("target":0,"name":"game_over","params":{"score":12})"), std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this asks that the line
    // begins with its time.
    EXPECT_EQ(lines[0].rfind(R"({"time":")", 0), 0u);
    // The sink must have seen the same texts in the same order as the file, without the newline
    // that ends each one there.
    EXPECT_EQ(sunk, lines);
}

TEST(AnalyticsSink, WithoutAFileLinesStillReachTheSink) {
    plat::sdk::StandInSdk sdk(plat::sdk::AdsMode::Instant, plat::sdk::StoreMode::Player, nullptr, nullptr, nullptr);
    std::vector<std::string> sunk;
    sdk.SetLineSink([&sunk](const std::string& line) { sunk.push_back(line); });
    sdk.LogEvent(4, "gameStarted", nullptr, false, false);
    sdk.CustomEvent("game_over", eng::ParamMap{{"score", 12}});
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_NE(sunk[0].find(R"("target":4,"name":"gameStarted")"), std::string::npos) << sunk[0];
    EXPECT_NE(sunk[1].find(R"("target":0,"name":"game_over","params":{"score":12})"), std::string::npos) << sunk[1];
}

TEST_F(LogFolder, TheFileRotatesOnceItWouldPassItsLimit) {
    {
        plat::sdk::AnalyticsLog log(dir, true, 1000);
        // With its newline a line takes 97 bytes for n below 10 and 98 from there on, so ten fit
        // in 1000 bytes and an eleventh does not. All thirty take 2930 bytes, more than the two
        // files checked below can hold together, so the earliest lines are given up.
        for (int i = 0; i < 30; ++i)
            log.Append("{\"n\":" + std::to_string(i) + ",\"pad\":\"" + std::string(80, 'p') + "\"}");
    }
    auto now = Lines(), old = Lines("analytics.1.jsonl");
    ASSERT_FALSE(now.empty());
    ASSERT_FALSE(old.empty());
    EXPECT_LE(fs::file_size(dir + "/analytics.jsonl"), 1000u);
    EXPECT_LE(fs::file_size(dir + "/analytics.1.jsonl"), 1000u);
    EXPECT_EQ(now.back(), "{\"n\":29,\"pad\":\"" + std::string(80, 'p') + "\"}");
    // The newest lines are the current file's, the ones just before them the old file's.
    EXPECT_EQ(old.size() + now.size() <= 30, true);
    // With ten lines in the current file, 20 to 29, the old file has to end at 29 - 10 = 19. This
    // shows that no line is lost between the two files.
    EXPECT_NE(old.back().find("\"n\":" + std::to_string(29 - static_cast<int>(now.size()))), std::string::npos);
}

TEST_F(LogFolder, WhatWasAppendedReachesTheFileWithoutAnEnd) {
    plat::sdk::AnalyticsLog log(dir);
    log.Append("{\"a\":1}");
    // The log is still alive when the file is read, so Flush itself must not return before the
    // line is there.
    log.Flush();
    EXPECT_EQ(Lines(), std::vector<std::string>{"{\"a\":1}"});
}

TEST_F(LogFolder, AnUnwritableFolderTurnsAnalyticsOffWithOneLine) {
    if (geteuid() == 0) {
        // root writes anywhere: a path under a file stands for the unwritable folder.
        std::ofstream(dir + "/file") << "x";
        // The log's path then runs through a regular file, which root cannot create either.
        dir += "/file";
    } else {
        // The default option replaces the permissions, so this removes write and still lets the
        // folder be entered and read.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ::testing::internal::CaptureStderr();
    {
        plat::sdk::AnalyticsLog log(dir);
        EXPECT_FALSE(log.enabled());
        // The log is already off; these two calls must be accepted quietly and add no second
        // message to the one counted below.
        log.Append("{}");
        log.Append("{}");
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("analytics"), std::string::npos);
    // Puts dir back to the real folder, because TearDown sets permissions on it and removes it.
    // The size check keeps the subtraction from wrapping round on a short path.
    if (dir.size() > 5 && dir.substr(dir.size() - 5) == "/file") dir.resize(dir.size() - 5);
}

// Whatever stands where the log goes, or stops taking lines, the game is told once and
// plays on: never waiting on a pipe, never writing into a device.
TEST_F(LogFolder, WhatCannotHoldTheLogTurnsItOffWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(const std::string& log)> put;
        bool opens;  // the log starts, and its writes are what fail
    };
    // The pipe case stores its descriptor here through the capture, and the loop closes it; -1
    // means that none is open.
    int reader = -1;
    // The limit belongs to the whole process, so the old value is kept and set again after each
    // case. Only the soft limit is lowered, which is why it can be raised again without
    // privileges.
    rlimit keptLimit{};
    getrlimit(RLIMIT_FSIZE, &keptLimit);
    const Case cases[] = {
        {"a pipe, even one that is read",
         [&](const std::string& log) {
             ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
             // Opening without blocking returns at once although nobody writes yet. With a reader
             // present, opening the pipe for writing would succeed, so the log has to refuse it
             // for being a pipe.
             reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         },
         false},
        {"a folder", [](const std::string& log) { fs::create_directory(log); }, false},
        {"a device", [](const std::string& log) { fs::create_symlink("/dev/full", log); }, false},
        {"a file that takes no more (a full disk)",
         [&](const std::string&) {
             // By default this signal ends the process when a file passes the limit. Ignored, it
             // lets the write fail with an error that the log can handle.
             signal(SIGXFSZ, SIG_IGN);
             rlimit small = keptLimit;
             small.rlim_cur = 1000;  // above the one line said, below what is appended
             setrlimit(RLIMIT_FSIZE, &small);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The obstacle sits under the log's own name, so each case needs a fresh folder. Removing
        // the symlink leaves the device it points to alone.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = dir + "/analytics.jsonl";
        c.put(path);
        ::testing::internal::CaptureStderr();
        {
            plat::sdk::AnalyticsLog log(dir);
            EXPECT_EQ(log.enabled(), c.opens);
            // Forty lines come to 3110 bytes with their newlines, well past the 1000 bytes that
            // the full disk case allows.
            for (int i = 0; i < 40; ++i)
                log.Append("{\"n\":" + std::to_string(i) + ",\"pad\":\"" + std::string(60, 'p') + "\"}");
            // A failed write shows only once the lines have been tried, so enabled() is read after
            // the flush. In the last case it was still true above.
            log.Flush();
            EXPECT_FALSE(log.enabled());
        }
        // Restored before anything else is written or read, also in the cases that did not change
        // it.
        setrlimit(RLIMIT_FSIZE, &keptLimit);
        std::string err = ::testing::internal::GetCapturedStderr();
        // Forty lines were offered, yet only one message may come out, whether the log failed at
        // the start or midway.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("analytics off"), std::string::npos) << err;
        if (reader >= 0) close(reader);
        reader = -1;
    }
}

}  // namespace
}  // namespace ambrel::test
