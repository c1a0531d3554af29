// A small least-recently-used map for rasterised images: bounded by entry count and by pixel
// count, calling a release function on what it drops. Entries marked passing (a size that
// an animation only passes through) go first, so they never push out what rests on screen.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace plat::sdl {

template <typename Value>
class LruCache {
public:
    using Release = std::function<void(Value&)>;
    LruCache(size_t maxEntries, size_t maxPixels, Release release)
        : maxEntries_(maxEntries), maxPixels_(maxPixels), release_(std::move(release)) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;
    ~LruCache() { Clear(); }

    // The value under key, now the most recently used; nullptr when absent.
    Value* Find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }
    // The value under key, leaving the order as it is; nullptr when absent.
    const Value* Peek(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->value;
    }
    // Whether key is held, leaving the order as it is.
    bool Contains(const std::string& key) const { return index_.count(key) > 0; }
    // Adds a value (the key must be absent), dropping the least recently used ones as needed,
    // passing ones before the others.
    Value& Insert(const std::string& key, Value value, size_t pixels, bool passing = false) {
        order_.push_front({key, std::move(value), pixels, passing});
        index_[key] = order_.begin();
        pixels_ += pixels;
        passing_ += passing;
        Trim();
        return order_.front().value;
    }
    // A new budget (the screen changed size); drops what no longer fits.
    void SetBudget(size_t maxEntries, size_t maxPixels) {
        maxEntries_ = maxEntries;
        maxPixels_ = maxPixels;
        Trim();
    }
    size_t MaxPixels() const { return maxPixels_; }
    void Clear() {
        for (Entry& e : order_) release_(e.value);
        order_.clear();
        index_.clear();
        pixels_ = 0;
        passing_ = 0;
    }
    size_t Size() const { return order_.size(); }
    size_t Pixels() const { return pixels_; }

private:
    // The newest entry always stays, even if it alone is over the budget.
    void Trim() {
        while (order_.size() > 1 && (order_.size() > maxEntries_ || pixels_ > maxPixels_)) {
            auto victim = std::prev(order_.end());
            if (passing_ > 0) {
                // The oldest passing entry but the newest.
                for (auto it = victim; it != order_.begin(); --it)
                    if (it->passing) {
                        victim = it;
                        break;
                    }
            }
            pixels_ -= victim->pixels;
            passing_ -= victim->passing;
            release_(victim->value);
            index_.erase(victim->key);
            order_.erase(victim);
        }
    }

    struct Entry {
        std::string key;
        Value value;
        size_t pixels;
        bool passing;
    };
    size_t maxEntries_, maxPixels_;
    Release release_;
    std::list<Entry> order_;
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
    size_t pixels_ = 0;
    size_t passing_ = 0;
};

}  // namespace plat::sdl
