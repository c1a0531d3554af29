/*
 * Reads the command line into Options and holds the usage text and the default save folder.
 * ParseOptions walks the arguments once from left to right, splits off an inline value, and checks
 * each option before storing it; the helpers above it hold the number, size and date rules. It
 * stops at the first bad argument with a message in *error, and what earlier arguments set stays
 * in *o. Whether options go together is not decided here.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/shown_text.h"

namespace ambrel::app {

namespace {
// Numbers on the command line are plain digits: no sign, no spaces, no hex.
bool AllDigits(const char* s) {
    // A missing or empty text is no number, so callers need no check of their own for it.
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// An argument as an error line shows it: one line, and not a screenful.
std::string Shown(const std::string& arg) { return eng::ShownText(arg); }

// No system call takes a longer path; refusing one here keeps it out of later messages.
constexpr size_t kMaxPath = 4095;

bool ParseLong(const char* s, long min, long max, long* out) {
    // strtol alone would take leading spaces and a sign, so the digits are checked first.
    if (!AllDigits(s)) return false;
    // strtol reports a number too big for long only through errno and does not clear an old value,
    // so errno is reset before the call. *out is written only on success.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseSize(const std::string& s, int* w, int* h) {
    // The split is at the first x: 540x960 gives 540 and 960, while 540x960x2 leaves 960x2 for the
    // height, which is not all digits and is refused. Both sides must pass before either is
    // stored.
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long a, b;
    if (!ParseLong(s.substr(0, x).c_str(), 90, 16384, &a) || !ParseLong(s.substr(x + 1).c_str(), 160, 16384, &b))
        return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}
}  // namespace

// Ends in a newline, so it can be printed as it is. The modes and the default folder are spelled
// out here as well as in the code below, so a change to one needs the other.
const char* Usage() {
    return "usage: ambrel [options]\n"
           "  --data-dir DIR        where saves live (default $XDG_DATA_HOME/ambrel or ~/.local/share/ambrel)\n"
           "  --seed N              seed the game's random numbers (a seed replays a game exactly)\n"
           "  --window WxH          window size in pixels (default: fits the screen, e.g. 540x960)\n"
           "  --fullscreen          start in full screen (F11 toggles)\n"
           "  --mute                no sound\n"
           "  --renderer MODE       window drawing: surface (software, the default) or gpu\n"
           "  --offline             behave as if there were no internet connection\n"
           "  --ads MODE            adverts: instant (answer at once, nothing shown), simulated (shown,\n"
           "                        the default) or unavailable (no video, no interstitial)\n"
           "  --store MODE          purchases answer at once: succeed, cancel or fail\n"
           "                        (default: the sandbox store sheet waits for Buy or Cancel)\n"
           "  --headless            no window; fake clock, offscreen drawing\n"
           "  --frames N            headless: run N frames\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --autoplay N          a bot plays N moves and prints a JSON summary\n"
           "  --record FILE         append one JSON line per move to FILE\n"
           "  --replay FILE         play a move record back and check every move\n"
           "  --daily YYYY-MM-DD    play that day's daily challenge (UTC) at once\n"
           "  --help                this text\n"
           "  --version             the version\n"
           "keys: Left/Right move the group, Space or R turns it, Enter or Up launches it, Escape returns it\n"
           "controller: stick or d-pad moves the group, A launches it, X or Y turns it, B is Back, Start pauses\n";
}

bool ValidDay(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    // Checked before std::stoi, which throws on text that does not start with a number and would
    // accept a sign or a space.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    if (y < 1970 || m < 1 || m > 12 || day < 1) return false;
    // 2028-02-29 passes, as 2028 divides by 4. 2100-02-29 does not, as 2100 divides by 100 but not
    // by 400.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int days[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month was checked above, so the index stays within 0 to 11.
    return day <= days[m - 1];
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over as if unset, as it would make the folder depend on
    // where the game was started. With no HOME either, the saves do go under the working
    // directory.
    if (xdg && *xdg && xdg[0] == '/') return std::string(xdg) + "/ambrel";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/ambrel";
    return ".ambrel";
}

// An option given twice keeps its last value, and no arguments at all is Ok.
ParseStatus ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
    auto fail = [&](const std::string& msg) {
        *error = msg;
        return ParseStatus::Error;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            auto eq = a.find('=');
            // --seed=42 becomes --seed with the value 42. Only the first equals sign splits, so
            // --record=a=b names the file a=b. Arguments with a single dash are not split.
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        auto next = [&](const char* what) -> bool {
            if (hasInline) return true;
            if (i + 1 >= argc) return false;
            // Moves the loop's own index on, so the value is not read again as an option. Whatever
            // comes next is taken, even if it starts with dashes: --record --mute records to a
            // file named --mute.
            value = argv[++i];
            (void)what;
            return true;
        };
        long n;
        // A switch alone: "--headless=0" would otherwise quietly mean its opposite.
        const std::pair<const char*, bool*> flags[] = {{"--help", &o->help},         {"-h", &o->help},
                                                       {"--version", &o->version},   {"--fullscreen", &o->fullscreen},
                                                       {"--headless", &o->headless}, {"--offline", &o->offline},
                                                       {"--mute", &o->mute}};
        // Stays null for an option that takes a value, which sends it on to the chain of names
        // below.
        bool* flag = nullptr;
        for (auto [name, dest] : flags)
            if (a == name) flag = dest;
        // A path the system could not take is refused here, cut short in the message.
        std::string tooLong;
        // Refuses an empty path as well as a missing one. Only a path that is too long fills
        // tooLong, which failPath then shows in place of the option's usual message.
        auto path = [&](const char* needs) -> bool {
            if (!next(needs) || value.empty()) return false;
            if (value.size() > kMaxPath) {
                tooLong = a + ": the path '" + eng::ShownPath(value) + "' is longer than any the system takes";
                return false;
            }
            return true;
        };
        auto failPath = [&](const std::string& msg) { return fail(tooLong.empty() ? msg : tooLong); };
        if (flag) {
            // Tests hasInline rather than the value, so --mute= with nothing after it is refused
            // too.
            if (hasInline) return fail(a + " takes no value, not '" + Shown(value) + "'");
            *flag = true;
        } else if (a == "--data-dir") {
            if (!path("DIR")) return failPath("--data-dir needs a folder");
            o->dataDir = value;
        } else if (a == "--seed") {
            if (!next("N")) return fail("--seed needs a number");
            errno = 0;
            char* end = nullptr;
            unsigned long long v = std::strtoull(value.c_str(), &end, 10);
            // strtoull turns -1 into the largest number without an error, so the digit check
            // decides, whatever v holds by then. ParseLong is not used because a seed may fill all
            // 64 bits.
            if (!AllDigits(value.c_str()) || errno || *end)
                return fail("--seed needs a number, not '" + Shown(value) + "'");
            o->seed = v;
            // Lets later code tell --seed 0 from no seed given.
            o->seedSet = true;
        } else if (a == "--window") {
            if (!next("WxH") || !ParseSize(value, &o->width, &o->height))
                return fail("--window needs a size like 540x960, not '" + Shown(value) + "'");
        } else if (a == "--ads") {
            if (!next("MODE") || (value != "instant" && value != "simulated" && value != "unavailable"))
                return fail("--ads must be instant, simulated or unavailable");
            o->ads = value;
            o->adsSet = true;
        } else if (a == "--store") {
            if (!next("MODE") || (value != "succeed" && value != "cancel" && value != "fail"))
                return fail("--store must be succeed, cancel or fail");
            o->store = value;
        } else if (a == "--renderer") {
            if (!next("MODE") || (value != "surface" && value != "gpu"))
                return fail("--renderer must be surface or gpu");
            o->renderer = value;
        } else if (a == "--frames") {
            // Zero is a valid count here and for --autoplay.
            if (!next("N") || !ParseLong(value.c_str(), 0, 100000000, &n)) return fail("--frames needs a count");
            o->frames = n;
        } else if (a == "--screenshot") {
            if (!path("FILE")) return failPath("--screenshot needs a file name");
            o->screenshot = value;
        } else if (a == "--autoplay") {
            if (!next("N") || !ParseLong(value.c_str(), 0, 1000000, &n))
                return fail("--autoplay needs a number of moves");
            o->autoplay = n;
        } else if (a == "--replay") {
            if (!path("FILE")) return failPath("--replay needs a file name");
            o->replay = value;
        } else if (a == "--daily") {
            if (!next("YYYY-MM-DD") || !ValidDay(value))
                return fail("--daily needs a day like 2027-01-02, not '" + Shown(value) + "'");
            o->daily = value;
        } else if (a == "--record") {
            if (!path("FILE")) return failPath("--record needs a file name");
            o->record = value;
        } else {
            // Shows the argument as it was typed, since a has lost any part from the equals sign
            // on.
            return fail("unknown option '" + Shown(argv[i]) + "'");
        }
    }
    return ParseStatus::Ok;
}

}  // namespace ambrel::app
