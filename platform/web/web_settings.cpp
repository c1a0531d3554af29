/*
 * Answers reads from a map in memory, so the store is read only once, in the constructor. SetInt,
 * SetString and DeleteKey each become a batch of one, which leaves WriteBatch as the one place
 * that changes the map after loading.
 */
#include "platform/web/web_settings.h"

namespace plat::web {

WebSettings::WebSettings(Storage& storage, const std::string& stamp) : storage_(storage) {
    std::string text;
    // An absent item is no error: the map stays empty and nothing is logged.
    if (!storage_.Get(kStoreKey, &text)) return;
    std::string why;
    if (DecodeSettings(text, &values_, &why)) return;
    std::string aside = std::string(kStoreKey) + ".broken-" + stamp;
    std::string error;
    if (storage_.Set(aside, text, &error)) {
        storage_.Log("ambrel: the saved settings could not be read (" + why + "); kept them as '" + aside +
                     "' and started fresh");
    } else {
        storage_.Log("ambrel: the saved settings could not be read (" + why + ") nor kept aside (" + error +
                     "); started fresh");
    }
    // The broken item is replaced only by the first write, so it stays readable until then.
}

bool WebSettings::GetInt(const std::string& key, int* out) {
    auto it = values_.find(key);
    // The type must match too: a key saved by SetString fails here and leaves *out alone, though
    // HasKey still finds it.
    if (it == values_.end() || it->second.text) return false;
    *out = it->second.intValue;
    return true;
}

bool WebSettings::GetString(const std::string& key, std::string* out) {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.text) return false;
    *out = it->second.textValue;
    return true;
}

void WebSettings::SetInt(const std::string& key, int value) { WriteBatch({{key, false, value, {}, false}}); }

void WebSettings::SetString(const std::string& key, const std::string& value) {
    WriteBatch({{key, true, 0, value, false}});
}

bool WebSettings::HasKey(const std::string& key) { return values_.count(key) > 0; }

void WebSettings::DeleteKey(const std::string& key) { WriteBatch({{key, false, 0, {}, true}}); }

void WebSettings::WriteBatch(const std::vector<eng::SettingsWrite>& writes) {
    if (writes.empty()) return;
    StoredValues next = values_;
    // Writes apply in order to the copy, so for a repeated key the last one wins: a set followed
    // by an erase leaves the key out.
    for (const eng::SettingsWrite& w : writes) {
        if (w.erase)
            next.erase(w.key);
        else
            next[w.key] = StoredValue{w.text, w.text ? 0 : w.intValue, w.text ? w.textValue : std::string()};
    }
    std::string error;
    if (!storage_.Set(kStoreKey, EncodeSettings(next), &error)) {
        // Like a rolled-back transaction: nothing of the batch is stored, and reads say so.
        if (!reported_)
            storage_.Log("ambrel: cannot save settings (" + error + "), starting with '" + writes.front().key +
                         "'; changes from now on may be lost");
        // Never cleared, so only the first failure is logged, even if a later write succeeds.
        reported_ = true;
        return;
    }
    values_ = std::move(next);
}

}  // namespace plat::web
