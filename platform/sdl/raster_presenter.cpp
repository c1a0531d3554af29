/*
 * Passes a frame's draw list on to the band rasteriser. BeginList must come first, since it sets
 * the clip and the vertex arrays that Triangles uses, and Finish leaves in changed_ the areas the
 * target has to show.
 */
#include "platform/sdl/raster_presenter.h"

#include <algorithm>

namespace plat::sdl {
namespace {

raster::Rgba8 ToRgba(SDL_Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

void RasterPresenter::SetPixels(uint32_t* pixels, int stride, int w, int h) {
    pixels_.pixels = pixels;
    pixels_.stride = stride;
    pixels_.w = w;
    pixels_.h = h;
}

void RasterPresenter::BeginList(ViewportRect vp, SDL_Color clear, const Vertices& vertices) {
    pixels_.clipX0 = vp.x;
    pixels_.clipY0 = vp.y;
    pixels_.clipX1 = vp.x + vp.w;
    pixels_.clipY1 = vp.y + vp.h;
    // The clear colour's own alpha is dropped, so the background is opaque.
    raster_.Begin(pixels_, {clear.r, clear.g, clear.b, 255});
    xy_ = vertices.xy;
    // Triangles hands out a pointer into rgba_, so it is resized here, before any triangle of the
    // list.
    rgba_.resize(static_cast<size_t>(vertices.count));
    for (int i = 0; i < vertices.count; ++i) rgba_[i] = ToRgba(vertices.colors[i]);
}

void RasterPresenter::Triangles(const uint32_t* idx, uint32_t count) {
    raster_.Triangles(xy_, rgba_.data(), idx, count);
}

void RasterPresenter::Image(const CachedImage& t, const SDL_FRect& dst, SDL_Color mod) {
    if (t.coverage) {
        raster_.Coverage(t.coverage.get(), t.w, t.h, t.w, dst.x, dst.y, dst.w, dst.h, ToRgba(mod), t.id);
        return;
    }
    // An image with only a texture has no pixels to draw from here.
    if (!t.surf) return;
    raster_.Image(static_cast<const uint32_t*>(t.surf->pixels), t.w, t.h, t.surf->pitch / 4, dst.x, dst.y, dst.w, dst.h,
                  ToRgba(mod), t.id);
}

void RasterPresenter::Finish(bool changedOnly) {
    if (changedOnly) {
        raster_.FinishChanged(&changed_);
    } else {
        raster_.Finish();
        changed_.assign(1, raster::Rect{0, 0, pixels_.w, pixels_.h});
    }
}

bool RasterPresenter::ReadBack(ViewportRect vp, uint32_t* out, std::string*) {
    // Copied row by row because out is packed and the target is not: with stride 640 and a 300
    // wide vp at x 100, y 0, row 1 is read from 740 and written at 300.
    for (int y = 0; y < vp.h; ++y)
        std::copy_n(pixels_.pixels + static_cast<size_t>(y + vp.y) * pixels_.stride + vp.x, vp.w,
                    out + static_cast<size_t>(y) * vp.w);
    return true;
}

}  // namespace plat::sdl
