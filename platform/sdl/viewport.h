// Pure geometry of the window: where the portrait game viewport sits and how window
// coordinates map into it. Kept free of SDL so it can be tested directly.
#pragma once

#include "engine/math.h"

namespace plat::sdl {

struct ViewportRect {
    int x = 0, y = 0, w = 0, h = 0;  // pixels, top-left origin
    bool operator==(const ViewportRect&) const = default;
};

// The portrait aspects the layout fills without bars, width to height.
struct Aspect {
    int w, h;
};
constexpr Aspect kWidest{3, 4}, kTallest{9, 21};

// The whole drawable when its aspect lies from 3:4 to 9:21; otherwise the largest
// rectangle of the nearer limit, centred.
ViewportRect FitPortrait(int drawableW, int drawableH);

// A point in window coordinates (what SDL's mouse events report; may differ from pixels on
// high-DPI screens) to viewport pixels with the origin at the bottom left. Points in the
// letterbox map outside [0, w) x [0, h).
eng::Vec2 WindowToViewport(float windowX, float windowY, int windowW, int windowH, int drawableW, int drawableH);

// The pixel size text and icons are rasterised at for a requested size: sizes move every
// frame during animations, so they snap up to steps of about 12% and are scaled down.
int QuantisedSize(float px);

}  // namespace plat::sdl
