// Drawing straight into a 32-bit ARGB pixel buffer, for offscreen frames. SDL's software
// renderer tests every pixel of a triangle's bounding box and blends through temporary
// surfaces; a board of feathered hexagons at 1080x1920 took ~40 ms that way. Scanline
// spans make it a few milliseconds, and band_raster.h spreads a frame over threads.
#pragma once

#include <cstdint>
#include <limits>

namespace plat::raster {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PixelTarget {
    uint32_t* pixels = nullptr;  // 0xAARRGGBB
    int stride = 0;              // pixels per row
    int w = 0, h = 0;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // half-open
    // Columns written, within the clip, when only part of a frame is drawn again. Colour
    // steps along a row still start at the clip's edge, so the part matches the whole.
    int drawX0 = std::numeric_limits<int>::min(), drawX1 = std::numeric_limits<int>::max();
};

// Every pixel of the target, clip aside; the second form only rows [row0, row1).
void Fill(PixelTarget& t, Rgba8 c);
void Fill(PixelTarget& t, Rgba8 c, int row0, int row1);

// One triangle, colours interpolated across it, blended over the target ("over", straight
// alpha). Pixel centres inside the triangle are drawn, with half-open edges so triangles
// sharing an edge neither overlap nor leave gaps.
void FillTriangle(PixelTarget& t, const float* p0, const float* p1, const float* p2, Rgba8 c0, Rgba8 c1, Rgba8 c2);

// Converts an ARGB image to premultiplied alpha, the form Blit takes.
void Premultiply(uint32_t* pixels, int w, int h, int stride);

// A premultiplied ARGB image into the rectangle dx, dy, dw, dh (pixels, may be
// fractional), filtered bilinearly when scaled, modulated by mod and blended over.
void Blit(PixelTarget& t, const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
          Rgba8 mod);

// As Blit, for an image of coverage (one byte a pixel, 255 = covered): each pixel is
// color at color's alpha times its coverage, which is what Blit draws for the same image
// made as straight ARGB in color and modulated by color's alpha.
void BlitCoverage(PixelTarget& t, const uint8_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw,
                  float dh, Rgba8 color);

}  // namespace plat::raster
