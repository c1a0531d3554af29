// eng::SettingsBackend over the browser's localStorage. The whole store is one item
// (settings_codec.h), mirrored in memory: each write encodes the mirror with the change
// and stores it with one synchronous setItem, so once a call returns its values are kept,
// and a batch is all or nothing. Plain C++ over a small Storage interface; the browser's
// storage is in web_platform.cpp, tests use a fake.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/web/settings_codec.h"

namespace plat::web {

class Storage {
public:
    virtual ~Storage() = default;
    // False when the item is absent.
    virtual bool Get(const std::string& key, std::string* value) = 0;
    // False with a reason when the browser refused (quota, storage disabled).
    virtual bool Set(const std::string& key, const std::string& value, std::string* error) = 0;
    // One line to the console.
    virtual void Log(const std::string& line) = 0;
};

class WebSettings : public eng::SettingsBackend {
public:
    static constexpr const char* kStoreKey = "ambrel.settings";

    // Reads the store. One that cannot be read is kept under
    // "ambrel.settings.broken-<stamp>" and a fresh store starts, with a console line.
    WebSettings(Storage& storage, const std::string& stamp);

    bool GetInt(const std::string& key, int* out) override;
    bool GetString(const std::string& key, std::string* out) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void WriteBatch(const std::vector<eng::SettingsWrite>& writes) override;

private:
    Storage& storage_;
    StoredValues values_;
    bool reported_ = false;
};

}  // namespace plat::web
