// ambrel_settings_writer DIR TAG [batch]: writes settings until killed and prints one line
// per write that returned, so a test can tell exactly what must have survived the kill.
//   i KEY VALUE   an int was written
//   s KEY VALUE   a text was written (VALUE runs to the end of the line)
// With "batch" it writes batches of kBatchKeys ints and one text, all carrying the round's
// number, and prints one line per batch that returned:
//   b TAG N       every TAG.b<k> is N and TAG.bt is "text N"
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_settings.h"

namespace {

constexpr int kBatchKeys = 8;

bool Report(char type, const std::string& key, const std::string& value) {
    const std::string line = std::string(1, type) + ' ' + key + ' ' + value + '\n';
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool batches = argc == 4 && std::string(argv[3]) == "batch";
    if (argc != 3 && !batches) {
        std::fprintf(stderr, "usage: %s DIR TAG [batch]\n", argv[0]);
        return 2;
    }
    std::string error;
    auto store = plat::SqliteSettings::Open(argv[1], &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const std::string tag = argv[2];
    if (batches) {
        for (int i = 0; i < 1000000; ++i) {
            std::vector<eng::SettingsWrite> writes;
            for (int k = 0; k < kBatchKeys; ++k)
                writes.push_back({tag + ".b" + std::to_string(k), false, i, {}, false});
            writes.push_back({tag + ".bt", true, 0, "text " + std::to_string(i), false});
            store->WriteBatch(writes);
            if (!Report('b', tag, std::to_string(i))) return 1;
        }
        return 0;
    }
    // Bounded so a writer whose parent vanished does not run forever.
    for (int i = 0; i < 1000000; ++i) {
        const std::string n = std::to_string(i);
        store->SetInt(tag + ".n" + n, i * 3 + 1);
        if (!Report('i', tag + ".n" + n, std::to_string(i * 3 + 1))) return 1;
        const std::string text = "text " + n + " '\"; --";
        store->SetString(tag + ".t" + n, text);
        if (!Report('s', tag + ".t" + n, text)) return 1;
        // One key that keeps changing type: only its last write may count.
        if (i % 2 == 0) {
            store->SetInt(tag + ".flip", i);
            if (!Report('i', tag + ".flip", n)) return 1;
        } else {
            store->SetString(tag + ".flip", "odd " + n);
            if (!Report('s', tag + ".flip", "odd " + n)) return 1;
        }
    }
    return 0;
}
