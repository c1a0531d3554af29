// Combos: three merges in one move make a combo, and each one shows its banner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class ComboControl : public eng::Component {
public:
    void SetComboNumber(int n);
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    eng::Text* comboText = nullptr;
    eng::Vec3 startPosition;
    eng::Color startColor;
    eng::Color transparentColor;
    float t = 0;
};

class ComboMananger : public eng::Component {
public:
    static constexpr int ComboScore = 10;
    static constexpr int ComboMergeCount = 3;
    const eng::Template* comboPrefab = nullptr;  // set in the scene: the banner

    bool MakeCombo(eng::Vec3 position);
    void Reset() {
        mergeCount = 0;
        comboNumber = 0;
    }
    int ComboNumber() const { return comboNumber; }
    void ComboNumber(int v) { comboNumber = v; }
    // Merges counted towards the next combo (a hammer's chain leaves its merges counted).
    int MergeCount() const { return mergeCount; }
    void MergeCount(int v) { mergeCount = v; }

private:
    int mergeCount = 0;
    int comboNumber = 0;
};

}  // namespace ambrel
