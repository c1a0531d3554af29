// eng::Renderer for the page's canvas: the band rasteriser draws each frame into an RGBA
// buffer at the canvas's backing size, which goes to the screen as a WebGL texture (a
// shader swaps the channels), or with putImageData where WebGL is missing. With WebGL, a
// popup's screen-wide dim splits the frame in layers: what lies beneath, the popup's card
// as it rests, and what lies above go up as textures of their own, and the shader puts
// the dim between them and grows and fades the card, so a popup opening redraws neither
// the screen beneath nor its card each frame. Text is drawn
// by the browser's canvas text and icons from the SVG files, both read back once and
// cached as images.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/platform.h"
#include "platform/raster/band_raster.h"
#include "platform/sdl/lru_cache.h"

namespace plat::web {

class WebRenderer : public eng::Renderer {
public:
    WebRenderer();
    // Follows the canvas's backing size; true when it changed (the canvas is blank then).
    bool Resize(int w, int h);
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void Render(const eng::DrawList& list) override;
    // With WebGL: a popup's card grows and fades in on the screen, drawn once.
    bool ComposesLayers() const override;
    // An icon the last frame drew was still loading, and has arrived since (or a retried
    // load brought it): the same list draws a fuller picture.
    bool WantsRedraw() const override;
    // The page has no files: a screenshot is the test's or the browser's business.
    bool SaveScreenshot(const std::string& path, std::string* error) override;
    // The list's texts are made ahead, a few at a time, by PrepareSome.
    void Prepare(const eng::DrawList& list) override;
    // Between frames: makes prepared texts for about ms; false once none are left.
    bool PrepareSome(double ms);
    // Between frames, with time to spare: makes one buffer a popup's first opening would
    // otherwise make in its frame; false once there is none left to make.
    bool PrepareLayers();
    // Between frames: draws the moving layer of list (a hidden popup drawn as it rests
    // open, eng::UiSystem::DrawHidden) into a kept layer's texture, so that the popup's
    // first opening finds its card made, and makes the images of the rest of the list.
    // False when it could not be made whole (no layers on this page, an icon still
    // loading): worth trying again later. A card drawn as it was costs no drawing.
    bool PrepareMoving(const eng::DrawList& list);
    // Bytes the kept moving layers hold in memory (the buffer they are drawn through), and
    // in their textures.
    size_t MovingBytes() const { return movingPixels_.size() * sizeof(uint32_t); }
    size_t MovingTextureBytes() const;
    // What the last frame cost, ms: drawing it into the buffer, and handing it over.
    double RasterMs() const { return rasterMs_; }
    double PresentMs() const { return presentMs_; }
    RenderSplit LastRenderSplit() const override { return split_; }
    // For the page's tests: each of the next n frames is drawn whole a second time, into a
    // buffer of its own, and compared with the frame drawn in parts.
    void CheckFrames(int n) { checksLeft_ = n; }
    int CheckedFrames() const { return checked_; }
    int MismatchedFrames() const { return mismatched_; }

    // The part of the screen a layer covers, backing pixels: the whole screen, or for a
    // moving layer the box round its card, so each kept card costs its own size.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    };

private:
    struct Image {
        std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB
        int w = 0, h = 0;
        uint64_t id = 0;  // never reused, so a frame's rasteriser can tell images apart
        bool Ok() const { return w > 0 && h > 0; }
    };

    // The frame's layers with WebGL: beneath the dim (opaque), a moving layer drawn as it
    // rests (a popup's card; eng::DrawLayer), and what lies above both (premultiplied,
    // clear where nothing is drawn). Without WebGL everything is beneath.
    enum { kBelow, kMoving, kAbove, kLayers };
    struct Layer {
        raster::BandRaster raster{1};
        std::vector<uint32_t> pixels;       // beneath and above; a moving layer's are movingPixels_
        std::vector<raster::Rect> changed;  // within box
        Box box;
        // A moving layer: its texture is to be made anew (clear) at the next upload, and
        // what it was last drawn from (Signature; 0 unknown).
        bool fresh = true;
        uint64_t drawn = 0;
    };
    // What the screen makes of the layers: the dim over the one beneath, and the moving one
    // scaled, moved (backing pixels) and faded from its rest.
    struct Compose {
        raster::Rgba8 dim;  // a = 0: none
        float scale = 1, dx = 0, dy = 0, alpha = 1;
        bool operator==(const Compose& o) const {
            return dim.r == o.dim.r && dim.g == o.dim.g && dim.b == o.dim.b && dim.a == o.dim.a && scale == o.scale &&
                   dx == o.dx && dy == o.dy && alpha == o.alpha;
        }
    };
    // Sizes l's pixels to box (the frame when empty), clear, as a new texture is: its
    // first frame draws only what it holds.
    void Ready(Layer& l, Box box);
    // As Ready for a kept moving layer: its pixels are movingPixels_, grown to fit.
    void ReadyMoving(Layer& l, Box box);
    // What the moving layer cut_.moving of list draws into movingBox_ (xy_ and rgba_
    // holding the list's vertices): equal values draw equal pixels.
    uint64_t Signature(const eng::DrawList& list) const;
    // The moving layer's texture (slot) read back into out, for the frame checks.
    bool ReadMoving(int slot, std::vector<uint32_t>* out) const;
    // The box round a layer's commands, xy_ holding the list's vertices; a pixel to spare
    // on each side, so the texture's filtering meets clear at its edges.
    Box BoxOf(const eng::DrawList& list, const eng::DrawLayer& layer) const;
    // Which kept moving layer draws this one (its commands' texts and kinds tell popups
    // apart).
    int MovingSlot(const eng::DrawList& list, const eng::DrawLayer& layer);
    // Where the list's last screen-wide translucent dim is: its command and the index of
    // its first triangle, with its colour; false when there is none.
    bool FindDim(const eng::DrawList& list, size_t* cmd, uint32_t* at, raster::Rgba8* colour) const;
    // A triangle that covers no pixel's centre.
    bool OffScreen(const uint32_t* v) const;
    // The list's vertices in backing pixels (xy_, rgba_).
    void TakeVertices(const eng::DrawList& list);
    // The layer that moves on the screen: the first after the last dim, when it begins
    // right over it; -1 for none (the list's other layers are flattened).
    int MovingLayer(const eng::DrawList& list, size_t* dimCmd, uint32_t* dimAt, uint32_t* dimEnd);
    // The frame's cut into layers: the dim's command, its first triangle and the end of
    // its soft edge, and the moving layer's index in the list (-1 none).
    struct Cut {
        size_t dimCmd = 0;
        uint32_t dimAt = 0, dimEnd = 0;
        int moving = -1;
    };
    Cut cut_;
    // As cut_ says, xy_ and rgba_ holding the list's vertices; into[kMoving] and
    // into[kAbove] null: everything beneath.
    // into[kBelow] null: only the moving layer, into movingBox_.
    void Record(const eng::DrawList& list, raster::BandRaster* const* into, uint32_t* const* pixels);
    // Where the list's moving layer goes, and its vertices moved there.
    Box movingBox_;
    std::vector<float> movingXy_;
    float ox_ = 0, oy_ = 0;           // what texts and icons are moved by, into the layer being drawn
    bool iconsMissing_ = false;       // an icon drawn since Record began was still loading
    bool screenMissesIcons_ = false;  // and one of the last frame's
    void DrawText(const eng::DrawCmd& cmd);
    void DrawIcon(const eng::DrawCmd& cmd);
    // face: 0 regular, 1 bold, 2 the display face.
    const Image* TextLine(const std::string& line, int px, int face, uint32_t rgb, float* lineH);
    void Present();

    int w_ = 0, h_ = 0;
    double rasterMs_ = 0, presentMs_ = 0;
    RenderSplit split_;
    int iconEpoch_ = 0;      // icons arrived when the last frame was drawn
    Layer layers_[kLayers];  // kMoving unused: the moving layer is one of moving_
    // Moving layers kept drawn as they rest, one per popup (made ahead, or lately open): a
    // popup opened shows its card without drawing a pixel. The game has a dozen popups.
    // Their pixels live in their textures: they are drawn through one buffer, the size of
    // the largest, and only the parts drawn are handed over from it.
    static constexpr int kMovingKept = 16;
    Layer moving_[kMovingKept];
    std::vector<uint32_t> movingPixels_;
    bool movingSkipped_ = false;  // the frame's moving layer stands as it was drawn
    uint64_t movingKey_[kMovingKept] = {};
    long movingUsed_[kMovingKept] = {};
    long renders_ = 0;
    int movingSlot_ = -1;  // the frame's, or -1
    int shownSlot_ = 0;    // bound on the screen
    std::vector<uint32_t>& frame_ = layers_[kBelow].pixels;
    Compose compose_, shownCompose_;
    // Only what changed since the last frame is drawn and handed over: while a group is
    // dragged that is the group and the cells it shadows, a small part of the screen.
    std::vector<raster::Rect>& changed_ = layers_[kBelow].changed;
    std::vector<int32_t> changedXy_;  // each layer's changed rectangles in turn, as x0, y0, x1, y1
    eng::DrawList flat_;              // a list with its layers but the moving one flattened
    eng::DrawList prepared_;          // texts to make ahead, from the back
    int preparedW_ = 0, preparedH_ = 0;
    uint64_t nextImageId_ = 1;
    bool wholeFrames_ = false;        // "?redraw=whole": every frame drawn whole, for comparison
    std::vector<uint32_t> swizzled_;  // RGBA byte order, for putImageData
    mutable int mode_ = 0;            // 0 unknown, 1 WebGL, 2 putImageData
    raster::BandRaster& raster_ = layers_[kBelow].raster;
    raster::BandRaster* into_ = &raster_;  // what the frame being recorded goes to
    int checksLeft_ = 0, checked_ = 0, mismatched_ = 0;
    std::vector<uint32_t> check_[kLayers];
    float scaleX_ = 1, scaleY_ = 1;
    std::vector<float> xy_;
    std::vector<raster::Rgba8> rgba_;
    // Images the caches dropped while a frame was recorded; the rasteriser reads them in
    // Finish, so they are freed after it.
    std::vector<std::vector<uint32_t>> retired_;
    sdl::LruCache<Image> texts_;
    sdl::LruCache<Image> icons_;
    std::unordered_set<std::string> warned_;
};

}  // namespace plat::web
