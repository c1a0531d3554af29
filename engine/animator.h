// Animator: named states playing clips written as code, triggers and flags that move
// between states, and named events when a clip ends.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {

struct AnimClip {
    float length = 1;  // seconds
    bool loop = false;
    // Applies the clip at a time in [0, length].
    std::function<void(GameObject&, float)> apply;
    std::string endEvent;  // sent once each time the clip reaches its end
};

class Animator : public Component {
public:
    struct Transition {
        std::string from;  // empty: from any state
        std::string to;
        std::string trigger;  // taken when this trigger is set...
        std::string flag;     // ...or when this flag has flagValue
        bool flagValue = true;
        bool onEnd = false;  // ...or when the clip of `from` has ended
    };

    void AddState(const std::string& name, AnimClip clip) { states_[name] = std::move(clip); }
    void AddTransition(Transition t) { transitions_.push_back(std::move(t)); }
    void SetDefaultState(const std::string& name) { default_ = name; }
    void SetTrigger(const std::string& name) { triggers_[name] = true; }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    void SetBool(const std::string& name, bool v) { flags_[name] = v; }
    bool GetBool(const std::string& name) const {
        auto it = flags_.find(name);
        return it != flags_.end() && it->second;
    }
    void Play(const std::string& state);
    const std::string& state() const { return current_; }
    float stateTime() const { return t_; }
    std::function<void(const std::string&)> onEvent;

    void OnEnable() override;
    void Update() override;

private:
    void Enter(const std::string& state);
    std::map<std::string, AnimClip> states_;
    std::vector<Transition> transitions_;
    std::map<std::string, bool> triggers_;
    std::map<std::string, bool> flags_;
    std::string default_;
    std::string current_;
    float t_ = 0;
    bool ended_ = false;
};

}  // namespace eng
