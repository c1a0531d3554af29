// Records read back by --replay: the input is a record file. The reader takes any text
// without fault (no crash, no undefined behaviour), refusing what is not a record in one
// line. (Texts with escapes in them do not read back as written: the readers take the
// game's own lines, which hold none.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/powerup_replay.h"
#include "app/replay.h"

namespace {
const std::string& RecordPath() {
    static const std::string path = [] {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        return (base / ("ambrel-fuzz-record-" + std::to_string(getpid()) + ".jsonl")).string();
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ambrel::app;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each line on its own, as the readers see them.
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        MoveLine move, again;
        if (ParseMoveLine(line, &move)) ParseMoveLine(move.Json(), &again);
        PowerUpLine use, used;
        if (ParsePowerUpLine(line, &use)) ParsePowerUpLine(use.Json(), &used);
        PowerUpLine revive, revivedAgain;
        if (ParseReviveLine(line, &revive) && !ParseReviveLine(revive.Json(), &revivedAgain)) std::abort();
        RecordHeader header;
        ParseHeader(line, &header);
    }
    // The whole file, as --replay reads it.
    {
        std::ofstream out(RecordPath(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    Record record;
    std::string error;
    if (!ReadRecord(RecordPath(), &record, &error) && (error.empty() || error.find('\n') != std::string::npos))
        std::abort();
    return 0;
}
