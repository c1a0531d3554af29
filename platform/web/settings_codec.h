// The browser's settings store as one text: a JSON object of key to int or text, written
// whole on every change so that one storage write commits any number of values at once.
// Plain C++, so it is tested natively. The text is pure ASCII (other bytes escaped), so it
// survives the browser's UTF-16 strings byte for byte.
#pragma once

#include <map>
#include <string>

namespace plat::web {

struct StoredValue {
    bool text = false;
    int intValue = 0;
    std::string textValue;
    bool operator==(const StoredValue&) const = default;
};

using StoredValues = std::map<std::string, StoredValue>;

std::string EncodeSettings(const StoredValues& values);
// False, with *out untouched and a short reason in *why, for anything that is not exactly
// such an object (a truncated write, another program's data, a hand edit gone wrong).
bool DecodeSettings(const std::string& text, StoredValues* out, std::string* why);

}  // namespace plat::web
