// Frames drawn by our rasteriser into memory shared with a local X server (x11_frame.h),
// sent with the server's own copy of the changed rectangles. Where the server cannot share
// a frame of the window's size any more it goes on through SDL's window surface.
#pragma once

#include <memory>

#include "platform/sdl/window_surface_presenter.h"
#include "platform/sdl/x11_frame.h"

namespace plat::sdl {

class X11Presenter : public WindowSurfacePresenter {
public:
    X11Presenter(SDL_Window* window, std::unique_ptr<X11Frame> frame, raster::BandRaster& raster,
                 OnceWarnings& warnings);
    ~X11Presenter() override;

    bool BeginFrame() override;
    void Present() override;
    // Whether frames still go through the shared memory.
    bool Shared() const { return frame_ != nullptr; }

private:
    std::unique_ptr<X11Frame> frame_;
};

}  // namespace plat::sdl
