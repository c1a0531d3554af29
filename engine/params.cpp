/*
 * Writes parameter maps as JSON by appending to a single string. AppendMap quotes each key and
 * passes its value to AppendValue, which picks the form by kind and returns to AppendMap for
 * nested maps and lists, so the recursion is as deep as the nesting. Texts and keys alike go
 * through AppendQuoted, which copies multi-byte characters only after Utf8Length accepts them.
 */
#include "engine/params.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <version>

namespace eng {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8Length(const std::string& s, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // The range starts at C2 because C0 and C1 could only begin overlong forms, which is why the
    // final check has no two-byte case. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = at(i + k);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void AppendQuoted(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = Utf8Length(s, i);
            // Only one byte is skipped, so a valid character right after a bad byte is still
            // found. A text ending in E2 82 gets two replacement escapes, one for each byte.
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                // The two hex digits come from the high and low halves of the byte, so 0x1f ends
                // in 1f. Delete (0x7f) is escaped as well, though JSON would allow it as it is.
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// Declared ahead because AppendMap and AppendValue call each other.
void AppendValue(std::string& out, const ParamValue& v);

void AppendMap(std::string& out, const ParamMap& m) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m.entries()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, k);
        out += ':';
        AppendValue(out, v);
    }
    out += '}';
}

// The shortest text that reads back as the same float. The browser build's library has
// no floating-point to_chars; there the fewest %g digits that read back are used.
void AppendShortest(std::string& out, float f) {
    char buf[32];
#if defined(__cpp_lib_to_chars)
    // to_chars writes no terminating null, so the end of the text is taken from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    out.append(buf, r.ptr);
#else
    // Nine significant digits are enough for any finite single-precision value to read back, so
    // the loop ends with a matching text. For 0.1f one digit already does.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    out += buf;
#endif
}

void AppendValue(std::string& out, const ParamValue& v) {
    switch (v.kind()) {
        case ParamValue::Kind::Int: out += std::to_string(v.AsInt()); break;
        case ParamValue::Kind::Bool: out += v.AsBool() ? "true" : "false"; break;
        case ParamValue::Kind::Real: {
            float f = v.AsReal();
            // NaN is caught here too, and must be, as JSON has no number form for it either.
            if (!std::isfinite(f)) {
                out += "null";  // JSON has no infinities
                break;
            }
            AppendShortest(out, f);
            break;
        }
        case ParamValue::Kind::Text: AppendQuoted(out, v.AsText()); break;
        case ParamValue::Kind::Map: AppendMap(out, v.AsMap()); break;
        case ParamValue::Kind::List: {
            out += '[';
            bool first = true;
            for (const auto& m : v.AsList()) {
                if (!first) out += ',';
                first = false;
                AppendMap(out, m);
            }
            out += ']';
            break;
        }
    }
}

}  // namespace

std::string ToJson(const ParamMap& m) {
    std::string out;
    AppendMap(out, m);
    return out;
}

std::string JsonQuote(const std::string& s) {
    std::string out;
    AppendQuoted(out, s);
    return out;
}

}  // namespace eng
