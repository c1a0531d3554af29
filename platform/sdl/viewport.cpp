#include "platform/sdl/viewport.h"

#include <cmath>

namespace plat::sdl {

ViewportRect FitPortrait(int drawableW, int drawableH) {
    if (drawableW <= 0 || drawableH <= 0) return {};
    ViewportRect r{0, 0, drawableW, drawableH};
    // Integer cross-multiplication, so the exact limits give exactly the drawable.
    long long w = drawableW, h = drawableH;
    if (h * kWidest.w < w * kWidest.h) {
        // Wider than 3:4, landscape too: the widest portrait layout, bars left and right.
        r.w = static_cast<int>(std::lround(static_cast<double>(h) * kWidest.w / kWidest.h));
    } else if (h * kTallest.w > w * kTallest.h) {
        r.h = static_cast<int>(std::lround(static_cast<double>(w) * kTallest.h / kTallest.w));
    }
    r.w = std::min(std::max(r.w, 1), drawableW);
    r.h = std::min(std::max(r.h, 1), drawableH);
    r.x = (drawableW - r.w) / 2;
    r.y = (drawableH - r.h) / 2;
    return r;
}

eng::Vec2 WindowToViewport(float windowX, float windowY, int windowW, int windowH, int drawableW, int drawableH) {
    float sx = windowW > 0 ? static_cast<float>(drawableW) / windowW : 1.0f;
    float sy = windowH > 0 ? static_cast<float>(drawableH) / windowH : 1.0f;
    ViewportRect vp = FitPortrait(drawableW, drawableH);
    float px = windowX * sx - vp.x;
    float py = windowY * sy - vp.y;
    return {px, vp.h - py};
}

int QuantisedSize(float px) {
    if (!(px > 0)) return 1;  // also catches NaN
    if (px > 4096) px = 4096;
    // Small sizes differ visibly per pixel; above that, geometric steps bound the count.
    if (px <= 16) return static_cast<int>(std::ceil(px));
    // Integer steps, each at most 12% above the one before.
    int step = 16;
    while (step < px) step = std::max(step + 1, static_cast<int>(step * 1.12));
    return step;
}

}  // namespace plat::sdl
