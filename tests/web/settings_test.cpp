// The browser's settings store, natively: the one-item text it keeps in localStorage, and
// the store's promises over a fake localStorage (kept once written, a batch all or
// nothing, a broken item kept aside).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/web/settings_codec.h"
#include "platform/web/web_settings.h"

namespace plat::web {
namespace {

// The test cases compare whole StoredValue objects, so the half that isn't used stays zero or
// empty here and in Text, which lets a decoded value equal a built one.
StoredValue Int(int v) { return {false, v, {}}; }
StoredValue Text(std::string s) { return {true, 0, std::move(s)}; }

TEST(SettingsCodec, EveryValueReadsBackExactly) {
    // The smallest int is spelled as a subtraction because 2147483648 doesn't fit in an int, so
    // negating that literal would give a wider type and a narrowing argument.
    StoredValues values = {
        {"Coin", Int(50)},
        {"min", Int(-2147483647 - 1)},
        {"max", Int(2147483647)},
        {"HexGridString", Text("0,0,1;2,0,0")},
        {"empty", Text("")},
        {"", Int(0)},
        {"quotes \" and \\ slashes", Text("a\"b\\c/d")},
        {"lines", Text("one\ntwo\r\tthree\x01\x7f")},
        {"utf8 \xc3\xa9", Text("\xe2\x82\xac 5 \xf0\x9f\x8e\xb2")},
        {"not utf8", Text("\xff\xfe\x80")},
    };
    std::string text = EncodeSettings(values);
    // The stored text must be printable ASCII, so newlines, 0x7f, UTF-8 and even invalid bytes
    // such as 0xff have to come out escaped and still decode to the same bytes.
    for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << text;
    StoredValues back;
    std::string why;
    ASSERT_TRUE(DecodeSettings(text, &back, &why)) << why;
    EXPECT_EQ(back, values);
}

TEST(SettingsCodec, ReadsWhatAnEditorMightWrite) {
    StoredValues back;
    std::string why;
    ASSERT_TRUE(DecodeSettings(" {\n \"a\" : -3 ,\t\"b\":\"\\u20ac\\/\" }\n", &back, &why)) << why;
    EXPECT_EQ(back, (StoredValues{{"a", Int(-3)}, {"b", Text("\xe2\x82\xac/")}}));
    // back still holds a and b from the previous decode, so finding it empty shows that a
    // successful decode replaces the output instead of merging into it.
    ASSERT_TRUE(DecodeSettings("{}", &back, &why));
    EXPECT_TRUE(back.empty());
}

TEST(SettingsCodec, RefusesAnythingElseAndKeepsWhatItHad) {
    const char* broken[] = {
        "",
        "{",
        "{\"a\":1",
        "{\"a\":1,}",
        "[1]",
        "null",
        "{a:1}",
        "{\"a\":1.5}",
        "{\"a\":1e3}",
        "{\"a\":-}",
        "{\"a\":2147483648}",
        "{\"a\":99999999999}",
        "{\"a\":true}",
        "{\"a\":\"x\"} {}",
        "{\"a\":\"\\q\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"unterminated}",
        "{\"a\":\"tab\tinside\"}",
        "{\"a\":1,\"a\":2}",
    };
    for (const char* text : broken) {
        // The output starts with an entry of its own because some inputs, such as the one with a
        // trailing comma, hold a good pair before the error. That pair must not leak out, and the
        // old entry must survive.
        StoredValues out = {{"kept", Int(1)}};
        std::string why;
        EXPECT_FALSE(DecodeSettings(text, &out, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(out, (StoredValues{{"kept", Int(1)}})) << text;
    }
}

// In-memory storage that can be told to refuse writes. A refused Set leaves items and writes
// untouched, so writes counts only the successful ones.
class FakeStorage : public Storage {
public:
    bool Get(const std::string& key, std::string* value) override {
        auto it = items.find(key);
        if (it == items.end()) return false;
        *value = it->second;
        return true;
    }
    bool Set(const std::string& key, const std::string& value, std::string* error) override {
        if (full) {
            *error = "QuotaExceededError";
            return false;
        }
        items[key] = value;
        ++writes;
        return true;
    }
    void Log(const std::string& line) override { log.push_back(line); }

    std::map<std::string, std::string> items;
    std::vector<std::string> log;
    bool full = false;
    int writes = 0;
};

TEST(WebSettings, EveryWriteIsInStorageWhenItReturns) {
    FakeStorage storage;
    {
        WebSettings s(storage, "t");
        s.SetInt("Coin", 75);
        s.SetString("HexGridString", "1,2,3");
        s.SetInt("gone", 1);
        s.DeleteKey("gone");
        // Three sets and one delete make four writes. The count is taken while s is still alive,
        // so saving only on destruction would fail here.
        EXPECT_EQ(storage.writes, 4);
    }
    // A new page over the same storage: nothing was held back in memory.
    WebSettings again(storage, "t");
    int coin = 0;
    std::string board;
    EXPECT_TRUE(again.GetInt("Coin", &coin));
    EXPECT_EQ(coin, 75);
    EXPECT_TRUE(again.GetString("HexGridString", &board));
    EXPECT_EQ(board, "1,2,3");
    EXPECT_FALSE(again.HasKey("gone"));
    // Read as the other type, a value is missing.
    EXPECT_FALSE(again.GetString("Coin", &board));
    EXPECT_FALSE(again.GetInt("HexGridString", &coin));
    EXPECT_TRUE(storage.log.empty());
}

TEST(WebSettings, ABatchIsOneStorageWriteAndAllOrNothing) {
    FakeStorage storage;
    WebSettings s(storage, "t");
    s.SetInt("Coin", 10);
    int before = storage.writes;
    s.WriteBatch({{"Coin", false, 20, {}, false}, {"Undo", false, 3, {}, false}, {"Board", true, 0, "x", false}});
    EXPECT_EQ(storage.writes, before + 1);
    // Snapshot of the item after the good batch, compared later to show that refused writes left
    // it byte for byte the same.
    std::string stored = storage.items[WebSettings::kStoreKey];

    // The browser refuses (storage full): none of the batch is kept, and reads say so.
    storage.full = true;
    s.WriteBatch({{"Coin", false, 99, {}, false}, {"Undo", false, 0, {}, true}});
    // A single write is refused like the batch before it, so Coin still reads 20, and the two
    // refusals together add just one log line.
    s.SetInt("Coin", 98);
    int coin = 0, undo = 0;
    EXPECT_TRUE(s.GetInt("Coin", &coin));
    EXPECT_EQ(coin, 20);
    EXPECT_TRUE(s.GetInt("Undo", &undo));
    EXPECT_EQ(undo, 3);
    EXPECT_EQ(storage.items[WebSettings::kStoreKey], stored);
    ASSERT_EQ(storage.log.size(), 1u) << "reported once";
    EXPECT_NE(storage.log[0].find("QuotaExceededError"), std::string::npos);
}

TEST(WebSettings, ABrokenStoreIsKeptAsideAndAFreshOneStarts) {
    FakeStorage storage;
    // The text breaks off inside the second value. Coin is complete, yet it must not be salvaged,
    // so HasKey is false below.
    const std::string broken = "{\"Coin\":12,\"HexGridString\":\"1,2";
    storage.items[WebSettings::kStoreKey] = broken;
    // The second constructor argument ends up as the suffix of the key that holds the broken copy.
    WebSettings s(storage, "20260102-030405");
    EXPECT_FALSE(s.HasKey("Coin"));
    EXPECT_EQ(storage.items["ambrel.settings.broken-20260102-030405"], broken);
    ASSERT_EQ(storage.log.size(), 1u);
    EXPECT_NE(storage.log[0].find("ambrel.settings.broken-20260102-030405"), std::string::npos);
    s.SetInt("Coin", 50);
    StoredValues now;
    std::string why;
    EXPECT_TRUE(DecodeSettings(storage.items[WebSettings::kStoreKey], &now, &why)) << why;
    EXPECT_EQ(now, (StoredValues{{"Coin", Int(50)}}));

    // Storage that cannot even keep the broken copy still gives a working, empty store.
    FakeStorage full;
    full.items[WebSettings::kStoreKey] = "garbage";
    // Set now fails, so the copy can't be stored either, and a single log line has to report both
    // problems.
    full.full = true;
    WebSettings t(full, "x");
    EXPECT_FALSE(t.HasKey("anything"));
    ASSERT_EQ(full.log.size(), 1u);
    EXPECT_NE(full.log[0].find("nor kept aside"), std::string::npos);
}

}  // namespace
}  // namespace plat::web
