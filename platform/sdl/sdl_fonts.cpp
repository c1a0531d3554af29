/*
 * Finds a regular and a bold font file and serves them as SDL_ttf faces at the pixel size asked
 * for. FindFonts tests candidates by opening them, so SDL_ttf must be loaded and started
 * beforehand. Its result goes to OpenFontSets, which builds FontSets on background threads; each
 * set maps the files itself and keeps its own faces. What the sets share is the g_faces lock, held
 * while opening and closing but not while resizing or drawing.
 */
#include "platform/sdl/sdl_fonts.h"

#include "platform/sdl/sdl_libs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace plat::sdl {
namespace {

// SDL_ttf shares one FreeType library among all fonts: faces may be used on different
// threads, one thread each, but opening and closing them must be serialised.
std::mutex g_faces;

TTF_Font* LockedOpen(const char* path, int px) {
    std::lock_guard lock(g_faces);
    return libs::ttf().OpenFont(path, px);
}

TTF_Font* LockedOpen(SDL_RWops* rw, int px) {
    std::lock_guard lock(g_faces);
    return libs::ttf().OpenFontRW(rw, 1, px);
}

void LockedClose(TTF_Font* f) {
    std::lock_guard lock(g_faces);
    libs::ttf().CloseFont(f);
}

// Trial open, closed again at once. LockedOpen and LockedClose each take g_faces, which is not
// recursive, so this must not be called with the lock held.
bool Opens(const std::string& path) {
    TTF_Font* f = LockedOpen(path.c_str(), 16);
    if (!f) return false;
    LockedClose(f);
    return true;
}

// Best match for a pattern, with whether the face is really bold.
bool Match(FcConfig* config, const char* pattern, std::string* file, int* weight) {
    FcPattern* pat = libs::fc().NameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return false;
    libs::fc().PatternAddBool(pat, FC_SCALABLE, FcTrue);
    libs::fc().ConfigSubstitute(config, pat, FcMatchPattern);
    libs::fc().DefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = libs::fc().FontMatch(config, pat, &result);
    libs::fc().PatternDestroy(pat);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool ok = libs::fc().PatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    // path points into match, so the string is copied out before match is destroyed. file may be
    // set even when the result is false, which is why FindFonts clears it.
    if (ok) {
        *file = reinterpret_cast<const char*>(path);
        if (libs::fc().PatternGetInteger(match, FC_WEIGHT, 0, weight) != FcResultMatch) *weight = FC_WEIGHT_REGULAR;
        ok = Opens(*file);
    }
    libs::fc().PatternDestroy(match);
    return ok;
}

std::string AnyFont(FcConfig* config) {
    FcPattern* pat = libs::fc().PatternCreate();
    libs::fc().PatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = libs::fc().ObjectSetCreate();
    libs::fc().ObjectSetAdd(os, FC_FILE);
    FcFontSet* set = libs::fc().FontList(config, pat, os);
    std::string found;
    for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
        FcChar8* path = nullptr;
        if (libs::fc().PatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path &&
            Opens(reinterpret_cast<const char*>(path)))
            found = reinterpret_cast<const char*>(path);
    }
    if (set) libs::fc().FontSetDestroy(set);
    libs::fc().ObjectSetDestroy(os);
    libs::fc().PatternDestroy(pat);
    return found;
}

}  // namespace

bool FindFonts(FontFiles* out, std::string* error) {
    // Where fonts-dejavu-core puts its files, which is fontconfig's answer on a Debian
    // system anyway: taking them straight skips reading the whole configuration, the
    // largest part of a window's start. A chosen configuration is always asked.
    if (!std::getenv("FONTCONFIG_FILE") && !std::getenv("FONTCONFIG_PATH")) {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        // Both files have to open; with only one of them present the search goes on to fontconfig.
        FontFiles known{dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", false};
        if (Opens(known.regular) && Opens(known.bold)) {
            *out = known;
            return true;
        }
    }
    std::string noFontconfig;
    if (!libs::LoadFontconfig(&noFontconfig)) {
        if (error) *error = "no usable font: install the Debian package fonts-dejavu-core (" + noFontconfig + ")";
        return false;
    }
    // A fresh configuration each time, so FONTCONFIG_FILE set by the caller is honoured.
    FcConfig* config = libs::fc().InitLoadConfigAndFonts();
    FontFiles files;
    int boldWeight = FC_WEIGHT_REGULAR, regularWeight = FC_WEIGHT_REGULAR;
    if (config) {
        // fontconfig answers with its nearest font even when the family is absent, so the
        // sans-serif query runs only if the first one yields no file that opens.
        if (!Match(config, "DejaVu Sans:bold", &files.bold, &boldWeight) &&
            !Match(config, "sans-serif:bold", &files.bold, &boldWeight))
            files.bold.clear();
        if (!Match(config, "DejaVu Sans", &files.regular, &regularWeight) &&
            !Match(config, "sans-serif", &files.regular, &regularWeight))
            files.regular.clear();
        if (files.regular.empty() && files.bold.empty()) files.regular = AnyFont(config);
        libs::fc().ConfigDestroy(config);
    }
    if (files.regular.empty() && files.bold.empty()) {
        if (error) *error = "no usable font: install the Debian package fonts-dejavu-core";
        return false;
    }
    if (files.regular.empty()) files.regular = files.bold;
    // A bold query may come back with a lighter face: weight 80 (regular) is below 200 (bold), so
    // that file is dropped and the regular one is emboldened. If only a true bold was found, it
    // already serves as the regular too and needs no synthesis.
    if (files.bold.empty() || boldWeight < FC_WEIGHT_BOLD) {
        files.bold = files.regular;
        files.boldIsSynthetic = true;
    }
    *out = files;
    return true;
}

namespace {

// Returns null on failure or for an empty file, since mmap rejects a zero length, and then leaves
// size alone. The mapping outlives the closed descriptor.
const void* MapFile(const std::string& path, size_t* size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* p = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return nullptr;
    *size = static_cast<size_t>(st.st_size);
    return p;
}

}  // namespace

// A failed mapping is not an error here: data stays null and Open goes by path. When both weights
// name one file, as with synthetic bold, they share one mapping.
FontSet::FontSet(FontFiles files) : files_(std::move(files)) {
    mapped_[0].data = MapFile(files_.regular, &mapped_[0].size);
    if (files_.bold == files_.regular) {
        mapped_[1] = mapped_[0];
    } else {
        mapped_[1].data = MapFile(files_.bold, &mapped_[1].size);
    }
}

TTF_Font* FontSet::Open(bool bold, int px) {
    const Mapped& m = mapped_[bold ? 1 : 0];
    // SDL_RWFromConstMem takes an int length and does not copy, so larger files go by path and the
    // mapping must outlive the face.
    if (m.data && m.size <= static_cast<size_t>(INT32_MAX))
        if (SDL_RWops* rw = SDL_RWFromConstMem(m.data, static_cast<int>(m.size))) return LockedOpen(rw, px);
    return LockedOpen((bold ? files_.bold : files_.regular).c_str(), px);
}

// Faces opened from memory still read the mapped bytes, so they are closed before munmap. The
// pointer comparison keeps a shared mapping from being unmapped twice.
FontSet::~FontSet() {
    for (auto& use : faces_)
        for (TTF_Font* f : use)
            if (f) LockedClose(f);
    if (mapped_[0].data) ::munmap(const_cast<void*>(mapped_[0].data), mapped_[0].size);
    if (mapped_[1].data && mapped_[1].data != mapped_[0].data)
        ::munmap(const_cast<void*>(mapped_[1].data), mapped_[1].size);
}

// Goes through Sized, so a face already open keeps its size. One opened here at 16 is merely
// resized when Get later asks for, say, 24.
void FontSet::OpenAll() {
    for (int use = 0; use < 2; ++use)
        for (bool bold : {false, true}) {
            // A face's first glyph also measures the whole face for the hinter, which costs
            // more than the glyph: one here takes that off the first real text.
            if (TTF_Font* f = Sized(use, px_[use][bold] > 0 ? px_[use][bold] : 16, bold))
                if (SDL_Surface* s = libs::ttf().RenderUTF8_Blended(f, "0", SDL_Color{0, 0, 0, 255})) SDL_FreeSurface(s);
        }
}

// face and at are references into the tables, so assigning them updates the cache. The returned
// font stays owned by the set.
TTF_Font* FontSet::Sized(int use, int px, bool bold) {
    TTF_Font*& face = faces_[use][bold];
    int& at = px_[use][bold];
    if (!face) {
        if (failed_[use][bold]) return nullptr;  // tried once: a missing file stays missing
        face = Open(bold, px);
        if (!face) {
            failed_[use][bold] = true;
            if (std::exchange(reported_, true)) return nullptr;
            std::fprintf(stderr, "ambrel: cannot open font %s: %s\n", (bold ? files_.bold : files_.regular).c_str(),
                         TTF_GetError());
            return nullptr;
        }
        if (bold && files_.boldIsSynthetic) libs::ttf().SetFontStyle(face, TTF_STYLE_BOLD);
        // Light hinting keeps glyph shapes stable while sizes animate.
        libs::ttf().SetFontHinting(face, TTF_HINTING_LIGHT);
        at = px;
    } else if (at != px) {
        if (libs::ttf().SetFontSize(face, px) != 0) return nullptr;
        at = px;
    }
    return face;
}

// files is captured by value because the task may outlast the caller's object. A future from
// std::async waits in its destructor, so dropping it early blocks until the set is built.
std::future<std::unique_ptr<FontSet>> OpenFontSet(const FontFiles& files) {
    return std::async(std::launch::async, [files] {
        auto set = std::make_unique<FontSet>(files);
        set->OpenAll();
        return set;
    });
}

OpeningFonts OpenFontSets(const FontFiles& files, int helpers) {
    OpeningFonts o;
    o.drawing = OpenFontSet(files);
    // Each set gets its own task: helpers = 2 starts three in all, and zero leaves the vector
    // empty.
    for (int i = 0; i < helpers; ++i) o.helpers.push_back(OpenFontSet(files));
    return o;
}

}  // namespace plat::sdl
