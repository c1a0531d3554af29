// The player's reduce-motion switch. Decorative motion (shakes, bounces, pulses, swells,
// rising banners) asks it and is shortened or left out; nothing that times the game
// does, so rules, waits and replays are the same either way.
#pragma once

#include "engine/object.h"

namespace eng {

class MotionPreference : public Component {
public:
    static constexpr const char* Key = "ReduceMotion";
    bool reduce = false;

    // False in a world without the switch. Cheap: asked by animations every frame.
    static bool Reduced(World& world);
    // 1 for full motion, 0 when reduced: what decorative amplitudes are multiplied by.
    static float Amount(World& world) { return Reduced(world) ? 0.0f : 1.0f; }
    void Set(bool on);
    void Awake() override;
};

}  // namespace eng
