/*
 * BeginFrame points the rasteriser at a shared frame matching the window's current pixel size, and
 * Present then sends what TakeUpdate reports as changed. Both test frame_ first and hand over to
 * the base class when it is null, so the two always take the same path.
 */
#include "platform/sdl/x11_presenter.h"

#include <string>
#include <utility>

namespace plat::sdl {

X11Presenter::X11Presenter(SDL_Window* window, std::unique_ptr<X11Frame> frame, raster::BandRaster& raster,
                           OnceWarnings& warnings)
    : WindowSurfacePresenter(window, raster, warnings), frame_(std::move(frame)) {}

X11Presenter::~X11Presenter() {
    populating_.clear();  // before the memory it maps goes
}

bool X11Presenter::BeginFrame() {
    if (!frame_) return WindowSurfacePresenter::BeginFrame();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w != frame_->Width() || h != frame_->Height()) populating_.clear();  // before its memory goes
    if (frame_->Acquire(w, h)) {
        if (frame_->Fresh()) {
            // Fresh memory does not hold the previous picture, so earlier content cannot be relied
            // on.
            screenLost_ = true;
            Populate(frame_->Pixels(), frame_->Bytes());
        }
        SetPixels(frame_->Pixels(), frame_->Stride(), frame_->Width(), frame_->Height());
        return true;
    }
    warnings_.Warn("x11-frame", "cannot share a frame of " + std::to_string(w) + "x" + std::to_string(h) +
                                    " with the X server; drawing through SDL's window surface");
    // Nothing sets frame_ again, so one failed Acquire switches this presenter to the window
    // surface for good.
    frame_.reset();
    screenLost_ = true;
    return WindowSurfacePresenter::BeginFrame();
}

void X11Presenter::Present() {
    if (!frame_) return WindowSurfacePresenter::Present();
    bool whole = false;
    if (!TakeUpdate(&whole)) return;
    // A count of 0 stands for the whole frame, whatever updateRects_ holds.
    frame_->Present(updateRects_.data(), whole ? 0 : static_cast<int>(updateRects_.size()));
}

}  // namespace plat::sdl
