// A window's frame in memory shared with a local X server (MIT-SHM), owned here instead
// of by SDL's window surface. Fresh shared memory costs page faults on both sides the
// first time it is touched: ours when the frame is drawn, the server's when it first
// reads it, ~3 µs a page, some 6 ms for a 1080x1920 frame in the first present. Owning
// the memory lets the server read every page once, on its own time, while the first
// frame is still being built.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/x11/early_frame.h"

namespace plat::sdl {

class X11Frame {
public:
    // nullptr when the window is not on a local X server that shares memory, or its
    // visual is not 32-bit XRGB; the caller then draws through SDL's window surface.
    // `early`, when given, is asked once, by the first Acquire, for memory the server has
    // already read (platform/x11/early_frame.h).
    using EarlySource = std::function<bool(int w, int h, plat::x11::SharedPixels* out)>;
    static std::unique_ptr<X11Frame> Make(SDL_Window* window, EarlySource early = {});
    ~X11Frame();
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    // Pixels for a window of w x h, made anew when the size changed (their contents are
    // then undefined), once the server has read the last frame presented from them. False
    // when they cannot be had; the last ones are gone then too.
    bool Acquire(int w, int h);
    // Whether the last Acquire made new pixels.
    bool Fresh() const { return fresh_; }
    uint32_t* Pixels() const { return pixels_; }
    int Stride() const { return stride_; }  // in pixels
    int Width() const { return w_; }
    int Height() const { return h_; }
    size_t Bytes() const { return static_cast<size_t>(stride_) * 4 * static_cast<size_t>(h_); }

    // Sends the rectangles (all of the frame when n == 0) to the window. The server reads
    // them on its own time; the next Acquire waits for it, so the pixels are drawn into
    // again only once it is done.
    bool Present(const SDL_Rect* rects, int n);

private:
    struct X;
    explicit X11Frame(std::unique_ptr<X> x);
    void Release();

    std::unique_ptr<X> x_;
    uint32_t* pixels_ = nullptr;
    int stride_ = 0, w_ = 0, h_ = 0;
    bool fresh_ = false;
    bool reading_ = false;  // a present the server may still be reading
    EarlySource early_;
};

}  // namespace plat::sdl
