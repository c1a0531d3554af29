#include "platform/raster/soft_raster.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>

namespace plat::raster {
namespace {

inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t Pack(Rgba8 c) { return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Source over destination, straight alpha, a in 0..255.
inline uint32_t Over(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t ia = 255 - a;
    uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255, da = d >> 24;
    return (Div255(a * 255 + da * ia) << 24) | (Div255(r * a + dr * ia) << 16) | (Div255(g * a + dg * ia) << 8) |
           Div255(b * a + db * ia);
}

// ceil for values well inside int range, without a libm call on baseline x86-64.
inline int CeilInt(float v) {
    int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v);
}

// 16.16 fixed point; the clamp keeps steep planes of tiny triangles defined.
inline int64_t Fixed(float v) {
    if (!(v > -1e12f)) return int64_t(-1e12f * 65536);
    if (!(v < 1e12f)) return int64_t(1e12f * 65536);
    return static_cast<int64_t>(v * 65536.0f);
}

inline uint32_t FixedByte(int64_t v) {
    int64_t b = v >> 16;
    return b <= 0 ? 0 : b >= 255 ? 255 : static_cast<uint32_t>(b);
}

// Two channels per multiply: the red/blue and alpha/green byte pairs.
constexpr uint32_t kLo = 0x00ff00ffu;

// Each byte of p times f / 255 (f in 0..255), rounded; f = 255 gives p back exactly.
inline uint32_t Scale(uint32_t p, uint32_t f) {
    uint32_t rb = (p & kLo) * f, ag = ((p >> 8) & kLo) * f;
    rb = ((rb + 0x00800080u + ((rb >> 8) & kLo)) >> 8) & kLo;
    ag = ((ag + 0x00800080u + ((ag >> 8) & kLo)) >> 8) & kLo;
    return rb | (ag << 8);
}

// A straight-alpha ARGB pixel premultiplied, alpha kept.
inline uint32_t Premul(uint32_t p) {
    uint32_t a = p >> 24;
    return (a << 24) | (Scale(p, a) & 0x00ffffffu);
}

}  // namespace

void Fill(PixelTarget& t, Rgba8 c) { Fill(t, c, 0, t.h); }

void Fill(PixelTarget& t, Rgba8 c, int row0, int row1) {
    const uint32_t v = Pack(c);
    row0 = std::max(row0, 0);
    row1 = std::min(row1, t.h);
    for (int y = row0; y < row1; ++y) std::fill_n(t.pixels + static_cast<size_t>(y) * t.stride, t.w, v);
}

void FillTriangle(PixelTarget& t, const float* p0, const float* p1, const float* p2, Rgba8 c0, Rgba8 c1, Rgba8 c2) {
    // Top, middle, bottom by y; each edge keeps its upper endpoint as origin, so a shared
    // edge gives both of its triangles the same x on every row.
    const float* v[3] = {p0, p1, p2};
    if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
    if (v[2][1] < v[1][1]) std::swap(v[1], v[2]);
    if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
    // Rows come from the vertices alone, never from the clip, so a frame drawn in bands
    // matches one drawn whole, row for row.
    auto clampY = [&](float y) { return std::clamp(y - 0.5f, float(t.clipY0 - 1), float(t.clipY1 + 1)); };
    int y0 = std::max(t.clipY0, CeilInt(clampY(v[0][1])));
    int y1 = std::min(t.clipY1, CeilInt(clampY(v[2][1])));
    if (y0 >= y1) return;  // also what a band above or below the triangle sees
    float area = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p2[0] - p0[0]) * (p1[1] - p0[1]);
    if (!(std::fabs(area) > 1e-6f)) return;  // degenerate or NaN
    auto slope = [](const float* a, const float* b) { return b[1] > a[1] ? (b[0] - a[0]) / (b[1] - a[1]) : 0.0f; };
    const float sLong = slope(v[0], v[2]), sTop = slope(v[0], v[1]), sBottom = slope(v[1], v[2]);
    const float lo = float(t.clipX0 - 1), hi = float(t.clipX1 + 1);
    const int wx0 = std::max(t.clipX0, t.drawX0), wx1 = std::min(t.clipX1, t.drawX1);
    if (std::max({p0[0], p1[0], p2[0]}) < float(wx0) - 1 || std::min({p0[0], p1[0], p2[0]}) > float(wx1) + 1) return;
    // Span of row y: *from is where it starts inside the clip (where colour steps start),
    // [x0, x1) what is written; false when nothing is.
    auto span = [&](int y, int* from, int* x0, int* x1) {
        float yc = y + 0.5f;
        float xa = v[0][0] + (yc - v[0][1]) * sLong;
        float xb = yc < v[1][1] ? v[0][0] + (yc - v[0][1]) * sTop : v[1][0] + (yc - v[1][1]) * sBottom;
        if (xa > xb) std::swap(xa, xb);
        *from = std::max(t.clipX0, CeilInt(std::clamp(xa - 0.5f, lo, hi)));
        *x0 = std::max(*from, wx0);
        *x1 = std::min(wx1, CeilInt(std::clamp(xb - 0.5f, lo, hi)));
        return *x0 < *x1;
    };

    if (Pack(c0) == Pack(c1) && Pack(c1) == Pack(c2)) {
        if (c0.a == 0) return;
        const uint32_t solid = Pack(c0);
        if (c0.a == 255) {
            for (int y = y0, from, x0, x1; y < y1; ++y)
                if (span(y, &from, &x0, &x1))
                    std::fill_n(t.pixels + static_cast<size_t>(y) * t.stride + x0, x1 - x0, solid);
            return;
        }
        // One premultiplied source for the whole triangle: each pixel is then an add and
        // one two-channels-at-a-time scale of the destination.
        const uint32_t a = c0.a, pre = Premul(solid), keep = 255 - a;
        for (int y = y0, from, x0, x1; y < y1; ++y) {
            if (!span(y, &from, &x0, &x1)) continue;
            uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
            for (int x = x0; x < x1; ++x) row[x] = pre + Scale(row[x], keep);
        }
        return;
    }

    // Colour planes: value = base + ddx * (x - x0) + ddy * (y - y0), stepped along a row
    // in 16.16 fixed point.
    float inv = 1.0f / area;
    float dx1 = p1[0] - p0[0], dy1 = p1[1] - p0[1], dx2 = p2[0] - p0[0], dy2 = p2[1] - p0[1];
    float base[4] = {float(c0.r), float(c0.g), float(c0.b), float(c0.a)};
    float ddx[4], ddy[4];
    int64_t step[4];
    const float w1[4] = {float(c1.r), float(c1.g), float(c1.b), float(c1.a)};
    const float w2[4] = {float(c2.r), float(c2.g), float(c2.b), float(c2.a)};
    for (int k = 0; k < 4; ++k) {
        float d1 = w1[k] - base[k], d2 = w2[k] - base[k];
        ddx[k] = (d1 * dy2 - d2 * dy1) * inv;
        ddy[k] = (d2 * dx1 - d1 * dx2) * inv;
        step[k] = Fixed(ddx[k]);
    }
    for (int y = y0, from, x0, x1; y < y1; ++y) {
        if (!span(y, &from, &x0, &x1)) continue;
        uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
        float ox = from + 0.5f - p0[0], oy = y + 0.5f - p0[1];
        int64_t c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = Fixed(base[k] + ddx[k] * ox + ddy[k] * oy) + 0x8000 + step[k] * (x0 - from);  // + 0.5: rounds
        for (int x = x0; x < x1; ++x) {
            uint32_t a = FixedByte(c[3]);
            if (a == 255) {
                row[x] = 0xff000000u | (FixedByte(c[0]) << 16) | (FixedByte(c[1]) << 8) | FixedByte(c[2]);
            } else if (a > 0) {
                row[x] = Over(row[x], FixedByte(c[0]), FixedByte(c[1]), FixedByte(c[2]), a);
            }
            for (int k = 0; k < 4; ++k) c[k] += step[k];
        }
    }
}

void Premultiply(uint32_t* pixels, int w, int h, int stride) {
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x], a = p >> 24;
            row[x] = (a << 24) | (Div255(((p >> 16) & 255) * a) << 16) | (Div255(((p >> 8) & 255) * a) << 8) |
                     Div255((p & 255) * a);
        }
    }
}

namespace {

// Premultiplied source over destination.
inline uint32_t OverPremul(uint32_t d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    return s + Scale(d, 255 - a);
}

// Each byte of p times its own factor / 255, rounded as Scale does; m holds the four
// factors as bytes, in the pixel's own order.
inline uint32_t ScaleEach(uint32_t p, uint32_t m) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t x = ((p >> sh) & 255) * ((m >> sh) & 255);
        out |= ((x + 0x80 + (x >> 8)) >> 8) << sh;
    }
    return out;
}

#if defined(__SSE2__)
// Four pixels of a premultiplied row over the destination, modulated by mod (four byte
// factors; all 255 = unmodulated). The same rounding as Scale and ScaleEach.
inline __m128i Scale16(__m128i x16, __m128i f16) {
    __m128i x = _mm_mullo_epi16(x16, f16);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(0x80)), _mm_srli_epi16(x, 8)), 8);
}

inline __m128i Alpha16(__m128i p16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline void BlendRow4(uint32_t* dst, const uint32_t* src, int n, bool modulated, __m128i mod16) {
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int(0xff000000u)), full = _mm_set1_epi16(255);
    for (int i = 0; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Most of a glyph's box is empty: four clear pixels cost a test and nothing else.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), zero)) == 0xffff) continue;
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        if (modulated) {
            slo = Scale16(slo, mod16);
            shi = Scale16(shi, mod16);
        }
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        __m128i dv = _mm_loadu_si128(d);
        __m128i dlo = Scale16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, Alpha16(slo)));
        __m128i dhi = Scale16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(full, Alpha16(shi)));
        _mm_storeu_si128(d, _mm_packus_epi16(_mm_add_epi16(slo, dlo), _mm_add_epi16(shi, dhi)));
    }
}
#endif

// Per-channel linear blend of premultiplied pixels, w in 0..256 is q's share.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w) {
    uint32_t iw = 256 - w;
    uint32_t rb = (((p & kLo) * iw + (q & kLo) * w) >> 8) & kLo;
    uint32_t ag = ((((p >> 8) & kLo) * iw + ((q >> 8) & kLo) * w) >> 8) & kLo;
    return rb | (ag << 8);
}

// Where a blit lands: the clipped destination pixels, and whether it is an unscaled copy on
// the pixel grid (the source's origin then at ox, oy).
struct Landing {
    int x0, x1, y0, y1;
    bool copy;
    int ox, oy;
};

bool Land(const PixelTarget& t, int sw, int sh, float dx, float dy, float dw, float dh, Landing* l) {
    l->x0 = std::max({t.clipX0, t.drawX0, static_cast<int>(std::ceil(dx - 0.5f))});
    l->x1 = std::min({t.clipX1, t.drawX1, static_cast<int>(std::ceil(dx + dw - 0.5f))});
    l->y0 = std::max(t.clipY0, static_cast<int>(std::ceil(dy - 0.5f)));
    l->y1 = std::min(t.clipY1, static_cast<int>(std::ceil(dy + dh - 0.5f)));
    if (l->x0 >= l->x1 || l->y0 >= l->y1) return false;
    float fx = dx - std::round(dx), fy = dy - std::round(dy);
    l->copy =
        std::fabs(dw - sw) < 1e-3f && std::fabs(dh - sh) < 1e-3f && std::fabs(fx) < 1e-3f && std::fabs(fy) < 1e-3f;
    l->ox = static_cast<int>(std::round(dx)), l->oy = static_cast<int>(std::round(dy));
    return true;
}

// A bilinear tap: the two source pixels a destination pixel falls between, and the second's
// share out of 256.
struct Tap {
    int i0, i1;
    uint32_t w1;
};

Tap TapAt(int d, float origin, float ratio, int size) {
    float u = (d + 0.5f - origin) * ratio - 0.5f;
    int u0 = static_cast<int>(std::floor(u));
    return {std::clamp(u0, 0, size - 1), std::clamp(u0 + 1, 0, size - 1),
            static_cast<uint32_t>(std::lround((u - u0) * 256))};
}

// The taps of every column a scaled blit covers, kept per thread: bands of one frame scale
// the same images side by side.
const std::vector<Tap>& ColumnTaps(const Landing& l, float dx, float ratio, int sw) {
    thread_local std::vector<Tap> cols;
    cols.resize(static_cast<size_t>(l.x1 - l.x0));
    for (int x = l.x0; x < l.x1; ++x) cols[static_cast<size_t>(x - l.x0)] = TapAt(x, dx, ratio, sw);
    return cols;
}

// A scaled blit, bilinear, of either kind of source: pixel turns a source sample into a
// premultiplied pixel, clear says whether four samples OR-ed together are all transparent,
// and finish modulates what is blended.
template <typename Src, typename Pixel, typename Clear, typename Finish>
void BlitScaled(PixelTarget& t, const Landing& l, const Src* src, int sw, int sh, int srcStride, float dx, float dy,
                float dw, float dh, Pixel pixel, Clear clear, Finish finish) {
    const float sy = sh / dh;
    const std::vector<Tap>& cols = ColumnTaps(l, dx, sw / dw, sw);
    for (int y = l.y0; y < l.y1; ++y) {
        const Tap v = TapAt(y, dy, sy, sh);
        const Src* r0 = src + static_cast<size_t>(v.i0) * srcStride;
        const Src* r1 = src + static_cast<size_t>(v.i1) * srcStride;
        uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
        for (int x = l.x0; x < l.x1; ++x) {
            const Tap& c = cols[static_cast<size_t>(x - l.x0)];
            const Src p00 = r0[c.i0], p01 = r0[c.i1], p10 = r1[c.i0], p11 = r1[c.i1];
            if (clear(static_cast<uint32_t>(p00 | p01 | p10 | p11))) continue;
            uint32_t p = Lerp(Lerp(pixel(p00), pixel(p01), c.w1), Lerp(pixel(p10), pixel(p11), c.w1), v.w1);
            if ((p >> 24) == 0) continue;
            row[x] = OverPremul(row[x], finish(p));
        }
    }
}

}  // namespace

void Blit(PixelTarget& t, const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
          Rgba8 mod) {
    Landing l;
    if (sw <= 0 || sh <= 0 || !(dw > 0) || !(dh > 0) || mod.a == 0 || !Land(t, sw, sh, dx, dy, dw, dh, &l)) return;
    const int x0 = l.x0, x1 = l.x1, y0 = l.y0, y1 = l.y1;
    // Premultiplied modulation: colour scales by rgb * a, alpha by a. Text is white-modulated,
    // which leaves the image as it is.
    const uint32_t ma = mod.a, mr = Div255(mod.r * ma), mg = Div255(mod.g * ma), mb = Div255(mod.b * ma);
    const uint32_t modBytes = (ma << 24) | (mr << 16) | (mg << 8) | mb;
    const bool modulated = modBytes != 0xffffffffu;
    auto modulate = [&](uint32_t p) -> uint32_t { return modulated ? ScaleEach(p, modBytes) : p; };

    // Unscaled and on the pixel grid: a plain copy with blending.
    if (l.copy) {
        const int ox = l.ox, oy = l.oy;
#if defined(__SSE2__)
        const __m128i mod16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(modBytes)), _mm_setzero_si128());
        const __m128i mod16x2 = _mm_unpacklo_epi64(mod16, mod16);
#endif
        for (int y = y0; y < y1; ++y) {
            const uint32_t* s = src + static_cast<size_t>(y - oy) * srcStride - ox;
            uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
            int x = x0;
#if defined(__SSE2__)
            BlendRow4(row + x, s + x, x1 - x, modulated, mod16x2);
            x += (x1 - x) & ~3;
#endif
            for (; x < x1; ++x) {
                uint32_t p = s[x];
                if ((p >> 24) == 0) continue;
                row[x] = OverPremul(row[x], modulate(p));
            }
        }
        return;
    }

    BlitScaled(
        t, l, src, sw, sh, srcStride, dx, dy, dw, dh, [](uint32_t p) { return p; },
        [](uint32_t any) { return (any >> 24) == 0; }, modulate);
}

void BlitCoverage(PixelTarget& t, const uint8_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw,
                  float dh, Rgba8 color) {
    Landing l;
    if (sw <= 0 || sh <= 0 || !(dw > 0) || !(dh > 0) || color.a == 0 || !Land(t, sw, sh, dx, dy, dw, dh, &l)) return;
    const int x0 = l.x0, x1 = l.x1, y0 = l.y0, y1 = l.y1;
    // The pixel for each coverage, premultiplied (base) and then modulated (shade), rounded
    // as Blit rounds the same line made as ARGB in the colour: the pictures are the same.
    const uint32_t ma = color.a;
    const uint32_t modBytes = (ma << 24) | (ma << 16) | (ma << 8) | ma;
    const bool modulated = ma != 255;
    uint32_t base[256], shade[256];
    for (uint32_t c = 0; c < 256; ++c) {
        base[c] = (c << 24) | (Div255(color.r * c) << 16) | (Div255(color.g * c) << 8) | Div255(color.b * c);
        shade[c] = modulated ? ScaleEach(base[c], modBytes) : base[c];
    }

    if (l.copy) {
        const int ox = l.ox, oy = l.oy;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src + static_cast<size_t>(y - oy) * srcStride - ox;
            uint32_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
            int x = x0;
            // Most of a line's box is empty: eight clear pixels cost one test.
            for (; x + 8 <= x1; x += 8) {
                uint64_t eight;
                std::memcpy(&eight, s + x, 8);
                if (eight == 0) continue;
                for (int i = x; i < x + 8; ++i)
                    if (s[i]) row[i] = OverPremul(row[i], shade[s[i]]);
            }
            for (; x < x1; ++x)
                if (s[x]) row[x] = OverPremul(row[x], shade[s[x]]);
        }
        return;
    }

    BlitScaled(
        t, l, src, sw, sh, srcStride, dx, dy, dw, dh, [&](uint8_t c) { return base[c]; },
        [](uint32_t any) { return any == 0; }, [&](uint32_t p) { return modulated ? ScaleEach(p, modBytes) : p; });
}

}  // namespace plat::raster
