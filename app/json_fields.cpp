/*
 * Reads single values out of one-line JSON by searching its text rather than parsing it. Field
 * cuts out the raw text that follows a key, and Int and Ints turn such text into numbers, Ints by
 * handing each piece to Int.
 */
#include "app/json_fields.h"

namespace ambrel::app {

bool Field(const std::string& json, const std::string& key, std::string* out) {
    const std::string tag = "\"" + key + "\":";
    size_t at = json.find(tag);
    if (at == std::string::npos) return false;
    at += tag.size();
    if (at >= json.size()) return false;
    if (json[at] == '"') {
        size_t end = json.find('"', at + 1);
        if (end == std::string::npos) return false;
        *out = json.substr(at + 1, end - at - 1);
        return true;
    }
    if (json[at] == '[') {
        size_t end = json.find(']', at);
        if (end == std::string::npos) return false;
        *out = json.substr(at + 1, end - at - 1);
        return true;
    }
    size_t end = json.find_first_of(",}", at);
    if (end == std::string::npos) return false;
    *out = json.substr(at, end - at);
    return true;
}

bool Int(const std::string& text, int* out) {
    // At most nine characters, so the largest value is 999999999 and v cannot overflow a 32-bit
    // int. A minus sign uses up one of the nine.
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = text[0] == '-' ? -v : v;
    return true;
}

bool Ints(const std::string& list, std::vector<int>* out) {
    out->clear();
    size_t start = 0;
    // For "4,5" the comma at 1 ends the 4, start moves to 2, and the missing next comma makes 5
    // the last piece. A trailing comma leaves an empty piece, which Int refuses.
    while (start <= list.size() && !list.empty()) {
        size_t end = list.find(',', start);
        int v = 0;
        if (!Int(list.substr(start, end == std::string::npos ? std::string::npos : end - start), &v)) return false;
        out->push_back(v);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace ambrel::app
