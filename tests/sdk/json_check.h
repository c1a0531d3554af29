// A strict JSON checker for tests: true when the text is exactly one valid JSON value
// (RFC 8259, UTF-8), so what our writer produces can be held to the standard.
#pragma once

#include <string>

namespace ambrel::test {

// Decides by recursive descent whether a text is one JSON value, without building anything from
// it. Valid skips space, reads one value, skips space again and requires the position to be at the
// end. Value picks a reader by the next character, and Members calls back into Value for nested
// content. The readers share one position that only moves forward, so the first false ends the
// check with no second attempt. The text is held by reference and must outlive the checker.
class JsonCheck {
public:
    static bool Valid(const std::string& s) {
        JsonCheck c(s);
        c.Ws();
        if (!c.Value()) return false;
        c.Ws();
        return c.i_ == s.size();
    }

private:
    explicit JsonCheck(const std::string& s) : s_(s) {}
    bool More() const { return i_ < s_.size(); }
    // The zero returned at the end of the text matches no token, so callers can look ahead without
    // a bounds check of their own.
    char Peek() const { return More() ? s_[i_] : '\0'; }
    void Ws() {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++i_;
    }
    bool Lit(const char* w) {
        size_t n = std::char_traits<char>::length(w);
        // Near the end compare uses just the characters that are left, so "nul" differs from
        // "null" without reading past the text.
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    bool Value() {
        // depth_ counts the open brackets, which keeps the recursion bounded on deeply nested
        // input.
        if (depth_ > 64) return false;
        switch (Peek()) {
            case '{': return Members('}', true);
            case '[': return Members(']', false);
            case '"': return String();
            case 't': return Lit("true");
            case 'f': return Lit("false");
            case 'n': return Lit("null");
            default: return Number();
        }
    }
    // An object's members (keyed) or an array's elements, up to the closing bracket.
    bool Members(char close, bool keyed) {
        ++i_, ++depth_;
        Ws();
        // An empty pair is accepted only here, before the loop. After a comma another member is
        // required, so in "[1,]" Value meets the bracket and fails.
        if (Peek() == close) return ++i_, --depth_, true;
        for (;;) {
            Ws();
            if (keyed) {
                if (!String()) return false;
                Ws();
                if (Peek() != ':') return false;
                ++i_;
                Ws();
            }
            if (!Value()) return false;
            Ws();
            if (Peek() == ',') {
                ++i_;
                continue;
            }
            if (Peek() == close) return ++i_, --depth_, true;
            return false;
        }
    }
    bool String() {
        if (Peek() != '"') return false;
        ++i_;
        while (More()) {
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') return ++i_, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                ++i_;
                char e = Peek();
                if (e == 'u') {
                    // Past the end an 'x' stands in, which is no hex digit, so a cut-off escape
                    // fails.
                    for (int k = 1; k <= 4; ++k)
                        if (!isxdigit(static_cast<unsigned char>(i_ + k < s_.size() ? s_[i_ + k] : 'x'))) return false;
                    i_ += 5;
                    continue;
                }
                if (std::string("\"\\/bfnrt").find(e) == std::string::npos || e == '\0') return false;
                ++i_;
                continue;
            }
            if (c >= 0x80) {
                // The lead byte sets the length: 0xC3 announces two bytes, so in a string holding
                // only 0xC3 the closing quote is tested as a continuation byte and fails.
                int n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
                if (n == 0 || i_ + n > s_.size()) return false;
                for (int k = 1; k < n; ++k)
                    if ((static_cast<unsigned char>(s_[i_ + k]) & 0xC0) != 0x80) return false;
                i_ += n;
                continue;
            }
            ++i_;
        }
        return false;
    }
    bool Number() {
        size_t start = i_;
        if (Peek() == '-') ++i_;
        // Nothing more is read after a leading zero, so "01" leaves the 1 over and Valid rejects
        // it.
        if (Peek() == '0')
            ++i_;
        else if (isdigit(static_cast<unsigned char>(Peek())))
            while (isdigit(static_cast<unsigned char>(Peek()))) ++i_;
        else
            return false;
        if (Peek() == '.') {
            ++i_;
            if (!isdigit(static_cast<unsigned char>(Peek()))) return false;
            while (isdigit(static_cast<unsigned char>(Peek()))) ++i_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++i_;
            if (Peek() == '+' || Peek() == '-') ++i_;
            if (!isdigit(static_cast<unsigned char>(Peek()))) return false;
            while (isdigit(static_cast<unsigned char>(Peek()))) ++i_;
        }
        return i_ > start;
    }

    const std::string& s_;
    size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace ambrel::test
