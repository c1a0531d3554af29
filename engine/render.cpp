#include "engine/render.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"
#include "engine/world.h"

namespace eng {

void ShapePoints(Shape s, float w, float h, float corner, std::vector<Vec2>& out) {
    out.clear();
    float hw = w * 0.5f, hh = h * 0.5f;
    switch (s) {
        case Shape::Rect:
        case Shape::Icon:
            out = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
            break;
        case Shape::RoundRect: {
            float r = std::clamp(corner, 0.0f, std::min(hw, hh));
            if (r <= 0) {
                out = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                break;
            }
            const Vec2 centres[4] = {{hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
            const int seg = 6;
            for (int c = 0; c < 4; ++c) {
                float a0 = (-90.0f + 90.0f * c) * kDeg2Rad;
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
                out.push_back({hw * std::cos(a), hh * std::sin(a) / 0.8660254f});
            }
            break;
        }
        case Shape::Circle: {
            const int seg = 40;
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
    Color clear = c.WithAlpha(0);
    for (uint32_t i = 0; i < n; ++i) {
        const Vec2& p = pts[i];
        v[i] = {p.x, p.y, c};
        Vec2 d = p - centre;
        float len = d.Length();
        Vec2 o = len > 0 ? p + d * (feather / len) : p;
        v[n + i] = {o.x, o.y, clear};
    }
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
    if (!list.cmds.empty() && list.cmds.back().kind == DrawCmd::Kind::Triangles &&
        list.cmds.back().first + list.cmds.back().count == first) {
        list.cmds.back().count += count;
    } else {
        DrawCmd cmd;
        cmd.kind = DrawCmd::Kind::Triangles;
        cmd.first = first;
        cmd.count = count;
        list.cmds.push_back(std::move(cmd));
    }
}

namespace {

struct Item {
    SpriteRenderer* r;
    GameObject* o;
};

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
    const std::vector<Vec2>& Get(const SpriteLayer& l) {
        for (auto& e : entries_)
            if (e.shape == l.shape && e.w == l.width && e.h == l.height && e.corner == l.corner) return e.points;
        if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
        entries_.push_back({l.shape, l.width, l.height, l.corner, {}});
        ShapePoints(l.shape, l.width, l.height, l.corner, entries_.back().points);
        return entries_.back().points;
    }

private:
    static constexpr size_t kMaxEntries = 64;
    struct Entry {
        Shape shape;
        float w, h, corner;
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
            cmd.rect = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
            list.cmds.push_back(std::move(cmd));
            continue;
        }
        const std::vector<Vec2>& outline = outlines.Get(layer);
        pts.clear();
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
            cmd.rect = {centre.x - px * 2, centre.y - px, px * 4, px * 2};
            list.cmds.push_back(std::move(cmd));
        }
    }
}

}  // namespace

void BuildDrawList(World& world, DrawList& list) {
    list.Clear();
    list.width = world.camera().screenWidth;
    list.height = world.camera().screenHeight;
    list.clear = world.camera().background;
    thread_local std::vector<Item> items;
    items.clear();
    for (auto* r : world.roots()) Collect(r, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.r->sortingOrder < b.r->sortingOrder; });
    // Kept between frames (one per drawing thread): only the main thread builds lists today.
    thread_local OutlineCache outlines;
    thread_local std::vector<Vec2> pts;
    for (auto& it : items) DrawSprite(world, it, list, outlines, pts);
    world.ui().Layout();
    world.ui().Draw(list);
    world.sdk().DrawOverlay(list);
}

}  // namespace eng
