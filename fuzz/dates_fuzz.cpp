// Dates the game reads back from its store ("BestScore24Date", "lastDailyBonusDate", ...):
// any text against the patterns the game uses. A parsed date must format back to the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "dd/MM/yyyy HH:mm", "HH:mm:ss"}) {
        const auto date = eng::Dates::Parse(text, pattern);
        if (!date) continue;
        if (eng::Dates::Format(*date, pattern) != text) std::abort();
        // Arithmetic on whatever parsed stays on the calendar.
        const eng::DateTime later = eng::Dates::AddSeconds(*date, 86400);
        if (later.month < 1 || later.month > 12 || later.day < 1 || later.day > 31) std::abort();
    }
    return 0;
}
