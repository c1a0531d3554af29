// Whatever the store holds under the game's keys: the input is lines "key<TAB>value" (a
// value of plain digits, with an optional minus, is stored as an int, anything else as a
// text). The scene is built on them and runs half a second of frames: every reader of
// a stored value (resume, coins, scores, dates, prices, offers) meets them.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/game/harness.h"

namespace {
bool AsInt(const std::string& v, int* out) {
    if (v.empty() || v.size() > 11) return false;
    size_t i = v[0] == '-' ? 1 : 0;
    if (i == v.size()) return false;
    for (size_t k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9') return false;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), nullptr, 10);
    if (errno || n < INT32_MIN || n > INT32_MAX) return false;
    *out = static_cast<int>(n);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    ambrel::test::Harness h(1, /*loadScene=*/false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        int n = 0;
        if (AsInt(value, &n))
            h.settings.SetInt(key, n);
        else
            h.settings.SetString(key, value);
    }
    h.world->LoadScene();
    h.Step(30);
    return 0;
}
