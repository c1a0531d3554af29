// The command line.
#pragma once

#include <cstdint>
#include <string>

namespace ambrel::app {

struct Options {
    std::string dataDir;  // empty: the XDG data folder
    uint64_t seed = 0;
    bool seedSet = false;
    int width = 0, height = 0;  // 0: fit the screen
    bool fullscreen = false;
    bool offline = false;
    std::string ads = "simulated";  // instant | simulated | unavailable
    bool adsSet = false;            // --ads was given (the bot's default is instant)
    std::string store;              // succeed | cancel | fail; empty: the sheet waits for the player
    bool headless = false;
    long frames = -1;  // headless: frames to run (-1: until autoplay ends, else 1)
    std::string screenshot;
    long autoplay = -1;  // moves for the bot; -1: off
    std::string record;  // move record file (JSON lines)
    std::string replay;  // a move record to play back and check
    std::string daily;   // yyyy-MM-dd: play that day's daily challenge
    bool mute = false;
    std::string renderer;  // surface | gpu; empty: the platform decides
    bool help = false;
    bool version = false;
};

enum class ParseStatus { Ok, Error };

// Parses argv into opts. On an error, *error holds one line naming the problem.
ParseStatus ParseOptions(int argc, const char* const* argv, Options* opts, std::string* error);
const char* Usage();
// A real calendar day written yyyy-MM-dd (years 1970 to 9999).
bool ValidDay(const std::string& date);
// $XDG_DATA_HOME/ambrel, else ~/.local/share/ambrel (HOME from the environment).
std::string DefaultDataDir();

}  // namespace ambrel::app
