// The move record: the games recorded before the board model came are the games the kept
// replay records play, move for move; and the reader refuses what is not a record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/json_fields.h"
#include "app/replay.h"

namespace ambrel::app {
namespace {

// Keeps the lines that have a move key, so a header line is passed over. The colon in the search
// text ties it to a key and not to a value. A file that cannot be opened gives an empty list.
std::vector<std::string> MoveLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"move\":") != std::string::npos) out.push_back(line);
    return out;
}

TEST(Record, TheKeptGamesAreTheGamesRecordedBeforeTheBoardModel) {
    for (const char* seed : {"1", "7", "23", "42"}) {
        const std::string dir = AMBREL_RECORDS;
        auto before = MoveLines(dir + "/before/seed" + seed + ".jsonl");
        auto now = MoveLines(dir + "/seed" + seed + ".jsonl");
        // Without this check two missing files would compare as equal, with no move looked at.
        ASSERT_FALSE(before.empty()) << seed;
        ASSERT_EQ(before.size(), now.size()) << "seed " << seed;
        for (size_t i = 0; i < before.size(); ++i)
            for (const char* key : {"before", "after", "scoreBefore", "scoreAfter", "coinsBefore", "coinsAfter"}) {
                std::string a, b;
                // Only these six fields are compared, as raw text, so the two sets of records may
                // differ in their other fields.
                ASSERT_TRUE(Field(before[i], key, &a) && Field(now[i], key, &b)) << key;
                EXPECT_EQ(a, b) << "seed " << seed << ", move " << i + 1 << ": " << key;
            }
    }
}

TEST(Record, LinesReadBackAsWritten) {
    MoveLine m;
    m.move = 3;
    m.before = m.after = "0,0,0,0,0,0,0";
    m.shape = "star";
    m.numbers = {4, 8, 8, 5};
    // Five turns and column 6 are the highest values the reader takes; the refusal test below
    // tries 6 and 7.
    m.turns = 5;
    m.column = 6;
    m.scoreAfter = 120;
    m.coinsAfter = 51;
    MoveLine back;
    ASSERT_TRUE(ParseMoveLine(m.Json(), &back));
    EXPECT_EQ(back.Json(), m.Json());
    EXPECT_EQ(back.shape, "star");
    EXPECT_EQ(back.numbers, m.numbers);
    EXPECT_EQ(back.turns, 5);
    EXPECT_EQ(back.column, 6);
    EXPECT_EQ(back.scoreAfter, 120);
    RecordHeader h;
    // The largest 64-bit unsigned number: a reader going through a signed integer or a double
    // would not give it back.
    h.seed = 18446744073709551615ull;
    h.ads = "instant";
    RecordHeader hb;
    ASSERT_TRUE(ParseHeader(h.Json(), &hb));
    EXPECT_EQ(hb.seed, h.seed);
    EXPECT_EQ(hb.ads, "instant");
}

TEST(Record, WhatIsNoMoveLineIsRefused) {
    MoveLine m;
    m.before = m.after = "0,0,0,0,0,0,0";
    m.shape = "line";
    m.numbers = {1, 2, 3};
    // Each case changes one piece of this valid line, so a refusal can only come from that change.
    const std::string good = m.Json();
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"turns out of range", "\"turns\":0", "\"turns\":6"},
        {"column out of range", "\"column\":0", "\"column\":7"},
        {"no numbers", "\"numbers\":[1,2,3]", "\"numbers\":[]"},
        {"a board that is no board", "\"after\":\"0,0,0,0,0,0,0\"", "\"after\":\"x\""},
        {"another kind", "\"kind\":\"move\"", "\"kind\":\"header\""},
    };
    MoveLine out;
    ASSERT_TRUE(ParseMoveLine(good, &out));
    for (const Case& c : cases) {
        std::string bad = good;
        // A case whose text is not in the line would change nothing, and replace would throw on
        // npos. This stops with the case's name instead, for example after a field's written form
        // has changed.
        ASSERT_NE(bad.find(c.from), std::string::npos) << c.what;
        bad.replace(bad.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(ParseMoveLine(bad, &out)) << c.what;
    }
}

}  // namespace
}  // namespace ambrel::app
