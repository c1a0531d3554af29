#include "platform/sdl/x11_frame.h"

#ifdef AMBREL_X11_FRAME
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#endif

namespace plat::sdl {

#ifdef AMBREL_X11_FRAME

namespace {

bool g_xFailed = false;

int NoteXError(Display*, XErrorEvent*) {
    g_xFailed = true;
    return 0;
}

// Runs requests that the server may refuse and waits for its answer: true when it took
// them. Only the frame thread talks to the display, as with SDL's own calls.
template <class Requests>
bool Accepted(Display* d, Requests requests) {
    XSync(d, False);
    g_xFailed = false;
    XErrorHandler before = XSetErrorHandler(NoteXError);
    requests();
    XSync(d, False);
    XSetErrorHandler(before);
    return !g_xFailed;
}

}  // namespace

struct X11Frame::X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    bool attached = false;
};

X11Frame::X11Frame(std::unique_ptr<X> x) : x_(std::move(x)) {}

std::unique_ptr<X11Frame> X11Frame::Make(SDL_Window* window, EarlySource early) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<X>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    if (!x->display || !plat::x11::LocalDisplay(DisplayString(x->display)) || !XShmQueryExtension(x->display))
        return nullptr;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x->display, x->window, &a) || !a.visual) return nullptr;
    // Pixels go out as XRGB words, as SDL's own window surface sends them: the masks must
    // say so (Xvfb's default visual is a direct colour one, with an identity map).
    const Visual* v = a.visual;
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xff0000 || v->green_mask != 0xff00 ||
        v->blue_mask != 0xff || (a.depth != 24 && a.depth != 32))
        return nullptr;
    x->visual = a.visual;
    x->depth = a.depth;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    if (!x->gc) return nullptr;
    std::unique_ptr<X11Frame> frame(new X11Frame(std::move(x)));
    frame->early_ = std::move(early);
    return frame;
}

X11Frame::~X11Frame() {
    Release();
    XFreeGC(x_->display, x_->gc);
}

void X11Frame::Release() {
    X& x = *x_;
    reading_ = false;  // the sync below waits for that too
    if (x.attached) {
        XShmDetach(x.display, &x.shm);
        XSync(x.display, False);  // the server lets go before the memory does
        x.attached = false;
    }
    if (x.image) {
        x.image->data = nullptr;  // not Xlib's to free
        XDestroyImage(x.image);
        x.image = nullptr;
    }
    if (x.shm.shmaddr && x.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(x.shm.shmaddr);
    x.shm = {};
    pixels_ = nullptr;
    stride_ = w_ = h_ = 0;
}

bool X11Frame::Acquire(int w, int h) {
    fresh_ = false;
    if (reading_) {
        // The server reads the last frame while the next is built; it must be done before
        // that one is drawn into the same memory.
        XSync(x_->display, False);
        reading_ = false;
    }
    if (pixels_ && w == w_ && h == h_) return true;
    Release();
    if (w <= 0 || h <= 0) return false;
    X& x = *x_;
    x.image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr, &x.shm,
                              static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!x.image || x.image->bits_per_pixel != 32 || x.image->bytes_per_line % 4 != 0 ||
        x.image->byte_order != LSBFirst) {
        Release();
        return false;
    }
    plat::x11::SharedPixels early;
    EarlySource ask = std::move(early_);
    early_ = nullptr;
    const bool serverRead = ask && ask(w, h, &early) && early.stride * 4 == x.image->bytes_per_line;
    if (serverRead) {
        // Already marked for removal; the server finds it by its number.
        x.shm.shmid = early.shmid;
        x.shm.shmaddr = reinterpret_cast<char*>(early.pixels);
    } else {
        if (early.pixels) shmdt(early.pixels);
        const size_t bytes = static_cast<size_t>(x.image->bytes_per_line) * static_cast<size_t>(h);
        // Readable by this user alone: the server is let in by the attach below.
        x.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (x.shm.shmid < 0) {
            Release();
            return false;
        }
        x.shm.shmaddr = static_cast<char*>(shmat(x.shm.shmid, nullptr, 0));
    }
    x.shm.readOnly = False;
    bool ok =
        x.shm.shmaddr != reinterpret_cast<char*>(-1) && Accepted(x.display, [&] { XShmAttach(x.display, &x.shm); });
    x.attached = ok;
    // Removed as soon as both sides hold it: it goes with them, however this process ends.
    if (!serverRead) shmctl(x.shm.shmid, IPC_RMID, nullptr);
    if (!ok) {
        Release();
        return false;
    }
    x.image->data = x.shm.shmaddr;
    pixels_ = reinterpret_cast<uint32_t*>(x.shm.shmaddr);
    stride_ = x.image->bytes_per_line / 4;
    w_ = w;
    h_ = h;
    fresh_ = true;
    if (serverRead) return true;

    // The server reads every page once now, into a pixmap one pixel wide that nobody sees,
    // so the first present finds them mapped on its side. Not waited for: it runs in the
    // server while the frame is built. Columns 512 pixels (2 KB) apart meet every 4 KB page.
    Pixmap column = XCreatePixmap(x.display, x.window, 1, static_cast<unsigned>(h), static_cast<unsigned>(x.depth));
    for (int cx = 0; cx < w; cx += 512)
        XShmPutImage(x.display, column, x.gc, x.image, cx, 0, 0, 0, 1, static_cast<unsigned>(h), False);
    XFreePixmap(x.display, column);
    XFlush(x.display);
    return true;
}

bool X11Frame::Present(const SDL_Rect* rects, int n) {
    if (!pixels_) return false;
    X& x = *x_;
    if (n == 0) {
        XShmPutImage(x.display, x.window, x.gc, x.image, 0, 0, 0, 0, static_cast<unsigned>(w_),
                     static_cast<unsigned>(h_), False);
    } else {
        for (int i = 0; i < n; ++i) {
            SDL_Rect r = rects[i];
            SDL_Rect all{0, 0, w_, h_};
            if (!SDL_IntersectRect(&r, &all, &r)) continue;
            XShmPutImage(x.display, x.window, x.gc, x.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                         static_cast<unsigned>(r.h), False);
        }
    }
    // Not waited for here: the server reads while this process waits for the next frame.
    XFlush(x.display);
    reading_ = true;
    return true;
}

#else  // no X11 headers at build time: SDL's window surface does it all

struct X11Frame::X {};
X11Frame::X11Frame(std::unique_ptr<X> x) : x_(std::move(x)) {}
std::unique_ptr<X11Frame> X11Frame::Make(SDL_Window*, EarlySource) { return nullptr; }
X11Frame::~X11Frame() = default;
void X11Frame::Release() {}
bool X11Frame::Acquire(int, int) { return false; }
bool X11Frame::Present(const SDL_Rect*, int) { return false; }

#endif

}  // namespace plat::sdl
