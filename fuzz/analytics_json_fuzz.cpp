// The analytics writer's escaping: any bytes as a key, a text value and a real value. The
// line must be valid JSON in valid UTF-8, and a text that was valid UTF-8 must read back
// exactly as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/params.h"

namespace {

// Our own reading of UTF-8, independent of the writer's.
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xe2 >> 4 is 14, so three bytes. A
        // stray continuation byte such as 0x80 matches no case and gives 0, which is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps only the lead byte's payload bits: 0x1f for two bytes, 0x0f for three,
        // 0x07 for four.
        uint32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Indexed by n: the smallest code point that needs that many bytes. It catches overlong
        // forms: 0xc0 0x80 decodes to 0, which is below 0x80.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n;
    }
    return true;
}

// Three lengths are enough here: the caller passes at most four hex digits, so cp never goes above
// 0xffff.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Reads one JSON string literal at json[*i]; false when it is not one.
bool ReadString(const std::string& json, size_t* i, std::string* out) {
    // On success *i ends just past the closing quote, so the caller can test for the end or read
    // the next token from there. Text is appended to *out, which must therefore start empty.
    if (*i >= json.size() || json[*i] != '"') return false;
    for (++*i; *i < json.size(); ++*i) {
        const unsigned char c = static_cast<unsigned char>(json[*i]);
        if (c == '"') {
            ++*i;
            return true;
        }
        // JSON allows control characters inside a string only as escapes.
        if (c < 0x20) return false;
        if (c != '\\') {
            *out += static_cast<char>(c);
            continue;
        }
        if (++*i >= json.size()) return false;
        switch (json[*i]) {
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case '/': *out += '/'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                // The digits sit at *i + 1 to *i + 4, so the last of those must still be inside
                // the text.
                if (*i + 4 >= json.size()) return false;
                uint32_t cp = 0;
                for (int k = 1; k <= 4; ++k) {
                    const char h = json[*i + k];
                    const int v = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    if (v < 0) return false;
                    cp = cp * 16 + static_cast<uint32_t>(v);
                }
                if (cp >= 0xd800 && cp <= 0xdfff) return false;  // the writer never splits a character
                // After this *i moves on to the last hex digit; the loop's own increment then
                // steps past it.
                AppendUtf8(*out, cp);
                *i += 4;
                break;
            }
            default: return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// A loose check, not the full number grammar: it takes a run of number characters and wants a
// digit at the end. "1.5e-07" passes, "-" and "1e" do not.
bool ReadNumberOrNull(const std::string& json, size_t* i) {
    // The raw bytes of the float may spell a NaN or an infinity, which a JSON number cannot
    // express, so null is accepted as well.
    if (json.compare(*i, 4, "null") == 0) {
        *i += 4;
        return true;
    }
    const size_t start = *i;
    if (*i < json.size() && json[*i] == '-') ++*i;
    while (*i < json.size() && std::strchr("0123456789.eE+-", json[*i])) ++*i;
    return *i > start && std::isdigit(static_cast<unsigned char>(json[*i - 1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    float real = 0;
    // The same input also supplies the float's bits. Copying them avoids an unaligned read, and an
    // input shorter than a float leaves 0.
    if (size >= sizeof real) std::memcpy(&real, data, sizeof real);

    const std::string quoted = eng::JsonQuote(text);
    if (!ValidUtf8(quoted)) std::abort();
    size_t i = 0;
    std::string back;
    if (!ReadString(quoted, &i, &back) || i != quoted.size()) std::abort();
    // Only valid text has to survive the round trip: invalid bytes cannot come back unchanged from
    // output that must itself be valid UTF-8.
    if (ValidUtf8(text) && back != text) std::abort();

    if (text == "real" || text == "n") return 0;  // a key met twice keeps one place
    const std::string line = eng::ToJson(eng::ParamMap{{text, text}, {"real", real}, {"n", 7}});
    if (!ValidUtf8(line) || line.find('\n') != std::string::npos) std::abort();
    // {"<key>":"<text>","real":<number>,"n":7}
    i = 0;
    std::string key, value, name;
    // The checks run left to right and stop at the first failure, each starting where the one
    // before left i. Reading line[i] at the very end yields a NUL, so a line cut short fails the
    // comparison instead of being read past its end.
    if (line[i++] != '{' || !ReadString(line, &i, &key) || line[i++] != ':' || !ReadString(line, &i, &value) ||
        line[i++] != ',' || !ReadString(line, &i, &name) || name != "real" || line[i++] != ':' ||
        !ReadNumberOrNull(line, &i) || line.compare(i, std::string::npos, ",\"n\":7}") != 0)
        std::abort();
    return 0;
}
