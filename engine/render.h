// World-space drawing: sprites made of simple shapes, with an optional centred label.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/platform.h"

namespace eng {

class World;

enum class Shape { Rect, RoundRect, Hexagon, Circle, Icon };

// One filled shape of a sprite, in the sprite's own units (world units at scale 1).
struct SpriteLayer {
    Shape shape = Shape::Rect;
    Vec2 offset;                  // centre
    float width = 1, height = 1;  // hexagon: flat-topped, width = 2 x circumradius
    float corner = 0;             // RoundRect corner radius
    Color color;
    std::string icon;  // Icon: name of an SVG under assets/icons
};

struct Sprite {
    std::vector<SpriteLayer> layers;
    std::string label;  // drawn centred above the layers, bold
    Color labelColor{1, 1, 1, 1};
    float labelSize = 0;  // text height in sprite units
    Vec2 labelOffset;
};
using SpritePtr = std::shared_ptr<const Sprite>;

class SpriteRenderer : public Component {
public:
    SpritePtr sprite;
    Color color{1, 1, 1, 1};  // multiplies every layer and the label
    int sortingOrder = 0;
};

// Appends a filled convex polygon (screen pixels, top-left origin) with a one-pixel
// feathered rim, so edges look smooth without multisampling.
void FillConvex(DrawList& list, const std::vector<Vec2>& pts, Color c, float feather = 1.0f);
// Appends the band just inside a convex outline (screen pixels), `width` wide, with
// feathered edges: a ring that follows the outline's shape.
void StrokeConvex(DrawList& list, const std::vector<Vec2>& outline, float width, Color c, float feather = 1.0f);
// Outline points of a shape centred at the origin, in its own units; curves are cut finely
// enough for one unit drawn as pixelsPerUnit pixels.
void ShapePoints(Shape s, float w, float h, float corner, std::vector<Vec2>& out, float pixelsPerUnit = 1);
// Chords for an arc of that radius (pixels) and angle, so that it shows no facets.
int ArcSegments(float radiusPx, float degrees);

// Fills the list with the world's sprites (by sorting order, then hierarchy order) and
// then its UI canvas, for a viewport of the camera's screen size.
// keepLayers: the list's layers stay drawn at rest, for a renderer that composes them
// (Renderer::ComposesLayers); otherwise they are flattened, drawn as they are shown.
void BuildDrawList(World& world, DrawList& list, bool keepLayers = false);
// Each of the list's layers but list.layers[keep] put where it is shown, scaled, moved and
// faded; list.layers then holds the kept one alone, or none.
void FlattenLayers(DrawList& list, size_t keep = static_cast<size_t>(-1));

}  // namespace eng
