// The power-ups: hammer, replace, undo and the surprise box with its prize card.
#pragma once

#include "powerups/hammer_controller.h"
#include "powerups/surprise_box.h"
#include "powerups/trash_controller.h"
#include "powerups/undo_controller.h"

namespace ambrel::powerups {

// A game starts or is revived: the hammer and the replace may each be paid by one video
// again.
inline void OfferVideosAgain() {
    TrashController::TrashForRV = true;
    HammerController::HammerForRV = true;
}

}  // namespace ambrel::powerups
