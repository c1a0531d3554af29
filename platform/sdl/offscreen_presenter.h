// Frames drawn straight into an offscreen ARGB8888 surface (headless runs, screenshots):
// nothing to present, and the surface keeps every frame's pixels for reading back.
#pragma once

#include "platform/sdl/raster_presenter.h"

namespace plat::sdl {

class OffscreenPresenter : public RasterPresenter {
public:
    // Owns not the surface, which must be ARGB8888 and need no lock.
    OffscreenPresenter(SDL_Surface* target, raster::BandRaster& raster);
    static bool Suits(const SDL_Surface* target);

    void DrawableSize(int* w, int* h) const override;
    ViewportRect Viewport() const override { return {0, 0, target_->w, target_->h}; }
    bool KeepsFrame() const override { return true; }
    void Present() override {}

private:
    SDL_Surface* target_;
};

}  // namespace plat::sdl
