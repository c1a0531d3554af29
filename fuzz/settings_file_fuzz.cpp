// A damaged or foreign settings.db: the input is the file. Opening it either gives a
// working store (reads and writes of every kind go through) or moves it aside and starts a
// fresh one, or fails with one line; never a crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sqlite/sqlite_settings.h"

namespace {
const std::string& Folder() {
    static const std::string dir = [] {
        // Memory-backed when there is such a place: a store syncs at close.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "ambrel-fuzz-db-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = Folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry, ec);
    {
        std::ofstream out(dir + "/settings.db", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The store's own lines about a broken file are expected; keep the fuzzer's output readable.
    std::fflush(stderr);
    const int saved = dup(2);
    std::freopen("/dev/null", "w", stderr);
    std::string error;
    {
        auto store = plat::SqliteSettings::Open(dir, &error);
        if (store) {
            int i = 0;
            std::string s;
            for (const char* key : {"coin", "HexGridString", "best_score", "a"}) {
                store->GetInt(key, &i);
                store->GetString(key, &s);
                store->HasKey(key);
            }
            store->SetInt("coin", 7);
            store->WriteBatch({{"HexGridString", true, 0, "0", false}, {"a", false, 0, {}, true}});
            if (!store->GetInt("coin", &i) || i != 7) std::abort();
        } else if (error.empty() || error.find('\n') != std::string::npos) {
            std::abort();
        }
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return 0;
}
