// What the offscreen rasteriser is compared against, one triangle or image at a time,
// straight into the target: the previous triangle filler, and a plain floating-point
// bilinear filter for images.
#pragma once

#include "platform/raster/soft_raster.h"

namespace plat::sdl::ref {

using namespace plat::raster;

void FillTriangle(PixelTarget& t, const float* p0, const float* p1, const float* p2, Rgba8 c0, Rgba8 c1, Rgba8 c2);
void Blit(PixelTarget& t, const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
          Rgba8 mod);

}  // namespace plat::sdl::ref
