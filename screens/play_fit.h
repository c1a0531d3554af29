// Where play stands on a screen of any shape: the zoom that fits the board, the waiting
// group on its pad and the power-up row beside it between the HUD's top row and the banner
// strip, and where the HUD puts its pieces to match. One function, so the camera, the pad
// and the HUD cannot disagree.
#pragma once

namespace ambrel {

namespace playfit {
// The launch pad's height in the world, on every screen: low enough that a group brought
// back to it and let go returns instead of landing.
constexpr float kPadY = -2.3f;
constexpr float kPadX = 1.9035f;
// The board's cells with their outlines, in world units.
constexpr float kBoardLeft = -0.41f, kBoardRight = 4.26f, kBoardBottom = -0.36f, kBoardTop = 5.92f;
// How far a waiting group reaches from the pad's centre in any turn (the pad's ring too).
constexpr float kGroupHalfWidth = 1.05f, kGroupHalfHeight = 1.1f;
// The banner strip a shown banner takes when it has not told its height yet, canvas units.
constexpr float kDefaultBannerHeight = 130;
// The power-up buttons' side, and how far their price pills hang below their centre.
constexpr float kButton = 150;
constexpr float kRowBelow = 115;
// The bottom of the HUD's top row's controls (its buttons and the score), from the top.
constexpr float kTopRowBottom = 180;
}  // namespace playfit

struct PlayFit {
    float cameraSize = 0;  // half the view's height, world units
    float cameraY = 0;
    float scale = 1;  // screen pixels per canvas unit
    // Canvas units: the header's offset from the top edge, the row's centre above the
    // bottom edge, and the row's inner and outer button centres from the screen's centre.
    float headerY = 0;
    float footerY = 0;
    float innerX = 0, outerX = 0;
    // A wide screen spreads the HUD's top row to the window's corners, the score beside
    // the board's top left, so that the board can take the whole height.
    bool wide = false;
    float scoreX = 0;  // wide only: the score's centre from the left edge, canvas units
};

// `banner` is the banner's reported height in canvas units (0: none told yet).
PlayFit FitPlay(int width, int height, bool ads, float banner);

}  // namespace ambrel
