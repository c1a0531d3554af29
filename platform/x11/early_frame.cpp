/*
 * Prepares shared memory for the window's frame on a worker thread, over an X connection of its
 * own. Start launches the thread, Connected waits only until the size is planned, and Take joins
 * the thread and hands over the pixels if the size fits. Link holds the connection and the XCB
 * functions, looked up at run time. A step that fails leaves made_ empty, which Take reports as
 * false. Without AMBREL_EARLY_FRAME, Start returns null and the rest are stubs.
 */
#include "platform/x11/early_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#ifdef AMBREL_EARLY_FRAME
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#endif

namespace plat::x11 {

// Shared memory works only with a server on the same machine, so a name with a host is refused:
// ":0" and "unix:0" pass, "host:0" does not.
bool LocalDisplay(const char* name) { return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0); }

// Gives 540 by 960, or a smaller 9:16 size that takes nine tenths of the usable height. For 1040
// usable, the height is 936 and the width 8424 / 16 = 526, rounded down.
void DefaultWindowSize(int usableHeight, int* width, int* height) {
    constexpr int kW = 540, kH = 960;
    *width = kW;
    *height = kH;
    // No known height keeps the full size.
    if (usableHeight <= 0) return;
    int maxH = usableHeight * 9 / 10;
    // The height never goes below 320, so for 300 usable the result is 180 by 320, taller than the
    // space.
    if (*height > maxH) {
        *height = std::max(320, maxH);
        *width = *height * 9 / 16;
    }
}

#ifdef AMBREL_EARLY_FRAME

namespace {

// Whether SDL would open its window on X11: the platform asks for X11 by name unless a
// driver is named or Wayland is there.
bool SdlWouldUseX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment decides alone, whatever Wayland says; an empty value
    // counts as unset.
    if (driver && *driver) return std::strcmp(driver, "x11") == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(wayland && *wayland);
}

}  // namespace

// Each pointer takes its type from the XCB header through decltype, so a call is checked against
// the real signature although the function is found by name.
struct EarlyFrame::Link {
    void* xcb = nullptr;
    void* shm = nullptr;
    // A copy, because the string from getenv may change while the thread runs.
    std::string display;
    // Null until Make connects, which is how the destructor knows whether there is anything to
    // close.
    xcb_connection_t* c = nullptr;
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_setup) setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_screen_next) nextScreen = nullptr;
    decltype(&xcb_screen_allowed_depths_iterator) depths = nullptr;
    decltype(&xcb_depth_next) nextDepth = nullptr;
    decltype(&xcb_depth_visuals_iterator) visuals = nullptr;
    decltype(&xcb_visualtype_next) nextVisual = nullptr;
    decltype(&xcb_setup_pixmap_formats) formats = nullptr;
    decltype(&xcb_setup_pixmap_formats_length) formatCount = nullptr;
    decltype(&xcb_get_extension_data) extension = nullptr;
    decltype(&xcb_generate_id) newId = nullptr;
    decltype(&xcb_request_check) check = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyLength = nullptr;
    decltype(&xcb_create_pixmap) createPixmap = nullptr;
    decltype(&xcb_free_pixmap) freePixmap = nullptr;
    decltype(&xcb_create_gc) createGc = nullptr;
    decltype(&xcb_free_gc) freeGc = nullptr;
    decltype(&xcb_get_input_focus) inputFocus = nullptr;
    decltype(&xcb_get_input_focus_reply) inputFocusReply = nullptr;
    decltype(&xcb_shm_attach_checked) attach = nullptr;
    decltype(&xcb_shm_put_image) putImage = nullptr;
    xcb_extension_t* shmExtension = nullptr;

    // False when either library or any of its names is missing.
    bool Open() {
        xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        shm = xcb ? dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (!shm) return false;
        bool ok = true;
        auto bind = [&](void* lib, auto* fn, const char* name) {
            *fn = reinterpret_cast<std::remove_pointer_t<decltype(fn)>>(dlsym(lib, name));
            // One missing name is enough to make Open fail, so after a successful Open the
            // pointers are used without checks.
            ok = ok && *fn;
        };
        bind(xcb, &connect, "xcb_connect");
        bind(xcb, &hasError, "xcb_connection_has_error");
        bind(xcb, &disconnect, "xcb_disconnect");
        bind(xcb, &setup, "xcb_get_setup");
        bind(xcb, &roots, "xcb_setup_roots_iterator");
        bind(xcb, &nextScreen, "xcb_screen_next");
        bind(xcb, &depths, "xcb_screen_allowed_depths_iterator");
        bind(xcb, &nextDepth, "xcb_depth_next");
        bind(xcb, &visuals, "xcb_depth_visuals_iterator");
        bind(xcb, &nextVisual, "xcb_visualtype_next");
        bind(xcb, &formats, "xcb_setup_pixmap_formats");
        bind(xcb, &formatCount, "xcb_setup_pixmap_formats_length");
        bind(xcb, &extension, "xcb_get_extension_data");
        bind(xcb, &newId, "xcb_generate_id");
        bind(xcb, &check, "xcb_request_check");
        bind(xcb, &internAtom, "xcb_intern_atom");
        bind(xcb, &internAtomReply, "xcb_intern_atom_reply");
        bind(xcb, &getProperty, "xcb_get_property");
        bind(xcb, &getPropertyReply, "xcb_get_property_reply");
        bind(xcb, &propertyValue, "xcb_get_property_value");
        bind(xcb, &propertyLength, "xcb_get_property_value_length");
        bind(xcb, &createPixmap, "xcb_create_pixmap");
        bind(xcb, &freePixmap, "xcb_free_pixmap");
        bind(xcb, &createGc, "xcb_create_gc");
        bind(xcb, &freeGc, "xcb_free_gc");
        bind(xcb, &inputFocus, "xcb_get_input_focus");
        bind(xcb, &inputFocusReply, "xcb_get_input_focus_reply");
        bind(shm, &attach, "xcb_shm_attach_checked");
        bind(shm, &putImage, "xcb_shm_put_image");
        // This is a variable, not a function: its address is the key by which XCB looks up the
        // extension.
        shmExtension = static_cast<xcb_extension_t*>(dlsym(shm, "xcb_shm_id"));
        return ok && shmExtension;
    }

    // The screen's root visual is 32-bit XRGB words, as the window's frame is drawn.
    bool XrgbRoot(const xcb_screen_t* screen) const {
        if (screen->root_depth != 24 && screen->root_depth != 32) return false;
        for (xcb_depth_iterator_t d = depths(screen); d.rem; nextDepth(&d)) {
            if (d.data->depth != screen->root_depth) continue;
            for (xcb_visualtype_iterator_t v = visuals(d.data); v.rem; nextVisual(&v)) {
                const xcb_visualtype_t& t = *v.data;
                if (t.visual_id != screen->root_visual) continue;
                // Depth alone does not tell the order of the colours, so the masks are compared:
                // 0xff8000 must mean red 255, green 128, blue 0.
                return (t._class == XCB_VISUAL_CLASS_TRUE_COLOR || t._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                       t.red_mask == 0xff0000 && t.green_mask == 0xff00 && t.blue_mask == 0xff;
            }
        }
        return false;
    }

    // Depth counts only the bits that carry colour, and a server may pack depth 24 into three
    // bytes. With 32 bits a pixel and 32-bit padding, a row is exactly width * 4 bytes, which Make
    // relies on for the segment's size.
    bool FourBytesAPixel(const xcb_setup_t* s, uint8_t depth) const {
        const xcb_format_t* f = formats(s);
        for (int i = 0, n = formatCount(s); i < n; ++i)
            if (f[i].depth == depth) return f[i].bits_per_pixel == 32 && f[i].scanline_pad == 32;
        return false;
    }

    // The screen's height less what the desktop's panels take (_NET_WORKAREA), as SDL
    // reckons a display's usable bounds.
    int UsableHeight(const xcb_screen_t* screen) const {
        int h = screen->height_in_pixels;
        static const char kName[] = "_NET_WORKAREA";
        // The 1 asks only for an atom that already exists. If there is none the atom is 0, the
        // property request fails, and the full height is returned.
        xcb_intern_atom_reply_t* atom = internAtomReply(c, internAtom(c, 1, sizeof kName - 1, kName), nullptr);
        if (!atom) return h;
        xcb_get_property_reply_t* p =
            getPropertyReply(c, getProperty(c, 0, screen->root, atom->atom, XCB_ATOM_ANY, 0, 4), nullptr);
        std::free(atom);
        if (!p) return h;
        // The property starts with x, y, width and height, four 32-bit values or 16 bytes;
        // anything shorter is ignored.
        if (p->format == 32 && propertyLength(p) >= 16) {
            const auto* area = static_cast<const uint32_t*>(propertyValue(p));
            // Only the part on the screen counts: on a 1080 screen, y 30 and height 1010 give top
            // 30, bottom 1040 and 1010 usable.
            long top = std::max<long>(0, area[1]), bottom = std::min<long>(h, static_cast<long>(area[1]) + area[3]);
            h = static_cast<int>(std::max<long>(0, bottom - top));
        }
        std::free(p);
        return h;
    }
};

std::unique_ptr<EarlyFrame> EarlyFrame::Start(int width, int height) {
    const char* display = std::getenv("DISPLAY");
    // Zero for both sizes asks Make to choose them; zero for just one is refused.
    if (!LocalDisplay(display) || !SdlWouldUseX11() || width < 0 || height < 0 || (width == 0) != (height == 0))
        return nullptr;
    auto link = std::make_unique<Link>();
    link->display = display;
    if (!link->Open()) return nullptr;
    std::unique_ptr<EarlyFrame> frame(new EarlyFrame(std::move(link), width, height));
    // The raw pointer stays good: the object is on the heap, and its destructor joins the thread
    // before any member goes.
    frame->thread_ = std::thread([f = frame.get()] { f->Make(); });
    return frame;
}

EarlyFrame::EarlyFrame(std::unique_ptr<Link> link, int width, int height)
    : link_(std::move(link)), width_(width), height_(height) {}

EarlyFrame::~EarlyFrame() {
    // Joined first, because Make may still be using the connection or about to fill made_.
    if (thread_.joinable()) thread_.join();
    // Still set only when nobody took the pixels; Take clears it when it gives them away.
    if (made_.pixels) shmdt(made_.pixels);
    // The server lets go of the segment with the connection, once no other holds it.
    if (link_->c) link_->disconnect(link_->c);
}

void EarlyFrame::Make() {
    Link& l = *link_;
    // Told once the display has answered and the size is decided, or on the way out.
    bool told = false;
    // The size is written before the promise is set, so whoever waits on it sees the finished
    // values. A promise can be set only once, hence the flag.
    auto tell = [&](int w, int h) {
        if (told) return;
        told = true;
        plannedW_ = w, plannedH_ = h;
        connecting_.set_value();
    };
    // Its destructor runs on each return below, so Connected is not left waiting after a failure;
    // it then sees 0 by 0. After a real answer it does nothing.
    struct Untold {
        std::function<void()> tell;
        ~Untold() { tell(); }
    } untold{[&] { tell(0, 0); }};
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, so failure is asked for separately and the
    // destructor disconnects in both cases.
    l.c = l.connect(l.display.c_str(), &screenNumber);
    if (l.hasError(l.c)) return;
    const xcb_query_extension_reply_t* shm = l.extension(l.c, l.shmExtension);
    if (!shm || !shm->present) return;
    const xcb_setup_t* setup = l.setup(l.c);
    xcb_screen_iterator_t it = l.roots(setup);
    // The display name may choose a screen: ":0.1" gives number 1 and one step along the list.
    for (int i = 0; i < screenNumber && it.rem; ++i) l.nextScreen(&it);
    if (!it.rem) return;
    const xcb_screen_t* screen = it.data;
    if (!l.XrgbRoot(screen) || !l.FourBytesAPixel(setup, screen->root_depth)) return;
    int w = width_, h = height_;
    if (w == 0) DefaultWindowSize(l.UsableHeight(screen), &w, &h);
    // X requests carry sizes in 16 bits, and the casts below would turn 65536 into 0. Checked
    // before the size is told, so Connected reports the failure.
    if (w > 0xffff || h > 0xffff) return;
    // Told before the memory work, so the caller can go on meanwhile; a failure after this shows
    // only in Take.
    tell(w, h);

    // Widened before multiplying, so large sizes do not overflow int. 540 by 960 takes 2,073,600
    // bytes.
    const size_t bytes = static_cast<size_t>(w) * 4 * static_cast<size_t>(h);
    // Readable by this user alone: the server is let in by the attach below.
    int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) return;
    void* addr = shmat(shmid, nullptr, 0);
    // shmat reports failure as -1, not null. The segment must then be removed by hand, or it would
    // outlive the process.
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return;
    }
    xcb_shm_seg_t seg = l.newId(l.c);
    // The check waits for the server's answer, so when it returns the segment is either attached
    // there or refused, and marking it for removal is not too early.
    xcb_generic_error_t* refused = l.check(l.c, l.attach(l.c, seg, static_cast<uint32_t>(shmid), 0));
    // Marked for removal as soon as the server holds it: it goes with the last holder,
    // however this process ends. The server finds it by its number for other connections.
    shmctl(shmid, IPC_RMID, nullptr);
    if (refused) {
        std::free(refused);
        shmdt(addr);
        return;
    }
    // The server reads every page once, into a pixmap one pixel wide that nobody sees.
    // Columns 512 pixels (2 KB) apart meet every 4 KB page.
    xcb_pixmap_t column = l.newId(l.c);
    l.createPixmap(l.c, screen->root_depth, column, screen->root, 1, static_cast<uint16_t>(h));
    xcb_gcontext_t gc = l.newId(l.c);
    l.createGc(l.c, gc, column, 0, nullptr);
    // Each request copies one column over the full height; a width of 540 needs two, at x = 0 and
    // x = 512.
    for (int x = 0; x < w; x += 512)
        l.putImage(l.c, column, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<uint16_t>(x), 0, 1,
                   static_cast<uint16_t>(h), 0, 0, screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
    l.freeGc(l.c, gc);
    l.freePixmap(l.c, column);
    // Once the server answers a request after these, it has read the pages.
    xcb_get_input_focus_reply_t* done = l.inputFocusReply(l.c, l.inputFocus(l.c), nullptr);
    // No reply means the connection broke, so the pixels are dropped instead of being offered.
    if (!done) {
        shmdt(addr);
        return;
    }
    std::free(done);
    // Set last, so filled pixels mean that each step worked. No lock is needed, since Take and the
    // destructor join the thread before they look.
    made_ = {shmid, static_cast<uint32_t*>(addr), w, h, w};
}

// Blocks until Make has told a size or given up. True promises only a planned size: the memory may
// still fail, and Take has the final word.
bool EarlyFrame::Connected(int* width, int* height) {
    connected_.wait();
    *width = plannedW_;
    *height = plannedH_;
    return plannedW_ > 0;
}

bool EarlyFrame::Take(int width, int height, SharedPixels* out) {
    // This may wait for the server to finish reading the pages.
    if (thread_.joinable()) thread_.join();
    bool first = !asked_;
    asked_ = true;
    if (!made_.pixels) return false;
    // The pixels suit only the exact size they were made for. Whether they are given or dropped,
    // made_ ends up empty, so a later call returns false.
    if (!first || made_.width != width || made_.height != height) {
        shmdt(made_.pixels);
        made_ = {};
        return false;
    }
    *out = made_;
    // The caller owns the mapping now; clearing this keeps the destructor from detaching memory
    // that is in use.
    made_ = {};
    return true;
}

#else  // no XCB headers at build time: the window's frame is made after the window

// Empty, but it must be a complete type for the unique_ptr to destroy it.
struct EarlyFrame::Link {};
// The same answer as for a remote display, so callers need no separate case for this build.
std::unique_ptr<EarlyFrame> EarlyFrame::Start(int, int) { return nullptr; }
EarlyFrame::EarlyFrame(std::unique_ptr<Link> link, int width, int height)
    : link_(std::move(link)), width_(width), height_(height) {}
EarlyFrame::~EarlyFrame() = default;
void EarlyFrame::Make() {}
bool EarlyFrame::Connected(int*, int*) { return false; }
bool EarlyFrame::Take(int, int, SharedPixels*) { return false; }

#endif

}  // namespace plat::x11
