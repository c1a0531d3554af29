// The offscreen rasteriser as it was before the band and fixed-point rewrite, kept so
// that tests can hold the faster one to the picture the old one drew.
#include "tests/sdl/reference_raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::sdl::ref {

namespace {

inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t Pack(Rgba8 c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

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

// Two channels per multiply: the red/blue and alpha/green byte pairs.
constexpr uint32_t kLo = 0x00ff00ffu;

// Each byte of p times f / 255 (f in 0..255).
inline uint32_t Scale(uint32_t p, uint32_t f) {
    uint32_t rb = (p & kLo) * f, ag = ((p >> 8) & kLo) * f;
    rb = ((rb + 0x00800080u + ((rb >> 8) & kLo)) >> 8) & kLo;
    ag = ((ag + 0x00800080u + ((ag >> 8) & kLo)) >> 8) & kLo;
    return rb | (ag << 8);
}

// Premultiplied source over destination.
inline uint32_t OverPremul(uint32_t d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    return s + Scale(d, 255 - a);
}

// Per-channel linear blend of premultiplied pixels, w in 0..256 is q's share.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w) {
    uint32_t iw = 256 - w;
    uint32_t rb = (((p & kLo) * iw + (q & kLo) * w) >> 8) & kLo;
    uint32_t ag = ((((p >> 8) & kLo) * iw + ((q >> 8) & kLo) * w) >> 8) & kLo;
    return rb | (ag << 8);
}

}  // namespace

void Blit(PixelTarget& t, const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
          Rgba8 mod) {
    if (sw <= 0 || sh <= 0 || !(dw > 0) || !(dh > 0) || mod.a == 0) return;
    int x0 = std::max(t.clipX0, static_cast<int>(std::ceil(dx - 0.5f)));
    int x1 = std::min(t.clipX1, static_cast<int>(std::ceil(dx + dw - 0.5f)));
    int y0 = std::max(t.clipY0, static_cast<int>(std::ceil(dy - 0.5f)));
    int y1 = std::min(t.clipY1, static_cast<int>(std::ceil(dy + dh - 0.5f)));
    if (x0 >= x1 || y0 >= y1) return;
    // Premultiplied modulation: colour scales by rgb * a, alpha by a. Text is white-modulated,
    // which scales all four bytes alike.
    const uint32_t ma = mod.a, mr = Div255(mod.r * ma), mg = Div255(mod.g * ma), mb = Div255(mod.b * ma);
    const bool plain = mr == ma && mg == ma && mb == ma;
    auto modulate = [&](uint32_t p) -> uint32_t {
        if (plain) return ma == 255 ? p : Scale(p, ma);
        return (Div255((p >> 24) * ma) << 24) | (Div255(((p >> 16) & 255) * mr) << 16) |
               (Div255(((p >> 8) & 255) * mg) << 8) | Div255((p & 255) * mb);
    };

    // Unscaled and on the pixel grid: a plain copy with blending.
    float fx = dx - std::round(dx), fy = dy - std::round(dy);
    if (std::fabs(dw - sw) < 1e-3f && std::fabs(dh - sh) < 1e-3f && std::fabs(fx) < 1e-3f && std::fabs(fy) < 1e-3f) {
        int ox = static_cast<int>(std::round(dx)), oy = static_cast<int>(std::round(dy));
        for (int y = y0; y < y1; ++y) {
            const uint32_t* s = src + static_cast<size_t>(y - oy) * srcStride - ox;
            uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
            for (int x = x0; x < x1; ++x) {
                uint32_t p = s[x];
                if ((p >> 24) == 0) continue;
                row[x] = OverPremul(row[x], modulate(p));
            }
        }
        return;
    }

    struct Tap {
        int i0, i1;
        uint32_t w1;  // share of i1 out of 256
    };
    std::vector<Tap> cols(static_cast<size_t>(x1 - x0));
    const float sx = sw / dw, sy = sh / dh;
    for (int x = x0; x < x1; ++x) {
        float u = (x + 0.5f - dx) * sx - 0.5f;
        int u0 = static_cast<int>(std::floor(u));
        cols[static_cast<size_t>(x - x0)] = {std::clamp(u0, 0, sw - 1), std::clamp(u0 + 1, 0, sw - 1),
                                             static_cast<uint32_t>(std::lround((u - u0) * 256))};
    }
    for (int y = y0; y < y1; ++y) {
        float v = (y + 0.5f - dy) * sy - 0.5f;
        int v0 = static_cast<int>(std::floor(v));
        uint32_t wy = static_cast<uint32_t>(std::lround((v - v0) * 256));
        const uint32_t* r0 = src + static_cast<size_t>(std::clamp(v0, 0, sh - 1)) * srcStride;
        const uint32_t* r1 = src + static_cast<size_t>(std::clamp(v0 + 1, 0, sh - 1)) * srcStride;
        uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
        for (int x = x0; x < x1; ++x) {
            const Tap& c = cols[static_cast<size_t>(x - x0)];
            uint32_t p00 = r0[c.i0], p01 = r0[c.i1], p10 = r1[c.i0], p11 = r1[c.i1];
            if (((p00 | p01 | p10 | p11) >> 24) == 0) continue;
            uint32_t p = Lerp(Lerp(p00, p01, c.w1), Lerp(p10, p11, c.w1), wy);
            if ((p >> 24) == 0) continue;
            row[x] = OverPremul(row[x], modulate(p));
        }
    }
}

}  // namespace plat::sdl::ref
