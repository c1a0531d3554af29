// The tutorial, as far as spawning needs it: until the tutorial exists, it counts as done.
#pragma once

namespace eng {
class World;
}

namespace ambrel {

class TipController {
public:
    static bool IsTipCompleted(eng::World&) { return completedForTests; }
    // Tests switch it off to see the numbers of a first game.
    static inline bool completedForTests = true;
};

}  // namespace ambrel
