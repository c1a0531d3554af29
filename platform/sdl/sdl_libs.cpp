/*
 * Opens three shared libraries with dlopen and fills a table of function pointers for each, which
 * the accessors at the end hand out. Each Load function runs its Binder once under call_once and
 * keeps the outcome in function-local statics, so a failure is final for the process. A Load must
 * have succeeded before its table is used, since the pointers start out null and the accessors do
 * not check.
 */
#include "platform/sdl/sdl_libs.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace plat::sdl::libs {
namespace {

Ttf g_ttf{};
Img g_img{};
std::atomic<bool> g_imagesOpened{false};
Fc g_fc{};

// Fills each pointer from the library; false with the first name it lacks.
class Binder {
public:
    explicit Binder(const char* soname) : soname_(soname), handle_(dlopen(soname, RTLD_LAZY | RTLD_LOCAL)) {
        if (!handle_) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* why = dlerror();
            error_ = std::string("cannot load ") + soname + (why ? std::string(" (") + why + ")" : std::string());
        }
    }
    // A missing symbol leaves its pointer null and binding goes on with the rest; without a handle
    // nothing is written.
    template <typename Fn>
    void Bind(Fn* fn, const char* name) {
        if (!handle_) return;
        *fn = reinterpret_cast<Fn>(dlsym(handle_, name));
        if (!*fn && error_.empty()) error_ = std::string(soname_) + " has no " + name;
    }
    bool Done(std::string* error) const {
        if (!error_.empty() && error) *error = error_;
        return error_.empty();
    }

private:
    const char* soname_;
    void* handle_;  // stays open: the functions live as long as the process
    std::string error_;
};

// AMBREL_BIND(t, g_ttf, TTF_, Init) becomes t.Bind(&g_ttf.Init, "TTF_" "Init"), so a field must be
// named exactly as its function is after the prefix.
#define AMBREL_BIND(binder, table, prefix, name) binder.Bind(&table.name, #prefix #name)

}  // namespace

bool LoadText(std::string* error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    // Concurrent callers wait here until the first has finished, after which ok and why are only
    // read and need no lock.
    std::call_once(once, [] {
        Binder t("libSDL2_ttf-2.0.so.0");
        AMBREL_BIND(t, g_ttf, TTF_, Init);
        AMBREL_BIND(t, g_ttf, TTF_, Quit);
        AMBREL_BIND(t, g_ttf, TTF_, OpenFont);
        AMBREL_BIND(t, g_ttf, TTF_, OpenFontRW);
        AMBREL_BIND(t, g_ttf, TTF_, CloseFont);
        AMBREL_BIND(t, g_ttf, TTF_, SetFontSize);
        AMBREL_BIND(t, g_ttf, TTF_, SetFontStyle);
        AMBREL_BIND(t, g_ttf, TTF_, SetFontHinting);
        AMBREL_BIND(t, g_ttf, TTF_, FontHeight);
        AMBREL_BIND(t, g_ttf, TTF_, FontLineSkip);
        AMBREL_BIND(t, g_ttf, TTF_, RenderUTF8_Blended);
        ok = t.Done(&why);
        if (!ok) why += "; install the SDL2 packages (bash tools/deps.sh)";
    });
    if (!ok && error) *error = why;
    return ok;
}

bool LoadImages(std::string* error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] {
        Binder i("libSDL2_image-2.0.so.0");
        AMBREL_BIND(i, g_img, IMG_, Init);
        AMBREL_BIND(i, g_img, IMG_, Quit);
        AMBREL_BIND(i, g_img, IMG_, SavePNG_RW);
        ok = i.Done(&why);
        if (!ok) why += "; install the SDL2 packages (bash tools/deps.sh)";
        // Init is called through the table, hence only once every symbol was found; g_imagesOpened
        // is raised after it.
        if (ok) g_img.Init(IMG_INIT_PNG);
        g_imagesOpened = ok;
    });
    if (!ok && error) *error = why;
    return ok;
}

// Reads the atomic flag rather than calling LoadImages, which would open the library just to stop
// it.
void QuitImages() {
    if (g_imagesOpened) g_img.Quit();
}

// No install hint is added to why, because FindFonts puts its own in front.
bool LoadFontconfig(std::string* error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] {
        Binder f("libfontconfig.so.1");
        AMBREL_BIND(f, g_fc, Fc, InitLoadConfigAndFonts);
        AMBREL_BIND(f, g_fc, Fc, ConfigDestroy);
        AMBREL_BIND(f, g_fc, Fc, NameParse);
        AMBREL_BIND(f, g_fc, Fc, PatternCreate);
        AMBREL_BIND(f, g_fc, Fc, PatternDestroy);
        AMBREL_BIND(f, g_fc, Fc, PatternAddBool);
        AMBREL_BIND(f, g_fc, Fc, PatternGetString);
        AMBREL_BIND(f, g_fc, Fc, PatternGetInteger);
        AMBREL_BIND(f, g_fc, Fc, ConfigSubstitute);
        AMBREL_BIND(f, g_fc, Fc, DefaultSubstitute);
        AMBREL_BIND(f, g_fc, Fc, FontMatch);
        AMBREL_BIND(f, g_fc, Fc, ObjectSetCreate);
        AMBREL_BIND(f, g_fc, Fc, ObjectSetAdd);
        AMBREL_BIND(f, g_fc, Fc, ObjectSetDestroy);
        AMBREL_BIND(f, g_fc, Fc, FontList);
        AMBREL_BIND(f, g_fc, Fc, FontSetDestroy);
        ok = f.Done(&why);
    });
    if (!ok && error) *error = why;
    return ok;
}

const Ttf& ttf() { return g_ttf; }
const Img& img() { return g_img; }
const Fc& fc() { return g_fc; }

}  // namespace plat::sdl::libs
