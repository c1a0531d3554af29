/*
 * Counts merges until Reset, raises the combo number from the third merge on, and shows each combo
 * as a banner that appears over the merge, rises, fades and is destroyed one second after it
 * wakes.
 */
#include "resolution/combo_manager.h"

#include "engine/motion.h"
#include "engine/world.h"

namespace ambrel {

bool ComboMananger::MakeCombo(eng::Vec3 position) {
    ++mergeCount;
    // A combo does not reset mergeCount, so each merge after the third makes another: five merges
    // give false, false, then combos 1, 2 and 3.
    if (mergeCount < ComboMergeCount) return false;
    ++comboNumber;
    if (comboPrefab) {
        eng::GameObject* banner = world().Instantiate(*comboPrefab, &gameObject());
        banner->SetLocalScale({1, 1, 1});
        if (auto* cc = banner->GetComponent<ComboControl>()) cc->SetComboNumber(comboNumber);
        banner->SetPosition(world().camera().WorldToScreenPoint(position));
    }
    return true;
}

void ComboControl::Awake() {
    comboText = gameObject().GetComponentInChildren<eng::Text>(true);
    world().Destroy(&gameObject(), 1.0);
}

void ComboControl::Start() {
    startPosition = gameObject().position();
    startColor = comboText ? comboText->color : eng::Color{};
    transparentColor = startColor.WithAlpha(0);
}

void ComboControl::SetComboNumber(int n) {
    if (comboText) comboText->text = n < 2 ? "COMBO!" : "COMBO X" + std::to_string(n);
}

void ComboControl::Update() {
    float unit = world().ui().scaleFactor();
    eng::Vec3 p = gameObject().position();
    // Reduced motion: the banner fades where it appeared instead of rising.
    bool still = eng::MotionPreference::Reduced(world());
    if (!still) p.y += 2 * unit;
    gameObject().SetPosition(p);
    // At 2 units a frame the fade starts on the fourth step, once the banner is 8 units up.
    if (still || eng::Vec3::Distance(p, startPosition) > 6 * unit) {
        t += world().time().deltaTime * 0.7f;
        if (comboText)
            comboText->color = eng::Color::Lerp(startColor, transparentColor, eng::Smoothstep01(eng::Smoothstep01(t)));
    }
}

// ------------------------------------------------------------------ coins

}  // namespace ambrel
