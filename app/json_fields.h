// Reading the flat JSON lines the app writes (records): one field at a time.
#pragma once

#include <string>
#include <vector>

namespace ambrel::app {

// The text of a string field, the digits of a number field, or the inside of an array.
bool Field(const std::string& json, const std::string& key, std::string* out);
bool Int(const std::string& text, int* out);
// A list of ints separated by ','; the empty text is the empty list.
bool Ints(const std::string& list, std::vector<int>* out);

}  // namespace ambrel::app
