#include "engine/motion.h"

#include "engine/world.h"

namespace eng {

bool MotionPreference::Reduced(World& world) {
    // Found once per scene: the reference reads empty after a reload, so it is found again.
    auto& slot = world.Slot<MotionPreference>();
    if (!slot) slot = world.FindObjectOfType<MotionPreference>();
    return slot && slot->reduce;
}

void MotionPreference::Awake() { reduce = world().settings().GetInt(Key, 0) == 1; }

void MotionPreference::Set(bool on) {
    reduce = on;
    world().settings().SetInt(Key, on ? 1 : 0);
}

}  // namespace eng
