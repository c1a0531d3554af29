#include "screens/play_fit.h"

#include <algorithm>

namespace ambrel {

namespace {

using namespace playfit;

constexpr float kRefW = 1080, kRefH = 1920;
// Gaps, canvas units: under the top row, at the sides, above the banner (or the bottom
// edge, where phones keep their gesture bar), between the group and the row's buttons.
constexpr float kGapTop = 12, kGapSide = 16, kGapBanner = 20, kGapEdge = 40, kGapGroup = 14, kGapButtons = 14;
// The top row's left part (pause, skin, then the score when it is spread) and right part
// (the coin counter), canvas units from their edges.
constexpr float kLeftPart = 300, kScoreWidth = 420, kRightPart = 370;

struct Try {
    float ppu = 0;              // screen pixels per world unit
    float top = 0, bottom = 0;  // pixels above the bottom edge the play area lies between
};

Try Fit(float w, float s, float topLimit, float bottomLimit, float sideCap) {
    const float up = kBoardTop - kPadY;
    const float below = kRowBelow * s;
    float avail = topLimit - bottomLimit;
    float ppu = avail / (up + kGroupHalfHeight);
    if (kGroupHalfHeight * ppu < below) ppu = (avail - below) / up;
    ppu = std::min(ppu, (w - 2 * kGapSide * s) / (kBoardRight - kBoardLeft));
    // The row keeps clear of the group in every turn and stays on the screen.
    float rowRoom = w / (2 * s) - kGapSide - 2 * kButton - kGapButtons - kGapGroup;
    ppu = std::min(ppu, rowRoom * s / kGroupHalfWidth);
    ppu = std::min(ppu, sideCap);
    return {std::max(ppu, 1.0f), topLimit, bottomLimit};
}

}  // namespace

PlayFit FitPlay(int width, int height, bool ads, float banner) {
    const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    PlayFit f;
    const float s = std::min(w / kRefW, h / kRefH);
    f.scale = s;
    // A long screen (or the iPhone X family) keeps the top row clear of a notch.
    const float inset = h / w > 1.8f ? 20.0f : 0.0f;
    const float bannerPx = ads ? (banner > 0 ? banner : kDefaultBannerHeight) * s : 0;
    const float bottomLimit = bannerPx + (ads ? kGapBanner : kGapEdge) * s;

    const float boardW = kBoardRight - kBoardLeft;
    Try column = Fit(w, s, h - (kTopRowBottom + inset + kGapTop) * s, bottomLimit, 1e9f);
    // Spread: the top row's parts beside the board, which then reaches the top edge.
    float sideCap = (w - 2 * (std::max(kLeftPart + kScoreWidth + kGapTop, kRightPart) + kGapSide) * s) / boardW;
    Try spread = sideCap > 0 ? Fit(w, s, h - (inset + kGapTop) * s, bottomLimit, sideCap) : Try{};
    f.wide = spread.ppu > column.ppu * 1.05f;
    const Try& t = f.wide ? spread : column;

    const float below = std::max(kGroupHalfHeight * t.ppu, kRowBelow * s);
    const float used = (kBoardTop - kPadY) * t.ppu + below;
    const float spare = std::max(0.0f, t.top - t.bottom - used);
    const float padPx = t.bottom + below + spare * 0.5f;

    f.cameraSize = h / (2 * t.ppu);
    f.cameraY = kPadY - padPx / t.ppu + f.cameraSize;
    f.headerY = -inset;
    f.footerY = padPx / s;
    f.innerX = std::max(kGroupHalfWidth * t.ppu / s + kGapGroup + kButton * 0.5f, 250.0f);
    f.outerX = f.innerX + kButton + kGapButtons;
    f.scoreX = kLeftPart + kGapTop + kScoreWidth * 0.5f;
    return f;
}

}  // namespace ambrel
