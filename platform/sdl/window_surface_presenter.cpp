#include "platform/sdl/window_surface_presenter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace plat::sdl {
namespace {

// A new window surface is memory the X server shares with us, and every page of it faults
// on its first write: thousands of faults that the raster threads would otherwise take in
// the middle of the first frame, contending for one lock. Populated from the start, in a
// few parts at once, while the frame is built and drawn. The kernel only maps pages and
// never touches their contents, so a surface SDL drops meanwhile (a resize) costs nothing
// but a failed call; kernels without it just fault as they draw.
constexpr int kPopulateParts = 4;

void PopulatePart(uintptr_t from, uintptr_t to) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t aligned = from / page * page;
    madvise(reinterpret_cast<void*>(aligned), to - aligned, MADV_POPULATE_WRITE);
}

}  // namespace

WindowSurfacePresenter::WindowSurfacePresenter(SDL_Window* window, raster::BandRaster& raster, OnceWarnings& warnings)
    : RasterPresenter(raster), window_(window), warnings_(warnings) {}

WindowSurfacePresenter::~WindowSurfacePresenter() {
    populating_.clear();
    if (scratch_) SDL_FreeSurface(scratch_);
}

void WindowSurfacePresenter::DrawableSize(int* w, int* h) const { SDL_GetWindowSizeInPixels(window_, w, h); }

void WindowSurfacePresenter::Populate(void* pixels, size_t bytes) {
    populating_.clear();  // any earlier surface's parts finish first
    auto from = reinterpret_cast<uintptr_t>(pixels), end = from + bytes;
    size_t part = (bytes + kPopulateParts - 1) / kPopulateParts;
    for (uintptr_t p = from; p < end; p += part)
        populating_.push_back(std::async(std::launch::async, PopulatePart, p, std::min<uintptr_t>(end, p + part)));
}

bool WindowSurfacePresenter::BeginFrame() {
    // SDL makes a new surface after a resize; asking each frame picks that up.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || !s->pixels) {
        warnings_.Warn("window-surface", std::string("cannot get the window surface: ") + SDL_GetError());
        return false;
    }
    if (s != windowSurface_) {
        screenLost_ = true;  // a new surface holds none of the last frame
        Populate(s->pixels, static_cast<size_t>(s->pitch) * s->h);
    }
    windowSurface_ = s;
    const SDL_PixelFormat* f = s->format;
    // XRGB and ARGB take our pixels as they are; the alpha byte is ignored by the first.
    bool native = f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000u && f->Gmask == 0x0000ff00u &&
                  f->Bmask == 0x000000ffu && !SDL_MUSTLOCK(s);
    SDL_Surface* t = s;
    if (!native) {
        if (!scratch_ || scratch_->w != s->w || scratch_->h != s->h) {
            if (scratch_) SDL_FreeSurface(scratch_);
            scratch_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!scratch_) {
                warnings_.Warn("window-scratch", std::string("cannot make a frame surface: ") + SDL_GetError());
                return false;
            }
            SDL_SetSurfaceBlendMode(scratch_, SDL_BLENDMODE_NONE);
        }
        t = scratch_;
    }
    SetPixels(static_cast<uint32_t*>(t->pixels), t->pitch / 4, t->w, t->h);
    return true;
}

bool WindowSurfacePresenter::TakeUpdate(bool* whole) {
    // Only the rectangles that changed go to the screen (the X server copies each frame's
    // pixels: a whole 1080x1920 frame is 8 MB), unless the screen lost the window's.
    *whole = screenLost_;
    screenLost_ = false;
    updateRects_.clear();
    if (*whole) return true;
    for (const raster::Rect& r : changed_)
        if (!r.Empty()) updateRects_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    return !updateRects_.empty();
}

void WindowSurfacePresenter::Present() {
    bool whole = false;
    if (!TakeUpdate(&whole)) return;
    if (pixels_.pixels != windowSurface_->pixels && scratch_) {
        bool ok = true;
        if (whole) {
            ok = SDL_BlitSurface(scratch_, nullptr, windowSurface_, nullptr) == 0;
        } else {
            for (SDL_Rect r : updateRects_) {
                SDL_Rect to = r;
                ok = SDL_BlitSurface(scratch_, &r, windowSurface_, &to) == 0 && ok;
            }
        }
        if (!ok)
            warnings_.Warn("window-blit", std::string("cannot convert the frame for the window: ") + SDL_GetError());
    }
    int rc = whole ? SDL_UpdateWindowSurface(window_)
                   : SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
    if (rc != 0) warnings_.Warn("window-update", std::string("cannot present the frame: ") + SDL_GetError());
}

}  // namespace plat::sdl
