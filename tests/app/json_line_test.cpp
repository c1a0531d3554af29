// The lines the app writes: strings escaped, fields in the order given, and every line of
// the kept records written again exactly as it was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/json_fields.h"
#include "app/json_line.h"
#include "app/powerup_replay.h"
#include "app/replay.h"

namespace ambrel::app {
namespace {

// The replay has no use for where a move's tiles landed nor for what its chain did, so its
// reader leaves them out.
bool UnreadMoveFields(const std::string& json, MoveLine* move) {
    // An array of arrays: from the key to the bracket that closes it.
    const std::string key = "\"group\":[";
    const size_t from = json.find(key);
    if (from == std::string::npos) return false;
    size_t to = from + key.size();
    for (int depth = 1; depth > 0 && to < json.size(); ++to) depth += json[to] == '[' ? 1 : json[to] == ']' ? -1 : 0;
    std::string inside = json.substr(from + key.size(), to - from - key.size());
    std::erase_if(inside, [](char c) { return c == '[' || c == ']'; });
    std::vector<int> flat;
    if (!Ints(inside, &flat) || flat.size() % 3) return false;
    for (size_t i = 0; i < flat.size(); i += 3) move->group.push_back({flat[i], flat[i + 1], flat[i + 2]});
    for (auto [name, field] :
         {std::pair{"merges", &move->merges}, std::pair{"combos", &move->combos}, std::pair{"bombs", &move->bombs}}) {
        std::string v;
        if (!Field(json, name, &v) || !Int(v, field)) return false;
    }
    return true;
}

TEST(JsonLine, StringsAreEscapedAndControlCharactersWrittenAsCodes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", R"("")"},
        {"plain 0,1;2", R"("plain 0,1;2")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nnext\ttab", R"("line\u000anext\u0009tab")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},  // DEL and UTF-8 pass as they are
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.out;
}

TEST(JsonLine, FieldsStandInTheOrderTheyAreAdded) {
    EXPECT_EQ(JsonLine().Close(), "{}");
    EXPECT_EQ(JsonLine()
                  .String("kind", "move")
                  .Int("move", -3)
                  .Ints("none", {})
                  .Ints("numbers", {1, 20, 3})
                  .Bool("over", false)
                  .Fixed("seconds", 2.0 / 3.0, 3)
                  .Raw("cell", "[2,11]")
                  .Fields(",\"p50\":0.100,\"rss\":5.0")
                  .Bool("revived", true)
                  .Close(),
              R"({"kind":"move","move":-3,"none":[],"numbers":[1,20,3],"over":false,"seconds":0.667,)"
              R"("cell":[2,11],"p50":0.100,"rss":5.0,"revived":true})");
    // Fields made elsewhere may also open the line.
    EXPECT_EQ(JsonLine().Fields(",\"a\":1").Int("b", 2).Close(), R"({"a":1,"b":2})");
    EXPECT_EQ(JsonLine().Int("a", 1).Fields("").Close(), R"({"a":1})");
}

// The kept records (the older lines in before/ are another format, read by their own test)
// must still be read, and a line read and written again must not change by a byte.
TEST(JsonLine, EveryKeptRecordLineIsWrittenAgainByteForByte) {
    int lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AMBREL_RECORDS)) {
        if (entry.path().extension() != ".jsonl") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        std::string json;
        while (std::getline(in, json)) {
            if (json.empty()) continue;
            ++lines;
            RecordHeader header;
            MoveLine move;
            PowerUpLine use;
            if (ParseHeader(json, &header))
                EXPECT_EQ(header.Json(), json);
            else if (ParseMoveLine(json, &move) && UnreadMoveFields(json, &move))
                EXPECT_EQ(move.Json(), json);
            else if (ParsePowerUpLine(json, &use) || ParseReviveLine(json, &use))
                EXPECT_EQ(use.Json(), json);
            else
                ADD_FAILURE() << "not read: " << json;
        }
    }
    EXPECT_GT(lines, 0);
}

}  // namespace
}  // namespace ambrel::app
