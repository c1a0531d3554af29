// Keeps the popups' images made while they are hidden: after a presented frame, now and
// then, one hidden popup (or screen) is drawn as it will look open into a list of its own, and the
// renderer makes what that list needs behind the frames. The frame a popup opens in then
// rasterises nothing new, whatever the skin or window size has become since.
#pragma once

#include <cstddef>

#include "engine/platform.h"

namespace eng {
class World;
}

namespace ambrel::app {

class PopupForesight {
public:
    // After a frame was presented by renderer.
    void Presented(eng::World& world, eng::Renderer& renderer);

private:
    // Presented frames between two popups, once every popup has been seen: a whole round
    // then takes a few seconds, and costs one small list every so often.
    static constexpr int kFramesBetween = 20;
    static constexpr int kFramesAfterMissing = 4;
    // The first frames are the start's: they have enough to make of their own.
    static constexpr int kFramesFirst = 10;
    size_t next_ = 0;
    int wait_ = kFramesFirst;
    bool roundDone_ = false;
    eng::DrawList list_;
};

}  // namespace ambrel::app
