#include "powerups/usage_captions.h"

#include <algorithm>

#include "engine/world.h"

namespace ambrel {

namespace {
const std::string kNone;
}

const std::string& UsageCaptions::Showing() const {
    return showing >= 0 ? captions[static_cast<size_t>(showing)].key : kNone;
}

void UsageCaptions::Start() { Hide(); }

void UsageCaptions::Hide() {
    showing = -1;
    target.reset();
    idleFor = 0;
    if (bubble) bubble->gameObject().SetActive(false);
    if (pointer) pointer->gameObject().SetActive(false);
}

void UsageCaptions::Update() {
    const double dt = world().time().unscaledDeltaTime;
    const bool open = playing && playing();
    // The times count in frames' steps, which a still screen's sleep does not lengthen
    // beyond Time::kMaxDelta.
    auto wakeAfter = [this](double left) { WakeIn(std::min(left, eng::Time::kMaxDelta)); };
    WakeIn(kNoWake);
    if (showing >= 0) {
        shownFor += dt;
        // Gone after its time, or as soon as its control is covered or no longer there.
        if (shownFor >= kShowSeconds || !open || !target || !target->activeInHierarchy()) {
            Hide();
            return;
        }
        Place(*target);
        wakeAfter(kShowSeconds - shownFor);
        return;
    }
    idleFor += dt;
    if (open && idleFor < kGapSeconds) wakeAfter(kGapSeconds - idleFor);
    if (!open || idleFor < kGapSeconds) return;
    auto& s = world().settings();
    for (size_t i = 0; i < captions.size(); ++i) {
        const Caption& c = captions[i];
        if (s.GetInt(c.key, 0) == 1 || !c.usableAt) continue;
        eng::GameObject* at = c.usableAt();
        if (!at) continue;
        eng::Settings::Batch mark;
        mark.SetInt(c.key, 1);
        s.Write(mark);
        showing = static_cast<int>(i);
        target = at;
        shownFor = 0;
        if (label) label->text = c.text;
        if (bubble) {
            // The pill fits its line: bold glyphs average about 0.58 of the size.
            float w = static_cast<float>(c.text.size()) * (label ? label->fontSize : 40) * 0.58f + 64;
            bubble->sizeDelta.x = w;
            if (label)
                if (auto* rt = label->gameObject().GetComponent<eng::RectTransform>()) rt->sizeDelta.x = w - 24;
            bubble->gameObject().SetActive(true);
        }
        if (pointer) pointer->gameObject().SetActive(true);
        Place(*at);
        return;
    }
}

// Above the control, kept inside the screen's width; the pointer stays over the control.
void UsageCaptions::Place(const eng::GameObject& at) {
    if (!bubble) return;
    auto& ui = world().ui();
    const float scale = std::max(ui.scaleFactor(), 1e-3f);
    const auto& cam = world().camera();
    const eng::Rect r = ui.RectOf(at);
    const eng::Vec2 c = r.Center();
    const float x = (c.x - cam.screenWidth * 0.5f) / scale;
    const float top = (r.y + r.h - cam.screenHeight * 0.5f) / scale;
    const float half = cam.screenWidth * 0.5f / scale;
    const float w = bubble->sizeDelta.x, h = bubble->sizeDelta.y;
    const float room = std::max(0.0f, half - w * 0.5f - 16);
    bubble->anchoredPosition = {std::clamp(x, -room, room), top + kLift + h * 0.5f + 14};
    if (pointer) pointer->anchoredPosition = {x, top + kLift + 6};
}

}  // namespace ambrel
