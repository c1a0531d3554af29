// eng::Renderer for the page's canvas: the band rasteriser draws each frame into an RGBA
// buffer at the canvas's backing size, which goes to the screen as a WebGL texture (a
// shader swaps the channels), or with putImageData where WebGL is missing. Text is drawn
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
    // An icon was still loading: the same list draws a fuller picture once it is here.
    // An icon still loading, or one that arrived after the last frame (a retried load).
    bool WantsRedraw() const override;
    // The page has no files: a screenshot is the test's or the browser's business.
    bool SaveScreenshot(const std::string& path, std::string* error) override;
    // What the last frame cost, ms: drawing it into the buffer, and handing it over.
    double RasterMs() const { return rasterMs_; }
    double PresentMs() const { return presentMs_; }
    // For the page's tests: each of the next n frames is drawn whole a second time, into a
    // buffer of its own, and compared with the frame drawn in parts.
    void CheckFrames(int n) { checksLeft_ = n; }
    int CheckedFrames() const { return checked_; }
    int MismatchedFrames() const { return mismatched_; }

private:
    struct Image {
        std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB
        int w = 0, h = 0;
        uint64_t id = 0;  // never reused, so a frame's rasteriser can tell images apart
        bool Ok() const { return w > 0 && h > 0; }
    };

    void Record(const eng::DrawList& list, raster::BandRaster& into, uint32_t* pixels);
    void DrawText(const eng::DrawCmd& cmd);
    void DrawIcon(const eng::DrawCmd& cmd);
    // face: 0 regular, 1 bold, 2 the display face.
    const Image* TextLine(const std::string& line, int px, int face, uint32_t rgb, float* lineH);
    void Present();

    int w_ = 0, h_ = 0;
    double rasterMs_ = 0, presentMs_ = 0;
    int iconEpoch_ = 0;         // icons arrived when the last frame was drawn
    std::vector<uint32_t> frame_;
    // Only what changed since the last frame is drawn and handed over: while a group is
    // dragged that is the group and the cells it shadows, a small part of the screen.
    std::vector<raster::Rect> changed_;
    std::vector<int32_t> changedXy_;  // changed_ as x0, y0, x1, y1 for the page
    uint64_t nextImageId_ = 1;
    bool wholeFrames_ = false;  // "?redraw=whole": every frame drawn whole, for comparison
    std::vector<uint32_t> swizzled_;  // RGBA byte order, for putImageData
    int mode_ = 0;                    // 0 unknown, 1 WebGL, 2 putImageData
    raster::BandRaster raster_{1};
    raster::BandRaster* into_ = &raster_;  // what the frame being recorded goes to
    int checksLeft_ = 0, checked_ = 0, mismatched_ = 0;
    std::vector<uint32_t> check_;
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
