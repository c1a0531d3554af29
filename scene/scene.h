// The one scene: every named object, every template, the HUD, the layout and the art.
#pragma once

#include "engine/math.h"
#include "screens/play_fit.h"

namespace eng {
class World;
}

namespace ambrel {

// Where things stand, in world units.
namespace layout {
constexpr eng::Vec3 kPad{playfit::kPadX, playfit::kPadY, 0};  // the launch pad, where a new group waits
constexpr float kCameraSize = 5.4f;                           // half the view height
constexpr eng::Vec3 kCamera{1.925f, 1.85f, -10};
}  // namespace layout

// Builds the scene into the world (also what a reload calls).
void BuildScene(eng::World& world);

}  // namespace ambrel
