// Debug lines: plain texts that carry no behaviour, shown on stderr only when the
// environment variable AMBREL_DEBUG is set (players never see them).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng {

inline bool DebugLogEnabled() {
    static const bool on = [] {
        const char* v = std::getenv("AMBREL_DEBUG");
        return v && *v && std::string(v) != "0";
    }();
    return on;
}

inline void DebugLog(const std::string& line) {
    if (DebugLogEnabled()) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace eng
