/*
 * Runs a state machine one step per Update: the first transition that applies, in the order they
 * were added, is taken, then the current clip's time moves on and its function poses the object.
 * Play, the default state and transitions all go through Enter, which restarts the time and
 * applies the new clip at 0. An end is recorded in one Update and can be acted on by a transition
 * in the next.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"

namespace eng {

void Animator::Play(const std::string& state) { Enter(state); }

void Animator::Enter(const std::string& state) {
    current_ = state;
    t_ = 0;
    ended_ = false;
    auto it = states_.find(state);
    if (it != states_.end() && it->second.apply) it->second.apply(gameObject(), 0);
}

void Animator::OnEnable() {
    if (current_.empty() && !default_.empty()) Enter(default_);
}

void Animator::Update() {
    for (const auto& tr : transitions_) {
        if (!tr.from.empty() && tr.from != current_) continue;
        bool take = false;
        if (!tr.trigger.empty()) {
            auto it = triggers_.find(tr.trigger);
            if (it != triggers_.end() && it->second) {
                take = true;
                triggers_.erase(it);
            }
        } else if (!tr.flag.empty()) {
            // Without the test on tr.to, a flag that stays set would restart its target state on
            // each Update.
            take = GetBool(tr.flag) == tr.flagValue && tr.to != current_;
        } else if (tr.onEnd) {
            take = ended_;
        }
        if (take) {
            Enter(tr.to);
            break;
        }
    }
    auto it = states_.find(current_);
    if (it == states_.end()) {
        WakeIn(kNoWake);
        return;
    }
    AnimClip& clip = it->second;
    // A clip may hold still for a while and move again: it runs frame by frame to its end,
    // and the frame after (where a transition on the end is taken).
    WakeIn(0);
    t_ += world().time().deltaTime;
    float at = t_;
    if (t_ >= clip.length) {
        if (!ended_) {
            ended_ = true;
            if (clip.apply) clip.apply(gameObject(), clip.length);
            if (!clip.endEvent.empty() && onEvent) onEvent(clip.endEvent);
            if (clip.loop) {
                // The overshoot carries over: a clip of length 1 that reached 1.25 goes on from
                // 0.25. The lower bound keeps fmod from a zero divisor.
                t_ = std::fmod(t_, std::max(clip.length, 1e-6f));
                ended_ = false;
            }
            return;
        }
        at = clip.length;
        WakeIn(kNoWake);
    }
    if (clip.apply) clip.apply(gameObject(), at);
}

}  // namespace eng
