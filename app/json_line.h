// Writing the flat JSON lines the app puts out (records, the bot's summary): fields in the
// order they are added.
#pragma once

#include <string>
#include <vector>

namespace ambrel::app {

// s as a JSON string: quotes and backslashes escaped, control characters as \u00XX.
std::string JsonString(const std::string& s);

class JsonLine {
public:
    JsonLine& String(const char* name, const std::string& value) { return Raw(name, JsonString(value)); }
    JsonLine& Int(const char* name, long long value) { return Raw(name, std::to_string(value)); }
    JsonLine& Bool(const char* name, bool value) { return Raw(name, value ? "true" : "false"); }
    JsonLine& Ints(const char* name, const std::vector<int>& values);
    // A number written with printf's "%.<decimals>f".
    JsonLine& Fixed(const char* name, double value, int decimals);
    // value is JSON already (an array, an object, a formatted number).
    JsonLine& Raw(const char* name, const std::string& value);
    // Fields made elsewhere, each starting with ','.
    JsonLine& Fields(const std::string& fields);
    std::string Close() const { return out_.empty() ? "{}" : out_ + "}"; }

private:
    std::string out_;
};

}  // namespace ambrel::app
