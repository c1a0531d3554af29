/*
 * The pixel pointer is taken once, at construction, so the surface must outlive the presenter.
 */
#include "platform/sdl/offscreen_presenter.h"

namespace plat::sdl {

OffscreenPresenter::OffscreenPresenter(SDL_Surface* target, raster::BandRaster& raster)
    : RasterPresenter(raster), target_(target) {
    // SDL's pitch is in bytes, the stride in 4-byte pixels: 2560 becomes 640.
    SetPixels(static_cast<uint32_t*>(target_->pixels), target_->pitch / 4, target_->w, target_->h);
}

bool OffscreenPresenter::Suits(const SDL_Surface* target) {
    return target && target->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(target);
}

void OffscreenPresenter::DrawableSize(int* w, int* h) const {
    *w = target_->w;
    *h = target_->h;
}

}  // namespace plat::sdl
