/*
 * Builds one flat JSON object in a string: Ints and Fixed format a value and hand it to Raw, which
 * adds a brace while out_ is still empty or a comma after that, and each call returns the line so
 * that calls chain.
 */
#include "app/json_line.h"

#include <cstdio>

namespace ambrel::app {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

JsonLine& JsonLine::Raw(const char* name, const std::string& value) {
    out_ += out_.empty() ? "{\"" : ",\"";
    out_ += name;
    out_ += "\":";
    out_ += value;
    return *this;
}

JsonLine& JsonLine::Ints(const char* name, const std::vector<int>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) list += ',';
        list += std::to_string(values[i]);
    }
    return Raw(name, list + "]");
}

JsonLine& JsonLine::Fixed(const char* name, double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return Raw(name, buf);
}

JsonLine& JsonLine::Fields(const std::string& fields) {
    if (fields.empty()) return *this;
    // The first field of a line has no comma before it.
    out_ += out_.empty() ? "{" + fields.substr(1) : fields;
    return *this;
}

}  // namespace ambrel::app
