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

// Where fonts-comfortaa puts its bold face.
constexpr const char* kDisplayFile = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// The display face through fontconfig, only when the match is that family (fontconfig
// answers any pattern with its nearest font).
std::string DisplayFromConfig(FcConfig* config) {
    std::string file;
    int weight = 0;
    if (!Match(config, "Comfortaa:bold", &file, &weight)) return "";
    FcPattern* pat = libs::fc().NameParse(reinterpret_cast<const FcChar8*>("Comfortaa:bold"));
    if (!pat) return "";
    libs::fc().ConfigSubstitute(config, pat, FcMatchPattern);
    libs::fc().DefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = libs::fc().FontMatch(config, pat, &result);
    libs::fc().PatternDestroy(pat);
    FcChar8* family = nullptr;
    bool same = match && libs::fc().PatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
                std::string(reinterpret_cast<const char*>(family)).rfind("Comfortaa", 0) == 0;
    if (match) libs::fc().PatternDestroy(match);
    return same ? file : "";
}

// Said once a process: the game plays on with the bold face in its place.
void SayNoDisplayFace() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(stderr,
                     "ambrel: no display font: install the Debian package fonts-comfortaa (titles and "
                     "scores use the bold text font meanwhile)\n");
    });
}

bool FindFonts(FontFiles* out, std::string* error) {
    // Where fonts-dejavu-core puts its files, which is fontconfig's answer on a Debian
    // system anyway: taking them straight skips reading the whole configuration, the
    // largest part of a window's start. A chosen configuration is always asked.
    if (!std::getenv("FONTCONFIG_FILE") && !std::getenv("FONTCONFIG_PATH")) {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        FontFiles known{dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", false, ""};
        if (Opens(known.regular) && Opens(known.bold)) {
            if (Opens(kDisplayFile))
                known.display = kDisplayFile;
            else
                SayNoDisplayFace();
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
        if (!Match(config, "DejaVu Sans:bold", &files.bold, &boldWeight) &&
            !Match(config, "sans-serif:bold", &files.bold, &boldWeight))
            files.bold.clear();
        if (!Match(config, "DejaVu Sans", &files.regular, &regularWeight) &&
            !Match(config, "sans-serif", &files.regular, &regularWeight))
            files.regular.clear();
        if (files.regular.empty() && files.bold.empty()) files.regular = AnyFont(config);
        files.display = DisplayFromConfig(config);
        libs::fc().ConfigDestroy(config);
    }
    if (files.regular.empty() && files.bold.empty()) {
        if (error) *error = "no usable font: install the Debian package fonts-dejavu-core";
        return false;
    }
    if (files.regular.empty()) files.regular = files.bold;
    if (files.bold.empty() || boldWeight < FC_WEIGHT_BOLD) {
        files.bold = files.regular;
        files.boldIsSynthetic = true;
    }
    if (files.display.empty()) SayNoDisplayFace();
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

// One mapping of each file for every set: the pages a face reads count once in the
// process's resident memory, not once per thread that draws text.
struct SharedMap {
    std::string path;
    const void* data = nullptr;
    size_t size = 0;
    int users = 0;
};
std::mutex sharedMapsMutex;
std::vector<SharedMap>& SharedMaps() {
    static std::vector<SharedMap> maps;
    return maps;
}

const void* MapShared(const std::string& path, size_t* size) {
    std::lock_guard<std::mutex> lock(sharedMapsMutex);
    for (SharedMap& m : SharedMaps())
        if (m.path == path) {
            ++m.users;
            *size = m.size;
            return m.data;
        }
    SharedMap m;
    m.path = path;
    m.data = MapFile(path, &m.size);
    if (!m.data) return nullptr;
    m.users = 1;
    *size = m.size;
    SharedMaps().push_back(m);
    return m.data;
}

void UnmapShared(const void* data) {
    std::lock_guard<std::mutex> lock(sharedMapsMutex);
    auto& maps = SharedMaps();
    for (auto it = maps.begin(); it != maps.end(); ++it)
        if (it->data == data) {
            if (--it->users == 0) {
                ::munmap(const_cast<void*>(it->data), it->size);
                maps.erase(it);
            }
            return;
        }
}

}  // namespace

FontSet::FontSet(FontFiles files) : files_(std::move(files)) {
    // A file two faces share is mapped once.
    for (int f = 0; f < kFaceCount; ++f) {
        for (int earlier = 0; earlier < f && !mapped_[f].data; ++earlier)
            if (Path(earlier) == Path(f)) mapped_[f] = mapped_[earlier];
        if (!mapped_[f].data) mapped_[f].data = MapShared(Path(f), &mapped_[f].size);
    }
}

const std::string& FontSet::Path(int face) const {
    if (face == kDisplayFace && !files_.display.empty()) return files_.display;
    return face == kRegularFace ? files_.regular : files_.bold;
}

bool FontSet::Emboldened(int face) const {
    return face != kRegularFace && files_.boldIsSynthetic && Path(face) == files_.bold;
}

TTF_Font* FontSet::Open(int face, int px) {
    const Mapped& m = mapped_[face];
    if (m.data && m.size <= static_cast<size_t>(INT32_MAX))
        if (SDL_RWops* rw = SDL_RWFromConstMem(m.data, static_cast<int>(m.size))) return LockedOpen(rw, px);
    return LockedOpen(Path(face).c_str(), px);
}

FontSet::~FontSet() {
    for (auto& use : faces_)
        for (TTF_Font* f : use)
            if (f) LockedClose(f);
    for (int f = 0; f < kFaceCount; ++f) {
        bool shared = false;
        for (int earlier = 0; earlier < f; ++earlier) shared = shared || mapped_[earlier].data == mapped_[f].data;
        if (mapped_[f].data && !shared) UnmapShared(mapped_[f].data);
    }
}

void FontSet::OpenAll() {
    for (int use = 0; use < 2; ++use)
        for (int f = 0; f < kFaceCount; ++f) WarmUpFace(use, f);
}

void FontSet::WarmUpFace(int use, int face) {
    // A face's first glyph also measures the whole face for the hinter, which costs more
    // than the glyph: one here takes that off the first real text.
    if (TTF_Font* font = Sized(use, px_[use][face] > 0 ? px_[use][face] : 16, face))
        if (SDL_Surface* s = libs::ttf().RenderUTF8_Blended(font, "0", SDL_Color{0, 0, 0, 255})) SDL_FreeSurface(s);
}

TTF_Font* FontSet::Sized(int use, int px, int f) {
    f = std::clamp(f, 0, kFaceCount - 1);
    TTF_Font*& face = faces_[use][f];
    int& at = px_[use][f];
    if (!face) {
        if (failed_[use][f]) return nullptr;  // tried once: a missing file stays missing
        face = Open(f, px);
        if (!face) {
            failed_[use][f] = true;
            if (std::exchange(reported_, true)) return nullptr;
            std::fprintf(stderr, "ambrel: cannot open font %s: %s\n", Path(f).c_str(), TTF_GetError());
            return nullptr;
        }
        if (Emboldened(f)) libs::ttf().SetFontStyle(face, TTF_STYLE_BOLD);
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
