// Our SVG rasteriser: the shipped icons as SDL_image draws them, the shapes and rules they
// use measured by the area they cover, and files it must refuse.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/raster/svg_raster.h"

namespace plat::raster {
namespace {

// Wraps the body in a square svg root with no viewBox, so one user unit is one pixel at scale 1
// and the tests can work out areas straight from the coordinates. A parse failure is recorded here
// without stopping the test, and null is returned, so a caller has to check the pointer before
// using it.
std::unique_ptr<SvgImage> Picture(const std::string& body, int size = 100) {
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
                       std::to_string(size) + "\">" + body + "</svg>";
    std::string error;
    auto img = SvgImage::Parse(text, &error);
    EXPECT_TRUE(img) << error << " in " << text;
    return img;
}

// Pixels covered, in whole pixels' worth of alpha, at scale 1.
double Area(const SvgImage& img) {
    // The size is cut to whole pixels, which loses nothing for the whole-numbered sizes Picture is
    // given.
    int w = static_cast<int>(img.Width()), h = static_cast<int>(img.Height());
    // The buffer starts as all zeros, so a pixel the rasteriser leaves alone adds no area.
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    img.Rasterise(1, px.data(), w, h, w);
    double a = 0;
    // Only alpha is summed, so the paint's colour is irrelevant: a fully covered pixel adds 1 and
    // one at alpha 128 adds about 0.502.
    for (uint32_t p : px) a += (p >> 24) / 255.0;
    return a;
}

// Each shape's area is worked out by geometry and compared with the alpha Area sums up. The
// square-capped line, for example, is 60 long plus 5 at each end and 10 wide, so 700, and the
// even-odd ring is 6400 less its 1600 hole, so 4800, while the non-zero one stays at 6400.
TEST(SvgRaster, ShapesCoverTheirArea) {
    const double pi = 3.14159265358979;
    struct Case {
        const char* what;
        std::string body;
        // In pixels at scale 1, already reduced for opacity and for whatever the picture's edge
        // cuts off.
        double area;
        double tolerance;  // of the area
    } cases[] = {
        {"a rectangle off the pixel grid", R"(<rect x="10.25" y="20.5" width="30.5" height="40.25"/>)", 30.5 * 40.25,
         0.002},
        {"a circle", R"(<circle cx="50" cy="50" r="30"/>)", pi * 900, 0.005},
        // The box less its corner, in which the curve keeps the triangle inside its chord
        // and two thirds of the one outside; and a circle of two arcs.
        {"a rounded rectangle", R"(<rect x="10" y="10" width="60" height="40" rx="10"/>)", 60 * 40 - (4 - pi) * 100,
         0.005},
        {"a path of lines, curves and an arc",
         R"(<path d="M10 10 H60 V30 Q60 50 40 50 L10 50 Z M70 70 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0"/>)",
         50 * 40 - 400 + 200 + 200 * 2.0 / 3 + pi * 100, 0.005},
        {"a ring, even-odd", R"(<path fill-rule="evenodd" d="M10 10 h80 v80 h-80 Z M30 30 h40 v40 h-40 Z"/>)",
         80 * 80 - 40 * 40, 0.002},
        {"the same ring, non-zero, both turning one way", R"(<path d="M10 10 h80 v80 h-80 Z M30 30 h40 v40 h-40 Z"/>)",
         80 * 80, 0.002},
        {"a butt-capped line", R"(<line x1="20" y1="50" x2="80" y2="50" stroke="#000" stroke-width="10"/>)", 600,
         0.002},
        {"a square-capped line",
         R"(<line x1="20" y1="50" x2="80" y2="50" stroke="#000" stroke-width="10" stroke-linecap="square"/>)", 700,
         0.002},
        {"a round-capped line",
         R"(<line x1="20" y1="50" x2="80" y2="50" stroke="#000" stroke-width="10" stroke-linecap="round"/>)",
         600 + pi * 25, 0.005},
        {"a mitred corner", R"(<polyline points="20,20 80,20 80,80" fill="none" stroke="#000" stroke-width="10"/>)",
         2 * 60 * 10 - 25 + 25, 0.002},  // less their overlap, plus the corner's square
        {"a bevelled corner",
         R"(<polyline points="20,20 80,20 80,80" fill="none" stroke="#000" stroke-width="10" stroke-linejoin="bevel"/>)",
         2 * 60 * 10 - 25 + 12.5, 0.002},
        {"a rounded corner",
         R"(<polyline points="20,20 80,20 80,80" fill="none" stroke="#000" stroke-width="10" stroke-linejoin="round"/>)",
         2 * 60 * 10 - 25 + pi * 25 / 4, 0.002},
        {"a closed outline, every corner joined",
         R"(<rect x="20" y="20" width="60" height="60" fill="none" stroke="#000" stroke-width="10"/>)",
         70 * 70 - 50 * 50, 0.002},
        {"half opacity", R"(<rect x="0" y="0" width="50" height="50" opacity="0.5"/>)", 1250, 0.005},
        {"none of either", R"(<rect x="0" y="0" width="50" height="50" fill="none"/>)", 0, 0},
        {"a group's paint, inherited",
         R"(<g fill="none" stroke="#fff" stroke-width="4"><line x1="10" y1="10" x2="60" y2="10"/></g>)", 200, 0.002},
        {"style declarations over attributes",
         R"(<rect x="0" y="0" width="50" height="50" fill="#000" style="fill: none; stroke:#000"/>)",
         50.5 * 50.5 - 49 * 49, 0.005},  // the outline's outer half at the picture's edge is cut
        // Numbers whose squares overflow a float: nothing beyond reach is drawn, and
        // nothing on the way divides by infinity.
        {"an arc to a point past reach", R"(<path d="M1 1 a4 3 30 1 0 5 3333333333333333333333 z"/>)", 0, 0},
        {"an arc of radii past reach", R"(<path d="M1 1 A3e30 3e30 0 1 0 50 50 z"/>)", 0, 0},
        {"a curve through a point past reach", R"(<path d="M1 1 C 3e38 -3e38 -3e38 3e38 50 50 z"/>)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = Picture(c.body);
        // Stops the whole test on a null picture, because the next line dereferences it.
        ASSERT_TRUE(img);
        // The fixed half pixel gives the cases of zero area a bound above zero and leaves room for
        // alpha rounding. At half opacity, 2500 pixels of alpha 127 or 128 sum to about 1245 or
        // 1255, both within the 6.75 allowed around 1250.
        EXPECT_NEAR(Area(*img), c.area, c.area * c.tolerance + 0.5);
    }
}

// Accepted texts must give the expected size and then rasterise; refused ones must give a null
// image and a message.
TEST(SvgRaster, ReadsWhatItCanAndRefusesWhatIsNoPicture) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        // The size expected of an accepted picture, taken from width and height or else from the
        // viewBox; refused cases leave it at zero, and it is not read for them.
        float w, h;
    } cases[] = {
        {"declaration, comment, viewBox alone",
         R"(<?xml version="1.0"?><!-- a picture --><svg viewBox="0 0 40 20"><rect width="40" height="20"/></svg>)",
         true, 40, 20},
        {"size and a viewBox of another size", R"(<svg width="64px" height="32" viewBox="0 0 16 8"/>)", true, 64, 32},
        {"an unknown element, skipped",
         R"(<svg width="8" height="8"><text x="1">hi</text><rect width="8" height="8"/></svg>)", true, 8, 8},
        {"plain text", "this is not an svg", false, 0, 0},
        {"another root", R"(<html width="8" height="8"></html>)", false, 0, 0},
        {"no size at all", R"(<svg><rect width="8" height="8"/></svg>)", false, 0, 0},
        {"a tag left open", R"(<svg width="8" height="8"><g></svg>)", false, 0, 0},
        {"a tag never ended", R"(<svg width="8" height="8"><rect width="8")", false, 0, 0},
        {"an attribute without quotes", R"(<svg width=8 height="8"/>)", false, 0, 0},
        {"something after the picture", R"(<svg width="8" height="8"/><svg width="8" height="8"/>)", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto img = SvgImage::Parse(c.text, &error);
        // Fatal on a mismatch, since the lines below choose by img alone whether to expect a
        // message or a size.
        ASSERT_EQ(img != nullptr, c.ok) << error;
        if (!img) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_FLOAT_EQ(img->Width(), c.w);
        EXPECT_FLOAT_EQ(img->Height(), c.h);
        // The pixels are not compared with anything: this call only has to get through each
        // accepted document, the one without any shapes included.
        std::vector<uint32_t> px(static_cast<size_t>(c.w * c.h));
        img->Rasterise(1, px.data(), static_cast<int>(c.w), static_cast<int>(c.h), static_cast<int>(c.w));
    }
    // A broken path draws up to its first error, as a browser does.
    auto img = Picture(R"(<path d="M0 0 H50 V50 H0 Z L oops 40 40"/>)");
    ASSERT_TRUE(img);
    // The 50 by 50 square is closed before the bad token, so it must survive whole; dropping the
    // entire path would give 0.
    EXPECT_NEAR(Area(*img), 2500, 1);
}

TEST(SvgRaster, ShippedIconsDrawAsSdlImageDrawsThem) {
    namespace fs = std::filesystem;
    // Counts the icons compared, so that a folder without any svg files fails at the end instead
    // of passing with nothing checked.
    int icons = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(AMBREL_ASSETS_DIR) / "icons")) {
        if (entry.path().extension() != ".svg") continue;
        ++icons;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        std::string error;
        auto img = SvgImage::Parse(text, &error);
        ASSERT_TRUE(img) << entry.path() << ": " << error;
        for (int size : {48, 150}) {
            SCOPED_TRACE(entry.path().filename().string() + " at " + std::to_string(size));
            // The stream reads the string's bytes in place, so text has to outlive it. A new
            // stream is opened for each size, which starts the reading from the first byte again.
            SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
            SDL_Surface* ref = IMG_LoadSizedSVG_RW(rw, size, size);
            // The sized loader does not close the stream it is given, so it is closed here, before
            // the assertion that could leave the test.
            SDL_RWclose(rw);
            ASSERT_TRUE(ref) << IMG_GetError();
            // Converted so that each pixel is a 32-bit value with alpha in the top byte, the
            // layout in which the loop below takes both images apart.
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(ref, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(ref);
            int w = 0, h = 0;
            float scale = 0;
            ASSERT_TRUE(img->FitSize(size, size, &w, &h, &scale));
            EXPECT_EQ(w, argb->w);
            EXPECT_EQ(h, argb->h);
            std::vector<uint32_t> px(static_cast<size_t>(w) * h);
            img->Rasterise(scale, px.data(), w, h, w);
            // Premultiplied, channel by channel: edges may differ by a shade, shapes may not.
            double sum = 0;
            // The size checks above do not stop the test, so the loops keep to the part both
            // images have and cannot run past either buffer.
            int rows = std::min(h, argb->h), cols = std::min(w, argb->w);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    uint32_t a = px[static_cast<size_t>(y) * w + x];
                    // SDL's pitch is in bytes and may include padding, hence the division by 4;
                    // our own rows are exactly w pixels apart.
                    uint32_t b =
                        static_cast<const uint32_t*>(argb->pixels)[static_cast<size_t>(y) * argb->pitch / 4 + x];
                    double aa = (a >> 24) / 255.0, ab = (b >> 24) / 255.0;
                    sum += std::fabs(aa - ab);
                    // Blue, green and red, each weighted by its own image's alpha, so the colour
                    // left in a fully transparent pixel counts for nothing.
                    for (int shift : {0, 8, 16})
                        sum += std::fabs((a >> shift & 255) / 255.0 * aa - (b >> shift & 255) / 255.0 * ab);
                }
            SDL_FreeSurface(argb);
            // The mean difference per channel, with alpha as the fourth. For a 48 by 48 image the
            // sum must stay below 92.16, which is about 23 pixels opaque white in one image and
            // empty in the other.
            EXPECT_LT(sum / (rows * cols * 4.0), 0.01);
        }
    }
    EXPECT_GT(icons, 0);
}

// The smaller of the two ratios sets the scale. A 40 by 20 picture in a 31 by 100 box is scaled by
// 0.775 to 31 by 15.5, which comes out as 16 rows; in a 1 by 1 box the half row still becomes 1. A
// box with no width is refused.
TEST(SvgRaster, FitsIntoTheBoxAskedFor) {
    auto wide = SvgImage::Parse(R"(<svg width="40" height="20"/>)", nullptr);
    ASSERT_TRUE(wide);
    struct Case {
        int w, h;
        bool fits;
        int outW, outH;
    } cases[] = {{80, 80, true, 80, 40}, {40, 40, true, 40, 20}, {31, 100, true, 31, 16},
                 {100, 5, true, 10, 5},  {0, 10, false, 0, 0},   {1, 1, true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int w = 0, h = 0;
        float scale = 0;
        ASSERT_EQ(wide->FitSize(c.w, c.h, &w, &h, &scale), c.fits);
        // After a refusal the outputs are not looked at, so the test asks nothing of their values.
        if (!c.fits) continue;
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
}

}  // namespace
}  // namespace plat::raster
