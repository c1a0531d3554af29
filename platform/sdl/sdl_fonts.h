// Font files from fontconfig and SDL_ttf fonts opened once per rasterised size.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace plat::sdl {

struct FontFiles {
    std::string regular, bold;
    bool boldIsSynthetic = false;  // no bold face found: the regular one is emboldened
    std::string display;           // the rounded display face; empty: the bold one stands in
};

// The faces a text can be drawn in.
enum FontFace : int { kRegularFace = 0, kBoldFace = 1, kDisplayFace = 2, kFaceCount = 3 };
inline int FaceOf(bool bold, bool display) { return display ? kDisplayFace : bold ? kBoldFace : kRegularFace; }

// "DejaVu Sans" (regular and bold), else any sans, else any scalable font that SDL_ttf
// opens. False with a one-line message when there is none. The display face is
// "Comfortaa" Bold; without it a line on stderr says so once, and the bold face stands in.
bool FindFonts(FontFiles* out, std::string* error);

// Fonts of one thread: any number of sets may be used at once, each on one thread.
// Each weight has one face per use, resized on demand: opening a face parses its whole
// file (a quarter of a millisecond), resizing it costs microseconds and draws the same
// pixels as a face opened at that size.
class FontSet {
public:
    explicit FontSet(FontFiles files);
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();
    // nullptr when the file cannot be opened (reported once). The font keeps its size
    // until the next Get for the same weight.
    TTF_Font* Get(int px, int face) { return Sized(0, px, face); }
    // A second face per weight, for text drawn at its exact size: a command can ask for
    // its quantised size and its exact one in turn without either resizing the other.
    TTF_Font* GetExact(int px, int face) { return Sized(1, px, face); }
    // Opens every face now, so the first text drawn does not wait for it.
    void OpenAll();

private:
    TTF_Font* Sized(int use, int px, int face);
    // Opens one face and draws a glyph with it, into a surface freed at once.
    void WarmUpFace(int use, int face);
    // Opens the face's file at a size: from its mapped bytes when it could be mapped
    // (no file reads per face), else from the file.
    TTF_Font* Open(int face, int px);
    const std::string& Path(int face) const;
    bool Emboldened(int face) const;  // drawn from the regular file, made bold

    FontFiles files_;
    // The font files mapped read-only, shared with the page cache.
    struct Mapped {
        const void* data = nullptr;
        size_t size = 0;
    } mapped_[kFaceCount];
    TTF_Font* faces_[2][kFaceCount] = {};  // [use][face]
    int px_[2][kFaceCount] = {};
    bool failed_[2][kFaceCount] = {};
    bool reported_ = false;
};

// A set with every face opened, made on a thread of its own: the thread that will draw
// with it takes it when it first draws text, however early the files were known.
std::future<std::unique_ptr<FontSet>> OpenFontSet(const FontFiles& files);

// Sets being opened ahead of the renderer that will use them: one for its drawing thread,
// and one for each image helper that is to start with the renderer.
struct OpeningFonts {
    std::future<std::unique_ptr<FontSet>> drawing;
    std::vector<std::future<std::unique_ptr<FontSet>>> helpers;
};
OpeningFonts OpenFontSets(const FontFiles& files, int helpers);

}  // namespace plat::sdl
