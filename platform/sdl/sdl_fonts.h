// Font files from fontconfig and SDL_ttf fonts opened once per rasterised size.
#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace plat::sdl {

struct FontFiles {
    std::string regular, bold;
    bool boldIsSynthetic = false;  // no bold face found: the regular one is emboldened
};

// "DejaVu Sans" (regular and bold), else any sans, else any scalable font that SDL_ttf
// opens. False with a one-line message when there is none.
bool FindFonts(FontFiles* out, std::string* error);

class FontSet {
public:
    explicit FontSet(FontFiles files) : files_(std::move(files)) {}
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();
    // nullptr when the file cannot be opened at that size (reported once).
    TTF_Font* Get(int px, bool bold);
    // One font per weight resized on demand, for text drawn at its exact size: a size
    // used once costs no file open.
    TTF_Font* GetExact(int px, bool bold);

private:
    FontFiles files_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
    TTF_Font* exact_[2] = {nullptr, nullptr};
    int exactPx_[2] = {0, 0};
    bool reported_ = false;
};

}  // namespace plat::sdl
