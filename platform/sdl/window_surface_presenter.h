// Frames drawn by our rasteriser into SDL's window surface (no GPU context at all) and
// shown with SDL_UpdateWindowSurfaceRects: only what changed is drawn and sent.
#pragma once

#include <future>
#include <vector>

#include "platform/sdl/raster_presenter.h"

namespace plat::sdl {

class WindowSurfacePresenter : public RasterPresenter {
public:
    // Owns not the window.
    WindowSurfacePresenter(SDL_Window* window, raster::BandRaster& raster, OnceWarnings& warnings);
    ~WindowSurfacePresenter() override;
    WindowSurfacePresenter(const WindowSurfacePresenter&) = delete;
    WindowSurfacePresenter& operator=(const WindowSurfacePresenter&) = delete;

    void DrawableSize(int* w, int* h) const override;
    // A window surface may have changed size since Viewport() was asked: its own size counts.
    ViewportRect FrameViewport() const override { return FitPortrait(pixels_.w, pixels_.h); }
    bool KeepsFrame() const override { return false; }
    SDL_Window* Window() const override { return window_; }
    void ScreenLost() override { screenLost_ = true; }
    // Points the pixels at this frame's surface (or a scratch surface when the window's
    // format is not 32-bit RGB).
    bool BeginFrame() override;
    void Present() override;

protected:
    // Maps a new surface's pages ahead of the first frame drawn into them.
    void Populate(void* pixels, size_t bytes);
    // The rectangles to send, into updateRects_; false when the picture stands as it was.
    // *whole: all of it goes, the screen having lost the window's pixels.
    bool TakeUpdate(bool* whole);

    SDL_Window* window_;
    OnceWarnings& warnings_;
    bool screenLost_ = true;
    std::vector<SDL_Rect> updateRects_;
    std::vector<std::future<void>> populating_;  // a new surface's pages, mapped meanwhile

private:
    SDL_Surface* windowSurface_ = nullptr;  // this frame's, owned by SDL
    SDL_Surface* scratch_ = nullptr;        // ARGB frame converted into an odd window format
};

}  // namespace plat::sdl
