// The image cache drops the least recently used first, and sizes an animation only passed
// through before anything that rests on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/lru_cache.h"

namespace {

struct Cache {
    std::vector<int> released;
    plat::sdl::LruCache<int> lru{100, 1000, [this](int& v) { released.push_back(v); }};
};

TEST(LruCache, PassingSizesGoBeforeResting) {
    struct Case {
        const char* name;
        std::vector<bool> passing;  // entries 1.. inserted in turn, 400 pixels each
        std::vector<int> released;  // once the budget (1000) is passed
    };
    const Case cases[] = {
        {"all resting: oldest first", {false, false, false, false}, {1, 2}},
        {"a passing one goes first", {false, true, false, false}, {2, 1}},
        {"the oldest passing first", {true, false, true, false}, {1, 3}},
        {"the newest stays though passing", {false, false, true}, {1}},
    };
    for (const Case& c : cases) {
        Cache cache;
        for (size_t i = 0; i < c.passing.size(); ++i)
            cache.lru.Insert(std::to_string(i + 1), static_cast<int>(i + 1), 400, c.passing[i]);
        EXPECT_EQ(cache.released, c.released) << c.name;
        EXPECT_LE(cache.lru.Pixels(), 1000u) << c.name;
        EXPECT_TRUE(cache.lru.Contains(std::to_string(c.passing.size()))) << c.name;
    }
}

TEST(LruCache, UseKeepsAnEntryAndClearReleasesAll) {
    Cache cache;
    cache.lru.Insert("a", 1, 400);
    cache.lru.Insert("b", 2, 400);
    ASSERT_NE(cache.lru.Find("a"), nullptr);  // now the most recent
    cache.lru.Insert("c", 3, 400);
    EXPECT_EQ(cache.released, std::vector<int>{2});
    cache.lru.SetBudget(100, 400);
    EXPECT_EQ(cache.released, (std::vector<int>{2, 1}));
    cache.lru.Clear();
    EXPECT_EQ(cache.released, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(cache.lru.Size(), 0u);
    EXPECT_EQ(cache.lru.Pixels(), 0u);
}

}  // namespace
