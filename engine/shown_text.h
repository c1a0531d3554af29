// Text from outside (an argument, a path) as a one-line message shows it: control
// characters made visible and a long text cut, saying how long it was.
#pragma once

#include <string>

namespace eng {

// The first `head` characters, and with tail > 0 the last `tail` too, of a text longer
// than head + tail.
inline std::string ShownText(const std::string& text, size_t head = 60, size_t tail = 0) {
    auto visible = [](const std::string& s) {
        std::string out;
        for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        return out;
    };
    if (text.size() <= head + tail) return visible(text);
    std::string out = visible(text.substr(0, head)) + "...";
    if (tail > 0) out += visible(text.substr(text.size() - tail));
    return out + " (" + std::to_string(text.size()) + " characters)";
}

// A path keeps its start and its file name.
inline std::string ShownPath(const std::string& path) { return ShownText(path, 100, 60); }

}  // namespace eng
