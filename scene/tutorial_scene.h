// The tutorial overlay: a thumb that shows the drag and the tap, built into the scene.
#pragma once

namespace eng {
class World;
class GameObject;
}  // namespace eng

namespace ambrel {

struct Palette;

// Builds the overlay under parent; follow is the scene object the overlay is placed by
// (the launch pad, where the taught groups wait).
eng::GameObject* BuildTutorialOverlay(eng::World& w, eng::GameObject* parent, eng::GameObject* follow,
                                      const Palette& skin);

}  // namespace ambrel
