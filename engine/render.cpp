/*
 * Turns the world into one list of vertices, indices and commands in screen pixels. BuildDrawList
 * gathers the visible sprites, sorts them and draws each one: a cached outline in sprite units is
 * carried through the object's transform and the camera, then FillConvex appends it as triangles.
 * Icons and labels become commands with a rectangle instead. The UI and the overlay are appended
 * after the sprites, with layers flattened in between unless the caller keeps them. Working
 * buffers are thread_local, so their memory is reused from frame to frame.
 */
#include "engine/render.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"
#include "engine/world.h"

namespace eng {

int ArcSegments(float radiusPx, float degrees) {
    // Chords whose middle stays within a quarter pixel of the arc: at any drawn size the
    // edge reads as a curve, not as facets.
    constexpr float kTolerance = 0.25f;
    // A chord spanning angle s bows away from its arc by r * (1 - cos(s / 2)); setting that to the
    // tolerance gives this step. Radius 50 gives about 0.2 radians, so a full circle takes 32
    // chords. At or below the tolerance the formula would divide by zero or leave the range of
    // acos, hence the fixed half turn.
    float step = radiusPx > kTolerance ? 2 * std::acos(1 - kTolerance / radiusPx) : kPi;
    int n = static_cast<int>(std::ceil(degrees * kDeg2Rad / step));
    // The lower bound keeps tiny shapes recognisable: at least 8 chords for a full circle and 2
    // for a quarter.
    return std::clamp(n, std::max(2, static_cast<int>(degrees / 45)), 1024);
}

void ShapePoints(Shape s, float w, float h, float corner, std::vector<Vec2>& out, float pixelsPerUnit) {
    out.clear();
    float hw = w * 0.5f, hh = h * 0.5f;
    switch (s) {
        case Shape::Rect:
        case Shape::Icon: out = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}; break;
        case Shape::RoundRect: {
            // The radius stops at half the shorter side: a 10 x 4 box with corner 3 gets radius 2
            // and becomes a pill.
            float r = std::clamp(corner, 0.0f, std::min(hw, hh));
            if (r <= 0) {
                out = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                break;
            }
            const Vec2 centres[4] = {{hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
            const int seg = ArcSegments(r * pixelsPerUnit, 90);
            for (int c = 0; c < 4; ++c) {
                float a0 = (-90.0f + 90.0f * c) * kDeg2Rad;
                // Both ends of each quarter are included, making 4 * (seg + 1) points; the
                // straight sides arise from joining one corner's last point to the next corner's
                // first. In a pill those two coincide at the round ends, so the outline can hold
                // repeated points.
                for (int i = 0; i <= seg; ++i) {
                    float a = a0 + (kPi * 0.5f) * i / seg;
                    out.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
                }
            }
            break;
        }
        case Shape::Hexagon: {
            // Flat-topped: corners at 0, 60, ... degrees; h is the flat-to-flat height.
            for (int i = 0; i < 6; ++i) {
                float a = 60.0f * i * kDeg2Rad;
                // Dividing by sin 60 makes the flat sides land exactly on +hh and -hh, since the
                // highest corners only reach 0.866 of the circumradius.
                out.push_back({hw * std::cos(a), hh * std::sin(a) / 0.8660254f});
            }
            break;
        }
        case Shape::Circle: {
            // An ellipse is cut as finely as a circle of its longer half-axis would be.
            const int seg = ArcSegments(std::max(hw, hh) * pixelsPerUnit, 360);
            // Stops short of the full turn, since the outline closes by itself and a repeated
            // first point would add an empty edge.
            for (int i = 0; i < seg; ++i) {
                float a = 2 * kPi * i / seg;
                out.push_back({hw * std::cos(a), hh * std::sin(a)});
            }
            break;
        }
    }
}

void FillConvex(DrawList& list, const std::vector<Vec2>& pts, Color c, float feather) {
    if (pts.size() < 3 || c.a <= 0) return;
    uint32_t base = static_cast<uint32_t>(list.vertices.size());
    uint32_t first = static_cast<uint32_t>(list.indices.size());
    Vec2 centre;
    for (auto& p : pts) centre = centre + p;
    centre = centre * (1.0f / pts.size());
    uint32_t n = static_cast<uint32_t>(pts.size());
    // Sized once and written in place: this runs for every shape of every frame, and a
    // still frame's cost is mostly this list being built again.
    list.vertices.resize(base + 2 * n);
    Vertex* v = list.vertices.data() + base;
    // The rim keeps the fill's colour and loses only its alpha, so the edge fades without shifting
    // towards another colour.
    Color clear = c.WithAlpha(0);
    for (uint32_t i = 0; i < n; ++i) {
        const Vec2& p = pts[i];
        v[i] = {p.x, p.y, c};
        Vec2 d = p - centre;
        float len = d.Length();
        // The rim point lies feather pixels further out on the ray from the centre; a point
        // sitting on the centre has no direction and stays put.
        Vec2 o = len > 0 ? p + d * (feather / len) : p;
        v[n + i] = {o.x, o.y, clear};
    }
    // A fan of n - 2 triangles fills the inside and two triangles per edge make the rim: 4 points
    // give 6 + 24 = 30 indices. The loops below must write exactly this many.
    uint32_t count = 3 * (n - 2) + 6 * n;
    list.indices.resize(first + count);
    uint32_t* out = list.indices.data() + first;
    for (uint32_t i = 1; i + 1 < n; ++i) {
        *out++ = base;
        *out++ = base + i;
        *out++ = base + i + 1;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t j = (i + 1) % n;
        uint32_t a = base + i, b = base + j, ao = base + n + i, bo = base + n + j;
        *out++ = a;
        *out++ = b;
        *out++ = bo;
        *out++ = a;
        *out++ = bo;
        *out++ = ao;
    }
    // Merge with the previous triangle command to keep the list short.
    if (list.cmds.size() > list.joinFrom && list.cmds.back().kind == DrawCmd::Kind::Triangles &&
        list.cmds.back().first + list.cmds.back().count == first) {
        // Only a triangle command whose indices end where the new ones begin can grow. A text or
        // icon command in between forces a new one, which preserves the drawing order, and
        // commands before joinFrom are never extended.
        list.cmds.back().count += count;
    } else {
        DrawCmd cmd;
        cmd.kind = DrawCmd::Kind::Triangles;
        cmd.first = first;
        cmd.count = count;
        list.cmds.push_back(std::move(cmd));
    }
}

void StrokeConvex(DrawList& list, const std::vector<Vec2>& outline, float width, Color c, float feather) {
    if (outline.size() < 3 || c.a <= 0 || width <= 0) return;
    // Points closer than a hair give no direction: a pill's arcs meet in one point.
    std::vector<Vec2> pts;
    for (const Vec2& p : outline)
        if (pts.empty() || (p - pts.back()).Length() > 1e-3f) pts.push_back(p);
    while (pts.size() > 1 && (pts.front() - pts.back()).Length() <= 1e-3f) pts.pop_back();
    size_t n = pts.size();
    // Dropping near-duplicates can leave fewer than three points, which enclose nothing.
    if (n < 3) return;
    Vec2 centre;
    for (const Vec2& p : pts) centre = centre + p;
    centre = centre * (1.0f / static_cast<float>(n));
    auto inward = [&](size_t i) {  // the inward normal of edge i -> i + 1
        Vec2 d = pts[(i + 1) % n] - pts[i];
        // The length cannot be zero: neighbours closer than 1e-3, including the last and first,
        // were removed above.
        Vec2 nrm = Vec2{-d.y, d.x} * (1.0f / d.Length());
        Vec2 toCentre = centre - pts[i];
        // The sign is chosen by the side the centre lies on, so the outline may run either way
        // round.
        return nrm.x * toCentre.x + nrm.y * toCentre.y < 0 ? nrm * -1.0f : nrm;
    };
    // Four loops: clear outside, the outer edge, the inner edge, clear inside; each point
    // moves along its corner's mitre, so the band keeps its width on every side.
    uint32_t base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.resize(base + 4 * n);
    Vertex* v = list.vertices.data() + base;
    Color clear = c.WithAlpha(0);
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = inward((i + n - 1) % n), b = inward(i);
        Vec2 m = a + b;
        float len = m.Length();
        // Two nearly opposite normals cancel out and leave no mitre direction, so one edge's own
        // normal is used.
        m = len > 1e-6f ? m * (1.0f / len) : b;
        // A corner must move further than the band is wide to keep its distance from both edges.
        // At a right angle the dot product is 0.707 and k is 1.41, so a width of 2 moves the point
        // 2.83 along the diagonal. The floor of 0.2 limits k to 5, so sharp corners do not shoot
        // far across the shape.
        float k = 1.0f / std::max(0.2f, m.x * b.x + m.y * b.y);
        const Vec2& p = pts[i];
        v[i] = {p.x - m.x * feather * k, p.y - m.y * feather * k, clear};
        v[n + i] = {p.x, p.y, c};
        v[2 * n + i] = {p.x + m.x * width * k, p.y + m.y * width * k, c};
        v[3 * n + i] = {p.x + m.x * (width + feather) * k, p.y + m.y * (width + feather) * k, clear};
    }
    uint32_t first = static_cast<uint32_t>(list.indices.size());
    // Three rings between the four loops, each with n quads of 6 indices: 72 for a four-point
    // outline.
    uint32_t count = static_cast<uint32_t>(18 * n);
    list.indices.resize(first + count);
    uint32_t* out = list.indices.data() + first;
    for (uint32_t ring = 0; ring < 3; ++ring)
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t j = (i + 1) % static_cast<uint32_t>(n);
            uint32_t a = base + ring * static_cast<uint32_t>(n) + i, b = base + ring * static_cast<uint32_t>(n) + j;
            uint32_t ai = a + static_cast<uint32_t>(n), bi = b + static_cast<uint32_t>(n);
            *out++ = a;
            *out++ = b;
            *out++ = bi;
            *out++ = a;
            *out++ = bi;
            *out++ = ai;
        }
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Triangles;
    cmd.first = first;
    cmd.count = count;
    list.cmds.push_back(std::move(cmd));
}

namespace {

struct Item {
    SpriteRenderer* r;
    GameObject* o;
};

// Walks depth first with parents ahead of their children, the order that sprites of equal
// sortingOrder keep. An inactive object or a canvas cuts off its whole subtree, while a disabled
// renderer hides only itself.
void Collect(GameObject* o, std::vector<Item>& out) {
    if (!o->activeSelf()) return;
    if (o->GetComponent<Canvas>()) return;  // drawn by the UI pass
    if (auto* r = o->GetComponent<SpriteRenderer>(); r && r->enabled() && r->sprite) out.push_back({r, o});
    for (auto* c : o->children()) Collect(c, out);
}

// A layer's outline depends only on its shape and size, which stay fixed while the
// transform moves, turns and scales it; so outlines are made once, not per frame.
class OutlineCache {
public:
    // pixelsPerUnit: how large the layer is drawn, which sets how finely curves are cut;
    // taken to the next power of two so that a swelling sprite does not remake its outline
    // every frame.
    const std::vector<Vec2>& Get(const SpriteLayer& l, float pixelsPerUnit) {
        // A scale of 70 pixels per unit is cut as for 128, and anything up to 1 as for 1.
        float px = std::exp2(std::ceil(std::log2(std::max(pixelsPerUnit, 1.0f))));
        for (auto& e : entries_)
            if (e.shape == l.shape && e.w == l.width && e.h == l.height && e.corner == l.corner && e.px == px)
                return e.points;
        // The entry made first goes, however recently it was used. Erasing and appending both move
        // entries, so a reference returned by Get holds only until the next call.
        if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
        entries_.push_back({l.shape, l.width, l.height, l.corner, px, {}});
        ShapePoints(l.shape, l.width, l.height, l.corner, entries_.back().points, px);
        return entries_.back().points;
    }

private:
    static constexpr size_t kMaxEntries = 64;
    struct Entry {
        Shape shape;
        float w, h, corner, px;
        std::vector<Vec2> points;
    };
    std::vector<Entry> entries_;
};

void DrawSprite(World& world, const Item& it, DrawList& list, OutlineCache& outlines, std::vector<Vec2>& pts) {
    const Camera& cam = world.camera();
    float ppu = cam.PixelsPerUnit();
    float H = static_cast<float>(cam.screenHeight);
    Vec3 pos = it.o->position();
    Vec3 scale = it.o->lossyScale();
    float ang = it.o->rotation().EulerZ() * kDeg2Rad;
    float ca = std::cos(ang), sa = std::sin(ang);
    // Scales, turns about z and moves the point, in that order, then flips y because the camera
    // counts from the bottom and the list from the top. With the default camera (192 pixels per
    // unit), local (1, 0) on an unturned object at the origin with scale 2 lands at (924, 960).
    auto toScreen = [&](Vec2 local) {
        Vec2 s{local.x * scale.x, local.y * scale.y};
        Vec2 r{s.x * ca - s.y * sa, s.x * sa + s.y * ca};
        Vec3 sp = cam.WorldToScreenPoint({pos.x + r.x, pos.y + r.y, 0});
        return Vec2{sp.x, H - sp.y};
    };
    const Sprite& sp = *it.r->sprite;
    for (const auto& layer : sp.layers) {
        Color c = layer.color * it.r->color;
        if (layer.shape == Shape::Icon) {
            Vec2 centre = toScreen(layer.offset);
            float w = std::fabs(layer.width * scale.x) * ppu, h = std::fabs(layer.height * scale.y) * ppu;
            if (w < 0.5f || h < 0.5f) continue;
            DrawCmd cmd;
            cmd.kind = DrawCmd::Kind::Icon;
            cmd.text = layer.icon;
            cmd.color = c;
            // Rotation moves the icon's centre through its offset, but the rectangle itself stays
            // upright.
            cmd.rect = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
            list.cmds.push_back(std::move(cmd));
            continue;
        }
        // The larger of the two scales decides the detail, so a stretched curve stays smooth along
        // its longer axis.
        const std::vector<Vec2>& outline = outlines.Get(layer, ppu * std::max(std::fabs(scale.x), std::fabs(scale.y)));
        pts.clear();
        // The offset is added here and not in the cache, so equal shapes at different places share
        // one outline.
        for (auto& p : outline) pts.push_back(toScreen(p + layer.offset));
        FillConvex(list, pts, c);
    }
    if (!sp.label.empty() && sp.labelSize > 0) {
        float px = sp.labelSize * std::fabs(scale.y) * ppu;
        if (px >= 1.0f) {
            Vec2 centre = toScreen(sp.labelOffset);
            DrawCmd cmd;
            cmd.kind = DrawCmd::Kind::Text;
            cmd.text = sp.label;
            cmd.fontPx = px;
            cmd.color = sp.labelColor * it.r->color;
            // The box is sized from the font alone, not the text: at 20 pixels it is 80 x 40
            // around the centre.
            cmd.rect = {centre.x - px * 2, centre.y - px, px * 4, px * 2};
            list.cmds.push_back(std::move(cmd));
        }
    }
}

}  // namespace

void FlattenLayers(DrawList& list, size_t keep) {
    thread_local std::vector<uint8_t> moved;
    // Triangles share vertices, so each one is marked when moved; without the marks a fan's first
    // vertex would be scaled and faded once per triangle.
    moved.assign(list.vertices.size(), 0);
    for (size_t l = 0; l < list.layers.size(); ++l) {
        if (l == keep) continue;
        const DrawLayer& layer = list.layers[l];
        const float k = layer.scale;
        auto place = [&](RectPx& r) {
            // Scaling is about the screen's origin and the shift comes after: x 100 at scale 0.5
            // with dx 30 becomes 80.
            r.x = r.x * k + layer.dx;
            r.y = r.y * k + layer.dy;
            r.w *= k;
            r.h *= k;
        };
        for (uint32_t c = layer.firstCmd; c < layer.endCmd && c < list.cmds.size(); ++c) {
            DrawCmd& cmd = list.cmds[c];
            if (cmd.kind != DrawCmd::Kind::Triangles) {
                place(cmd.rect);
                cmd.fontPx *= k;
                cmd.color.a *= layer.alpha;
                continue;
            }
            for (uint32_t i = cmd.first; i < cmd.first + cmd.count && i < list.indices.size(); ++i) {
                uint32_t v = list.indices[i];
                if (v >= moved.size() || moved[v]) continue;
                moved[v] = 1;
                Vertex& at = list.vertices[v];
                at.x = at.x * k + layer.dx;
                at.y = at.y * k + layer.dy;
                at.color.a *= layer.alpha;
            }
        }
    }
    if (keep < list.layers.size()) {
        // Copied out first, because assign must not be given a reference into the vector it is
        // replacing.
        DrawLayer kept = list.layers[keep];
        list.layers.assign(1, kept);
    } else {
        list.layers.clear();
    }
}

void BuildDrawList(World& world, DrawList& list, bool keepLayers) {
    list.Clear();
    list.width = world.camera().screenWidth;
    list.height = world.camera().screenHeight;
    list.clear = world.camera().background;
    thread_local std::vector<Item> items;
    items.clear();
    for (auto* r : world.roots()) Collect(r, items);
    // Must be a stable sort, or sprites with equal sortingOrder could swap places between frames
    // and flicker.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.r->sortingOrder < b.r->sortingOrder; });
    // Kept between frames (one per drawing thread): only the main thread builds lists today.
    thread_local OutlineCache outlines;
    thread_local std::vector<Vec2> pts;
    for (auto& it : items) DrawSprite(world, it, list, outlines, pts);
    world.ui().Layout();
    world.ui().Draw(list);
    // Flattening comes before the overlay, so what DrawOverlay appends is not scaled, moved or
    // faded with a layer.
    if (!keepLayers) FlattenLayers(list);
    world.sdk().DrawOverlay(list);
}

}  // namespace eng
