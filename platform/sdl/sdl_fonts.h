// Font files from fontconfig and SDL_ttf fonts opened once per rasterised size.
#pragma once

#include <list>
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
    explicit FontSet(FontFiles files);
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();
    // nullptr when the file cannot be opened at that size (reported once). The font stays
    // valid until the next call: only the most recently used sizes stay open.
    TTF_Font* Get(int px, bool bold);
    size_t OpenFonts() const { return open_.size(); }
    // One font per weight resized on demand, for text drawn at its exact size: a size
    // used once costs no file open.
    TTF_Font* GetExact(int px, bool bold);

private:
    // Opens the weight's file at a size: from its mapped bytes when it could be mapped
    // (no file reads per size), else from the file.
    TTF_Font* Open(bool bold, int px);

    FontFiles files_;
    // The font files mapped read-only: every size opens from memory shared with the page
    // cache instead of seeking and reading the file again.
    struct Mapped {
        const void* data = nullptr;
        size_t size = 0;
    } mapped_[2];
    // Each open size holds a FreeType face and a cache of its glyph bitmaps (tens of KB a
    // glyph at large sizes): a grow animation passing through every size must not keep
    // them all for the rest of the session.
    static constexpr size_t kMaxOpen = 10;
    using Key = std::pair<int, bool>;
    std::list<std::pair<Key, TTF_Font*>> order_;  // most recently used first
    std::map<Key, std::list<std::pair<Key, TTF_Font*>>::iterator> open_;
    TTF_Font* exact_[2] = {nullptr, nullptr};
    int exactPx_[2] = {0, 0};
    bool reported_ = false;
};

}  // namespace plat::sdl
