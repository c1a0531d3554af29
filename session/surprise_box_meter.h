// How full the surprise box is, as the session reports it at the end of a game. The box
// itself is a power-up, one folder up; it answers through this face (a component, so the
// box keeps a single line of bases).
#pragma once

#include "engine/object.h"

namespace ambrel {

class SurpriseBoxMeter : public eng::Component {
public:
    // Percent of the box the score has filled since it was last opened (0 to 100).
    virtual float GetFillPercent(int score) const = 0;
};

}  // namespace ambrel
