/*
 * Turns a map of settings into one line of JSON and reads such text back. Encoding walks the map
 * once and escapes keys and text values byte by byte. Decoding runs a recursive-descent parser
 * over the text with a single cursor that moves forward through it; each parsing step returns
 * false at the first problem, leaving a reason that the caller passes on. The parser fills a
 * scratch map, which replaces the caller's only after the whole text has been accepted.
 */
#include "platform/web/settings_codec.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace plat::web {
namespace {

void AppendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Covers code points up to 0xffff, the most four hex digits can give. For example 0x20ac becomes
// the three bytes e2 82 ac.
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

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    bool Object(StoredValues* out) {
        Space();
        if (!Eat('{')) return Fail("not an object");
        Space();
        // The empty object needs its own exit, since the loop below demands a key first. That also
        // makes a trailing comma an error: after ',' the next thing must be a string.
        if (Eat('}')) return End();
        for (;;) {
            std::string key;
            Space();
            if (!String(&key)) return false;
            Space();
            if (!Eat(':')) return Fail("missing ':'");
            Space();
            StoredValue v;
            if (Peek() == '"') {
                v.text = true;
                if (!String(&v.textValue)) return false;
            } else if (!Int(&v.intValue)) {
                return false;
            }
            // emplace leaves an existing entry alone and reports it, so a repeated key fails the
            // parse instead of one value silently winning.
            if (!out->emplace(std::move(key), std::move(v)).second) return Fail("a key appears twice");
            Space();
            if (Eat('}')) return End();
            if (!Eat(',')) return Fail("missing ',' or '}'");
        }
    }

    std::string why;

private:
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool Eat(char c) {
        // Peek gives '\0' at the end of the text too, so the bounds check keeps the cursor from
        // moving past it.
        if (Peek() != c || i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Returns false so that callers can fail in one statement. The position is a zero-based byte
    // offset of the cursor, which may already be past the offending character.
    bool Fail(const char* reason) {
        why = std::string(reason) + " at character " + std::to_string(i_);
        return false;
    }
    bool End() {
        Space();
        return i_ == s_.size() || Fail("text after the object");
    }
    bool Hex4(uint32_t* cp) {
        // Checked once up front, so the loop can read four characters without testing the bounds.
        if (i_ + 4 > s_.size()) return Fail("short \\u escape");
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return Fail("bad \\u escape");
        }
        *cp = v;
        return true;
    }
    // Appends to *out without clearing it, so callers pass an empty string.
    bool String(std::string* out) {
        if (!Eat('"')) return Fail("expected a string");
        for (;;) {
            if (i_ >= s_.size()) return Fail("unterminated string");
            char c = s_[i_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (i_ >= s_.size()) return Fail("unterminated escape");
            char e = s_[i_++];
            switch (e) {
                case '"': *out += '"'; break;
                case '\\': *out += '\\'; break;
                case '/': *out += '/'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(&cp)) return false;
                    // What we write: one byte per escape. Anything wider came from an
                    // editor and means that character.
                    if (cp <= 0xff)
                        *out += static_cast<char>(cp);
                    else
                        AppendUtf8(*out, cp);
                    break;
                }
                default: return Fail("unknown escape");
            }
        }
    }
    bool Int(int* out) {
        size_t start = i_;
        bool neg = Eat('-');
        int64_t v = 0;
        size_t digits = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            v = v * 10 + (s_[i_++] - '0');
            // Ten digits fit in the 64-bit sum, and an eleventh stops the loop before it could
            // overflow. Leading zeros count as digits.
            if (++digits > 10) return Fail("number out of range");
        }
        if (digits == 0) {
            // Steps back over a lone '-', so the error points at the start of the value.
            i_ = start;
            return Fail("expected a number or a string");
        }
        // Negating before the range check lets the smallest int through: 2147483648 is too large
        // by itself, but fits with a minus sign.
        if (neg) v = -v;
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return Fail("number out of range");
        char next = Peek();
        if (next == '.' || next == 'e' || next == 'E') return Fail("not a whole number");
        *out = static_cast<int>(v);
        return true;
    }

    // A reference, so the text must outlive the parser.
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::string EncodeSettings(const StoredValues& values) {
    std::string out = "{";
    bool first = true;
    // The map iterates in key order, so equal settings always encode to the same text, such as
    // {"a":1,"b":"x"}.
    for (const auto& [key, v] : values) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, key);
        out += ':';
        if (v.text)
            AppendQuoted(out, v.textValue);
        else
            out += std::to_string(v.intValue);
    }
    out += '}';
    return out;
}

bool DecodeSettings(const std::string& text, StoredValues* out, std::string* why) {
    Parser p(text);
    StoredValues values;
    if (!p.Object(&values)) {
        if (why) *why = p.why;
        return false;
    }
    *out = std::move(values);
    return true;
}

}  // namespace plat::web
