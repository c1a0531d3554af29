/*
 * Looks up and batch-writes settings in a map whose values hold either an int or a string. A
 * getter returns false for a missing key and also for one holding the other type, and then leaves
 * *out untouched.
 */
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

// Nothing can fail half-way in memory, so applying in order is all or nothing already.
void MemorySettings::WriteBatch(const std::vector<eng::SettingsWrite>& writes) {
    // A later write to the same key wins, and erase takes precedence over text.
    for (const eng::SettingsWrite& w : writes) {
        if (w.erase)
            values_.erase(w.key);
        else if (w.text)
            values_[w.key] = w.textValue;
        else
            values_[w.key] = w.intValue;
    }
}

}  // namespace plat
