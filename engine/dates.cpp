/*
 * Converts between Unix seconds, calendar fields and text, and reads the system clock. Both
 * directions go through a day count from 1970-01-01, worked out with integers alone, so no time
 * zone enters there; LocalOffset gives the zone's shift separately. Format and Parse walk the same
 * pattern with the same token table, so a valid date written with a full pattern reads back with
 * it.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/services.h"

namespace eng {

namespace {
// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. 1970-01-01 becomes year 1969: era 4, year 369 of it, day 306 of that
    // year, in all 4 * 146097 + 135080 = 719468, which the final subtraction brings to 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days passed so far, so that dividing by 365 gives the year
    // of the era even on a leap year's last day. Day 0 has doe 135080: (135080 - 92 + 3 - 0) / 365
    // = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

int DaysInMonth(int y, int m) {
    // The month must be 1 to 12, since it indexes the table unchecked; Parse tests it first.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// A width-1 token ("M") is written without a leading zero and read as one or two digits.
struct Token {
    const char* pat;
    int width;
    int DateTime::*field;
};
// "MM" has to come before "M", because TokenAt returns the first match and would otherwise read
// "MM" as two one-digit months.
const Token kTokens[] = {{"yyyy", 4, &DateTime::year}, {"MM", 2, &DateTime::month}, {"M", 1, &DateTime::month},
                         {"dd", 2, &DateTime::day},    {"HH", 2, &DateTime::hour},  {"mm", 2, &DateTime::minute},
                         {"ss", 2, &DateTime::second}};

const Token* TokenAt(const std::string& p, size_t i) {
    for (const auto& t : kTokens)
        if (p.compare(i, std::char_traits<char>::length(t.pat), t.pat) == 0) return &t;
    return nullptr;
}
}  // namespace

int64_t Dates::ToSeconds(const DateTime& d) {
    return DaysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day)) * 86400 + d.hour * 3600 +
           d.minute * 60 + d.second;
}

DateTime Dates::FromUnix(int64_t s) {
    // Rounds down for times before 1970 too, so the remainder stays within 0 to 86399: -1 gives
    // day -1 and 86399, that is 23:59:59 on 1969-12-31.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rem = s - days * 86400;
    DateTime d;
    CivilFromDays(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rem / 3600);
    d.minute = static_cast<int>(rem % 3600 / 60);
    d.second = static_cast<int>(rem % 60);
    return d;
}

std::string Dates::Format(const DateTime& d, const std::string& pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (const Token* t = TokenAt(pattern, i)) {
            char buf[16];
            // The width is a minimum: month 10 under "M" still comes out as "10".
            std::snprintf(buf, sizeof buf, "%0*d", t->width, d.*(t->field));
            out += buf;
            i += std::char_traits<char>::length(t->pat);
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::optional<DateTime> Dates::Parse(const std::string& text, const std::string& pattern) {
    DateTime d;
    size_t j = 0;
    for (size_t i = 0; i < pattern.size();) {
        if (const Token* t = TokenAt(pattern, i)) {
            int width = t->width;
            // A second digit is taken only if there is one, so "M/dd" reads both "3/07" and
            // "12/07".
            if (width == 1 && j + 1 < text.size() && text[j + 1] >= '0' && text[j + 1] <= '9') width = 2;
            if (j + width > text.size()) return std::nullopt;
            int v = 0;
            for (int k = 0; k < width; ++k) {
                char c = text[j + k];
                if (c < '0' || c > '9') return std::nullopt;
                v = v * 10 + (c - '0');
            }
            d.*(t->field) = v;
            j += width;
            i += std::char_traits<char>::length(t->pat);
        } else {
            if (j >= text.size() || text[j] != pattern[i]) return std::nullopt;
            ++i;
            ++j;
        }
    }
    // Text left over after the pattern is a failure, not ignored.
    if (j != text.size()) return std::nullopt;
    // No lower bound is needed for the time fields, as only digits were read and no sign can get
    // in.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) || d.hour > 23 ||
        d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

int64_t SystemClock::UnixNow() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::UnixNowExact() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Dates::SecondsToNextSecond() const {
    double now = UnixNowExact();
    // The result is above 0 and at most 1: at 12.25 it is 0.75, and exactly on a second it is a
    // whole second, not 0.
    return 1.0 - (now - std::floor(now));
}

int64_t SystemClock::LocalOffset(int64_t unixSeconds) const {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // Seconds east of UTC at that very moment, so daylight saving counts when it is in force then.
    return local.tm_gmtoff;
}

}  // namespace eng
