// Analytics parameters: a map from text keys to values that keeps the order in which the
// keys were inserted (receivers treat it as a map; logs and tests read the order).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class ParamMap;

class ParamValue {
public:
    enum class Kind { Int, Bool, Real, Text, Map, List };

    ParamValue() = default;
    ParamValue(int v);                    // NOLINT: values read as literals
    ParamValue(long v);                   // NOLINT
    ParamValue(long long v);              // NOLINT
    ParamValue(bool v);                   // NOLINT
    ParamValue(float v);                  // NOLINT
    ParamValue(double v);                 // NOLINT: sent single precision
    ParamValue(const char* v);            // NOLINT
    ParamValue(std::string v);            // NOLINT
    ParamValue(ParamMap v);               // NOLINT
    ParamValue(std::vector<ParamMap> v);  // NOLINT

    Kind kind() const { return kind_; }
    long long AsInt() const { return int_; }
    bool AsBool() const { return int_ != 0; }
    float AsReal() const { return real_; }
    const std::string& AsText() const { return text_; }
    const ParamMap& AsMap() const;                                 // Kind::Map
    const std::vector<ParamMap>& AsList() const { return maps_; }  // Kind::List
    bool operator==(const ParamValue& o) const;

private:
    Kind kind_ = Kind::Int;
    long long int_ = 0;
    float real_ = 0;
    std::string text_;
    std::vector<ParamMap> maps_;  // one entry for Kind::Map
};

class ParamMap {
public:
    using Entry = std::pair<std::string, ParamValue>;
    ParamMap() = default;
    ParamMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) Add(e.first, e.second);
    }
    // Inserts at the end; a key already present keeps its place and takes the new value.
    ParamMap& Add(const std::string& key, ParamValue v) {
        for (auto& e : entries_)
            if (e.first == key) {
                e.second = std::move(v);
                return *this;
            }
        entries_.emplace_back(key, std::move(v));
        return *this;
    }
    const ParamValue* Find(const std::string& key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> k;
        for (const auto& e : entries_) k.push_back(e.first);
        return k;
    }
    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool operator==(const ParamMap& o) const { return entries_ == o.entries_; }

private:
    std::vector<Entry> entries_;
};

// Defined once ParamMap is complete: the member list of maps needs it (clang insists).
inline ParamValue::ParamValue(int v) : kind_(Kind::Int), int_(v) {}
inline ParamValue::ParamValue(long v) : kind_(Kind::Int), int_(v) {}
inline ParamValue::ParamValue(long long v) : kind_(Kind::Int), int_(v) {}
inline ParamValue::ParamValue(bool v) : kind_(Kind::Bool), int_(v ? 1 : 0) {}
inline ParamValue::ParamValue(float v) : kind_(Kind::Real), real_(v) {}
inline ParamValue::ParamValue(double v) : kind_(Kind::Real), real_(static_cast<float>(v)) {}
inline ParamValue::ParamValue(const char* v) : kind_(Kind::Text), text_(v) {}
inline ParamValue::ParamValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}

inline ParamValue::ParamValue(ParamMap v) : kind_(Kind::Map) { maps_.push_back(std::move(v)); }
inline ParamValue::ParamValue(std::vector<ParamMap> v) : kind_(Kind::List), maps_(std::move(v)) {}
inline const ParamMap& ParamValue::AsMap() const {
    static const ParamMap kEmpty;
    return maps_.empty() ? kEmpty : maps_.front();
}
inline bool ParamValue::operator==(const ParamValue& o) const {
    return kind_ == o.kind_ && int_ == o.int_ && real_ == o.real_ && text_ == o.text_ && maps_ == o.maps_;
}

// The parameters as one JSON object, keys in order. Texts are escaped (quotes, control
// characters; bytes that are not UTF-8 become U+FFFD) so any value gives valid JSON.
std::string ToJson(const ParamMap& m);
// A JSON string literal of s, with the same escaping.
std::string JsonQuote(const std::string& s);

}  // namespace eng
