// What the presenters our own rasteriser draws for have in common: the frame is recorded
// into the band rasteriser and drawn into 32-bit ARGB pixels, which the target then shows.
#pragma once

#include <vector>

#include "platform/raster/band_raster.h"
#include "platform/raster/soft_raster.h"
#include "platform/sdl/presenter.h"

namespace plat::sdl {

class RasterPresenter : public Presenter {
public:
    // The rasteriser is the renderer's, kept across presenters with its threads.
    explicit RasterPresenter(raster::BandRaster& raster) : raster_(raster) {}

    void BeginList(ViewportRect vp, SDL_Color clear, const Vertices& vertices) override;
    void Triangles(const uint32_t* idx, uint32_t count) override;
    void Image(const CachedImage& image, const SDL_FRect& dst, SDL_Color mod) override;
    void Finish(bool changedOnly) override;
    bool ReadBack(ViewportRect vp, uint32_t* out, std::string* error) override;

protected:
    void SetPixels(uint32_t* pixels, int stride, int w, int h);

    raster::BandRaster& raster_;
    raster::PixelTarget pixels_;
    // Of the frame last drawn, in target pixels.
    std::vector<raster::Rect> changed_;

private:
    const float* xy_ = nullptr;
    std::vector<raster::Rgba8> rgba_;
};

}  // namespace plat::sdl
