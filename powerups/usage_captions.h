// A one-line caption by each power-up the first time it can be used, once ever: what the
// hammer, the can, the undo and the surprise box do, and what FREE means. One shows at a
// time; each is marked as shown in the settings store the moment it appears, so it
// stays shown-once across launches and kills.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class UsageCaptions : public eng::Component {
public:
    static constexpr double kShowSeconds = 4.5;  // real time
    static constexpr double kGapSeconds = 1.0;   // between two captions
    static constexpr float kLift = 22;           // canvas units between the control and the caption

    struct Caption {
        std::string key;  // settings key ("hints/..."), 1 once shown
        std::string text;
        // The control to show it by while it is usable now, else null.
        std::function<eng::GameObject*()> usableAt;
    };
    std::vector<Caption> captions;          // set in the scene, in the order they are offered
    eng::RectTransform* bubble = nullptr;   // scene: the caption's pill, hidden until needed
    eng::Text* label = nullptr;             // scene: its text
    eng::RectTransform* pointer = nullptr;  // scene: the mark between the pill and the control
    // Whether nothing covers the HUD (no popup, no advert) and a game is being played; set
    // in the scene.
    std::function<bool()> playing;

    // The key of the caption on screen, "" when none.
    const std::string& Showing() const;

    void Start() override;
    void Update() override;

private:
    void Place(const eng::GameObject& target);
    void Hide();

    int showing = -1;
    eng::ObjRef target;
    double shownFor = 0, idleFor = 0;
};

}  // namespace ambrel
