// The game's icons, drawn from their SVG files by our own code: SDL_image brought a dozen
// image libraries into every start (some 1.3 ms of loading, while the display starts)
// for the one format we draw. What is read is what the icons use, the common static
// subset: <svg> with width, height and viewBox; <g>; <path> (every command, arcs too),
// <rect> (rounded too), <circle>, <ellipse>, <line>, <polyline>, <polygon>; fill and stroke
// as colours (#rgb, #rrggbb, rgb(), a few names) or none, their opacities, opacity,
// stroke-width, -linejoin, -linecap, -miterlimit, fill-rule, as attributes or in style="".
// No transforms, gradients, text or CSS: such a file draws without them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::raster {

class SvgImage {
public:
    // nullptr with a one-line *error when the text is not an SVG picture.
    static std::unique_ptr<SvgImage> Parse(std::string_view text, std::string* error);

    // The picture's own size in pixels (its width and height, else its viewBox's).
    float Width() const { return width_; }
    float Height() const { return height_; }

    // The pixel size a picture scaled to fit w x h gets (one side fits exactly, the other
    // rounds up), and the scale; false when nothing would be drawn.
    bool FitSize(int w, int h, int* outW, int* outH, float* scale) const;
    // Draws the picture scaled by `scale` into w x h straight-alpha 0xAARRGGBB pixels,
    // which it clears first.
    void Rasterise(float scale, uint32_t* pixels, int w, int h, int stride) const;

    struct Point {
        float x = 0, y = 0;
    };
    // One shape's outline in the picture's units: subpaths of points and cubic curves.
    struct Segment {
        enum class Kind : uint8_t { Move, Line, Cubic, Close };
        Kind kind = Kind::Move;
        Point p[3];  // Move/Line: p[0]; Cubic: two controls and the end
    };
    struct Paint {
        bool on = false;
        float r = 0, g = 0, b = 0, a = 1;
    };
    enum class Join : uint8_t { Miter, Round, Bevel };
    enum class Cap : uint8_t { Butt, Round, Square };
    struct Shape {
        std::vector<Segment> path;
        Paint fill, stroke;
        bool evenOdd = false;
        float strokeWidth = 1;
        float miterLimit = 4;
        Join join = Join::Miter;
        Cap cap = Cap::Butt;
    };

private:
    SvgImage() = default;
    float width_ = 0, height_ = 0;
    // From the picture's units to its pixels (the viewBox's fit).
    float viewScale_ = 1, viewX_ = 0, viewY_ = 0;
    std::vector<Shape> shapes_;
    friend class SvgParser;
};

}  // namespace plat::raster
