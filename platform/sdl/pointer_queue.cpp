/*
 * Apply takes events from the front of the queue until the frame has its edge, and held_ carries
 * the press from one frame to the next.
 */
#include "platform/sdl/pointer_queue.h"

namespace plat::sdl {

void PointerQueue::Apply(eng::InputState& input) {
    bool edge = false;
    while (!pending_.empty()) {
        const Event& e = pending_.front();
        if (e.type == Type::Down) {
            if (held_) {  // a second press without a release: treat as a move
                input.pointer = e.pos;
            } else {
                // A release was already reported this frame, so this press stays queued: down, up,
                // down, up arriving together take four frames.
                if (edge) break;
                held_ = true;
                input.pointerDown = true;
                input.pointer = e.pos;
                pending_.pop_front();
                break;
            }
        } else if (e.type == Type::Up || e.type == Type::Cancel) {
            // A release with no press before it only moves the pointer.
            if (held_) {
                if (edge) break;
                edge = true;
                held_ = false;
                input.pointerUp = true;
                input.pointerCancelled = e.type == Type::Cancel;
            }
            input.pointer = e.pos;
        } else {
            input.pointer = e.pos;
        }
        pending_.pop_front();
    }
    input.pointerHeld = held_;
}

}  // namespace plat::sdl
