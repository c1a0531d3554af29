#include "platform/headless/headless.h"

namespace plat {

bool MemorySettings::GetInt(const std::string& key, int* out) {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return false;
    *out = std::get<int>(it->second);
    return true;
}

bool MemorySettings::GetString(const std::string& key, std::string* out) {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return false;
    *out = std::get<std::string>(it->second);
    return true;
}

}  // namespace plat
