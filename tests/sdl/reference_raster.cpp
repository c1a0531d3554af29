// Pictures the faster rasteriser is held to: triangles as the rasteriser drew them before
// the band and fixed-point rewrite, and images filtered from first principles.
#include "tests/sdl/reference_raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::sdl::ref {

namespace {

inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t Pack(Rgba8 c) { return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Source over destination, straight alpha, a in 0..255.
inline uint32_t Over(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t ia = 255 - a;
    uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255, da = d >> 24;
    return (Div255(a + da * ia) << 24) | (Div255(r * a + dr * ia) << 16) | (Div255(g * a + dg * ia) << 8) |
           Div255(b * a + db * ia);
}

// ceil for values well inside int range, without a libm call on baseline x86-64.
inline int CeilInt(float v) {
    int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v);
}

inline int ClampByte(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5f); }

}  // namespace

void FillTriangle(PixelTarget& t, const float* p0, const float* p1, const float* p2, Rgba8 c0, Rgba8 c1, Rgba8 c2) {
    float area = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p2[0] - p0[0]) * (p1[1] - p0[1]);
    if (!(std::fabs(area) > 1e-6f)) return;  // degenerate or NaN
    // Top, middle, bottom by y; each edge keeps its upper endpoint as origin, so a shared
    // edge gives both of its triangles the same x on every row.
    const float* v[3] = {p0, p1, p2};
    if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
    if (v[2][1] < v[1][1]) std::swap(v[1], v[2]);
    if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
    auto clampY = [&](float y) { return std::clamp(y - 0.5f, float(t.clipY0 - 1), float(t.clipY1 + 1)); };
    int y0 = std::max(t.clipY0, CeilInt(clampY(v[0][1])));
    int y1 = std::min(t.clipY1, CeilInt(clampY(v[2][1])));
    if (y0 >= y1) return;
    auto slope = [](const float* a, const float* b) { return b[1] > a[1] ? (b[0] - a[0]) / (b[1] - a[1]) : 0.0f; };
    const float sLong = slope(v[0], v[2]), sTop = slope(v[0], v[1]), sBottom = slope(v[1], v[2]);

    bool uniform = Pack(c0) == Pack(c1) && Pack(c1) == Pack(c2);
    // Colour planes: value = base + ddx * (x - x0) + ddy * (y - y0).
    float inv = 1.0f / area;
    float dx1 = p1[0] - p0[0], dy1 = p1[1] - p0[1], dx2 = p2[0] - p0[0], dy2 = p2[1] - p0[1];
    float base[4] = {float(c0.r), float(c0.g), float(c0.b), float(c0.a)};
    float ddx[4], ddy[4];
    const float w1[4] = {float(c1.r), float(c1.g), float(c1.b), float(c1.a)};
    const float w2[4] = {float(c2.r), float(c2.g), float(c2.b), float(c2.a)};
    for (int k = 0; k < 4; ++k) {
        float d1 = w1[k] - base[k], d2 = w2[k] - base[k];
        ddx[k] = (d1 * dy2 - d2 * dy1) * inv;
        ddy[k] = (d2 * dx1 - d1 * dx2) * inv;
    }
    const uint32_t solid = Pack(c0);
    const float lo = float(t.clipX0 - 1), hi = float(t.clipX1 + 1);

    for (int y = y0; y < y1; ++y) {
        float yc = y + 0.5f;
        float xa = v[0][0] + (yc - v[0][1]) * sLong;
        float xb = yc < v[1][1] ? v[0][0] + (yc - v[0][1]) * sTop : v[1][0] + (yc - v[1][1]) * sBottom;
        if (xa > xb) std::swap(xa, xb);
        int x0 = std::max(t.clipX0, CeilInt(std::clamp(xa - 0.5f, lo, hi)));
        int x1 = std::min(t.clipX1, CeilInt(std::clamp(xb - 0.5f, lo, hi)));
        if (x0 >= x1) continue;
        uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
        if (uniform) {
            if (c0.a == 255) {
                std::fill(row + x0, row + x1, solid);
            } else if (c0.a > 0) {
                for (int x = x0; x < x1; ++x) row[x] = Over(row[x], c0.r, c0.g, c0.b, c0.a);
            }
            continue;
        }
        float ox = x0 + 0.5f - p0[0], oy = yc - p0[1];
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = base[k] + ddx[k] * ox + ddy[k] * oy;
        for (int x = x0; x < x1; ++x) {
            int a = ClampByte(c[3]);
            if (a > 0) row[x] = Over(row[x], ClampByte(c[0]), ClampByte(c[1]), ClampByte(c[2]), a);
            for (int k = 0; k < 4; ++k) c[k] += ddx[k];
        }
    }
}

namespace {

// A premultiplied pixel as four fractions in 0..1.
struct Colour {
    double a, r, g, b;
};

Colour Unpack(uint32_t p) {
    return {(p >> 24) / 255.0, ((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
}

uint32_t ToByte(double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// The source read as a continuous picture: texel (i, j) holds its colour at (i + 0.5, j + 0.5),
// and between centres the colour goes linearly in each axis; past the outer centres it
// stays at the edge's colour.
Colour Sample(const uint32_t* src, int sw, int sh, int stride, double u, double v) {
    auto texel = [&](int i, int j) {
        return Unpack(src[static_cast<size_t>(std::clamp(j, 0, sh - 1)) * stride + std::clamp(i, 0, sw - 1)]);
    };
    double fu = u - 0.5, fv = v - 0.5;
    int i = static_cast<int>(std::floor(fu)), j = static_cast<int>(std::floor(fv));
    double wu = fu - i, wv = fv - j;
    Colour c00 = texel(i, j), c10 = texel(i + 1, j), c01 = texel(i, j + 1), c11 = texel(i + 1, j + 1);
    auto mix = [&](double q00, double q10, double q01, double q11) {
        return (q00 * (1 - wu) + q10 * wu) * (1 - wv) + (q01 * (1 - wu) + q11 * wu) * wv;
    };
    return {mix(c00.a, c10.a, c01.a, c11.a), mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
            mix(c00.b, c10.b, c01.b, c11.b)};
}

}  // namespace

// Written from the definition, one pixel at a time in floating point, not from the
// rasteriser's fixed-point steps: a pixel whose centre lies in the rectangle shows the
// source at the matching point, tinted and faded by mod, over what was there.
void Blit(PixelTarget& t, const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
          Rgba8 mod) {
    if (sw <= 0 || sh <= 0 || !(dw > 0) || !(dh > 0)) return;
    const double ma = mod.a / 255.0, mr = mod.r / 255.0 * ma, mg = mod.g / 255.0 * ma, mb = mod.b / 255.0 * ma;
    for (int y = t.clipY0; y < t.clipY1; ++y) {
        double cy = y + 0.5;
        if (cy < dy || cy >= double(dy) + dh) continue;
        for (int x = t.clipX0; x < t.clipX1; ++x) {
            double cx = x + 0.5;
            if (cx < dx || cx >= double(dx) + dw) continue;
            Colour s = Sample(src, sw, sh, srcStride, (cx - dx) * sw / dw, (cy - dy) * sh / dh);
            s = {s.a * ma, s.r * mr, s.g * mg, s.b * mb};
            uint32_t& out = t.pixels[static_cast<size_t>(y) * t.stride + x];
            Colour d = Unpack(out);
            out = ToByte(s.a + d.a * (1 - s.a)) << 24 | ToByte(s.r + d.r * (1 - s.a)) << 16 |
                  ToByte(s.g + d.g * (1 - s.a)) << 8 | ToByte(s.b + d.b * (1 - s.a));
        }
    }
}

}  // namespace plat::sdl::ref
