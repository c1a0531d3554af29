// A draw list shaped like a full board screen, for the benchmark and the demo window.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform.h"

namespace plat::sdl::bench {

// These names are both the file stems WriteIcons creates and the names BuildBoard puts in its icon
// commands, so the two stay matched. BuildBoard's icon loop counts to 6 by hand and must change
// with this list.
inline const char* kIconNames[] = {"coin", "gear", "bomb", "hammer", "swap", "star"};

// Writes simple icons to dir/icons so the board's icon commands have files to load.
inline void WriteIcons(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "icons");
    for (const char* name : kIconNames)
        std::ofstream(dir / "icons" / (std::string(name) + ".svg"))
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
               R"(<circle cx="32" cy="32" r="28" fill="#ffffff"/><path d="M20 32 L32 14 L44 32 L32 50 Z" fill="#000000" fill-opacity="0.4"/></svg>)";
}

// Appends shapes to a draw list it does not own, one command per shape in call order. Hexagon and
// RoundedRect add vertices and indices and record the index range they used; Text and Icon add
// just a command.
class BoardBuilder {
public:
    explicit BoardBuilder(eng::DrawList& list) : l_(list) {}

    // Flat-topped hexagon: a 12-triangle fan (corners and edge midpoints) and, when
    // feather > 0, a rim of 6 quads fading to transparent.
    void Hexagon(float cx, float cy, float r, eng::Color c, float feather) {
        uint32_t centre = Vert(cx, cy, c);
        // Index of the first rim vertex, read after the centre is added and before the loop adds
        // the 12 points.
        uint32_t ring = static_cast<uint32_t>(l_.vertices.size());
        for (int i = 0; i < 12; ++i) {
            float a = eng::kPi / 6 * i;
            // A midpoint lies at r * cos(30 degrees), so for r = 100 it sits at 86.6 and the edge
            // stays straight.
            float rr = (i % 2 == 0) ? r : r * std::cos(eng::kPi / 6);  // odd points are edge midpoints
            Vert(cx + rr * std::cos(a), cy + rr * std::sin(a), c);
        }
        eng::DrawCmd cmd;
        cmd.first = static_cast<uint32_t>(l_.indices.size());
        // The modulo closes the fan: the last triangle joins point 11 to point 0.
        for (uint32_t i = 0; i < 12; ++i) Tri(centre, ring + i, ring + (i + 1) % 12);
        if (feather > 0) {
            uint32_t outer = static_cast<uint32_t>(l_.vertices.size());
            for (int i = 0; i < 6; ++i) {
                float a = eng::kPi / 3 * i;
                Vert(cx + (r + feather) * std::cos(a), cy + (r + feather) * std::sin(a), c.WithAlpha(0));
            }
            for (uint32_t i = 0; i < 6; ++i) {
                // Even ring points are the corners, so the rim skips the midpoints. For i = 5 the
                // quad runs from ring + 10 back to ring + 0, and from outer + 5 to outer + 0.
                uint32_t i0 = ring + 2 * i, i1 = ring + (2 * i + 2) % 12;
                uint32_t o0 = outer + i, o1 = outer + (i + 1) % 6;
                Tri(i0, o0, o1);
                Tri(i0, o1, i1);
            }
        }
        // 36 indices for the fan, 72 with the feather rim.
        cmd.count = static_cast<uint32_t>(l_.indices.size()) - cmd.first;
        l_.cmds.push_back(cmd);
    }

    // A rectangle with corners rounded by 4-triangle fans.
    void RoundedRect(float x, float y, float w, float h, float rad, eng::Color c) {
        eng::DrawCmd cmd;
        cmd.first = static_cast<uint32_t>(l_.indices.size());
        // A full-height middle and two side strips that stop short of the corners. The pieces do
        // not overlap, so a translucent colour would not be blended twice. rad must be at most
        // half of w and of h.
        Quad(x + rad, y, w - 2 * rad, h, c);
        Quad(x, y + rad, rad, h - 2 * rad, c);
        Quad(x + w - rad, y + rad, rad, h - 2 * rad, c);
        const float cxs[] = {x + rad, x + w - rad, x + w - rad, x + rad};
        const float cys[] = {y + rad, y + rad, y + h - rad, y + h - rad};
        for (int k = 0; k < 4; ++k) {
            uint32_t centre = Vert(cxs[k], cys[k], c);
            uint32_t first = static_cast<uint32_t>(l_.vertices.size());
            for (int i = 0; i <= 4; ++i) {
                // With y growing downwards, k = 0 sweeps from 180 to 270 degrees, the top left
                // corner, and each next k turns a quarter further, matching the order of cxs and
                // cys.
                float a = eng::kPi / 2 * (k + 2) + eng::kPi / 8 * i;
                Vert(cxs[k] + rad * std::cos(a), cys[k] + rad * std::sin(a), c);
            }
            for (uint32_t i = 0; i < 4; ++i) Tri(centre, first + i, first + i + 1);
        }
        cmd.count = static_cast<uint32_t>(l_.indices.size()) - cmd.first;
        l_.cmds.push_back(cmd);
    }

    void Text(std::string text, eng::RectPx rect, float px, eng::Color c) {
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Text;
        cmd.text = std::move(text);
        cmd.fontPx = px;
        cmd.color = c;
        cmd.rect = rect;
        l_.cmds.push_back(cmd);
    }

    void Icon(std::string name, eng::RectPx rect, eng::Color c) {
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Icon;
        // The icon's name travels in the text field; kind tells the two uses apart.
        cmd.text = std::move(name);
        cmd.color = c;
        cmd.rect = rect;
        l_.cmds.push_back(cmd);
    }

private:
    // Returns the new vertex's index in the whole list, not within the shape, so shapes can follow
    // one another in the same buffers.
    uint32_t Vert(float x, float y, eng::Color c) {
        l_.vertices.push_back({x, y, c});
        return static_cast<uint32_t>(l_.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { l_.indices.insert(l_.indices.end(), {a, b, c}); }
    void Quad(float x, float y, float w, float h, eng::Color c) {
        uint32_t a = Vert(x, y, c), b = Vert(x + w, y, c), d = Vert(x + w, y + h, c), e = Vert(x, y + h, c);
        Tri(a, b, d);
        Tri(a, d, e);
    }
    // A reference, so the list must outlive the builder.
    eng::DrawList& l_;
};

// The board screen at w x h: 56 cells, 56 tiles with numbers, 20 connectors, UI texts and
// icons. pulse (0..1) grows one tile and its number, as a merge animation does.
inline void BuildBoard(eng::DrawList& list, int w, int h, float pulse = 0) {
    // Starts from an empty list, so the same one can be passed again for each frame.
    list.Clear();
    list.width = w;
    list.height = h;
    list.clear = eng::Color::Hex(0x1d2733);
    BoardBuilder b(list);
    const float r = 0.11f * w;
    // 2% of the radius, but at least 1.5: a width of 400 gives r = 44 and 0.88, which is raised to
    // 1.5.
    const float feather = std::max(1.5f, r * 0.02f);
    const int cols = 7, rows = 8;
    const float dx = 1.5f * r * 0.86f, dy = std::sqrt(3.0f) * r * 0.86f;
    const float x0 = (w - dx * (cols - 1)) / 2, y0 = h * 0.22f;
    // Rows are 0.8 dy apart and odd columns sit half of that, 0.4 dy, lower, which gives the
    // honeycomb stagger.
    auto centre = [&](int c, int rr) { return std::pair{x0 + c * dx, y0 + rr * dy * 0.8f + (c % 2) * dy * 0.4f}; };
    for (int c = 0; c < cols; ++c)
        for (int rr = 0; rr < rows; ++rr) {
            auto [x, y] = centre(c, rr);
            b.Hexagon(x, y, r * 0.98f, eng::Color::Hex(0x2c3a4a), 0);
        }
    for (int i = 0; i < 20; ++i) {
        // The integer division comes first, so connectors fill rows 0, 2 and 4: i = 19 lands in
        // column 5, row 4.
        auto [x, y] = centre(i % cols, i / cols * 2);
        b.RoundedRect(x + r * 0.3f, y - r * 0.12f, r * 0.7f, r * 0.24f, r * 0.1f, eng::Color::Hex(0xd8c7a0));
    }
    const unsigned palette[] = {0xe8a33d, 0x5fb3a1, 0xd65a5a, 0x6d8fd6, 0xa970c9, 0x8bc34a, 0xf06292};
    int n = 0;
    for (int c = 0; c < cols; ++c)
        for (int rr = 0; rr < rows; ++rr, ++n) {
            auto [x, y] = centre(c, rr);
            // Tile 17 is column 2, row 1, since n counts down each column of 8. At pulse 1 it is
            // 1.2 times its size.
            float grow = (n == 17) ? 1 + 0.2f * pulse : 1;
            b.Hexagon(x, y, r * 0.8f * grow, eng::Color::Hex(palette[n % 7]), feather);
            // Powers of two from 2 to 2048, repeating every 11 tiles: n = 10 gives 2048 and n = 11
            // gives 2 again.
            int value = 1 << (1 + n % 11);
            b.Text(std::to_string(value), {x - r, y - r * 0.5f, 2 * r, r}, r * 0.5f * grow,
                   n % 3 ? eng::Color(1, 1, 1) : eng::Color::Hex(0x222222));
        }
    const char* ui[] = {"Score", "12840", "Best", "30512", "Level 7", "Next", "Undo", "Shop", "Daily", "x3"};
    for (int i = 0; i < 10; ++i) {
        // The first five texts share the top line and the rest the bottom one: i = 7 starts at 0.4
        // w.
        float x = (i % 5) * w / 5.0f, y = (i < 5) ? h * 0.03f : h * 0.92f;
        b.Text(ui[i], {x, y, w / 5.0f, h * 0.05f}, h * 0.022f, eng::Color(1, 1, 1, 0.9f));
    }
    for (int i = 0; i < 6; ++i)
        b.Icon(kIconNames[i], {w * (0.05f + 0.16f * i), h * 0.86f, w * 0.08f, w * 0.08f}, eng::Color::Hex(0xffd54f));
}

}  // namespace plat::sdl::bench
