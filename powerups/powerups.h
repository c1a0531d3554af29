// The power-ups: hammer, replace, undo and the surprise box with its prize card.
#pragma once

#include "board/launch_state.h"
#include "powerups/hammer_controller.h"
#include "powerups/surprise_box.h"
#include "powerups/trash_controller.h"
#include "powerups/undo_controller.h"

namespace ambrel::powerups {

// A game starts or is revived: the hammer and the replace may each be paid by one video
// again.
inline void OfferVideosAgain(eng::World& w) {
    LaunchState& launch = Launch(w);
    launch.TrashForRV = true;
    launch.HammerForRV = true;
}

}  // namespace ambrel::powerups
