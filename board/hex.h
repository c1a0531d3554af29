// One numbered tile: its number, its face, and the short slides it makes.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/sound.h"

namespace ambrel {

class HexGridManager;

class Hex : public eng::Component {
public:
    static constexpr int maxHexNumber = 9;
    static constexpr eng::Vec3 hexScale{0.5f, 0.5f, 0};

    eng::AudioClip maxHexSound;  // set on the template
    bool isChecked = false;
    eng::Vec3 targetPos;

    int HexNumber() const { return hexNumber; }
    void HexNumber(int n) { hexNumber = n; }
    static bool IsMaxHexNumber(int number) { return number > 8; }
    bool IsMaxHex() const { return hexNumber == 9; }
    bool IsHexBomb() const { return hexNumber > 9; }

    void IncreaseHexNumber();
    void EnableHexColor();
    void StartDisappear(eng::Vec3 finalPos);
    void StartDisappear2(eng::Vec3 finalPos);
    void StartToTargetPos(eng::Vec3 target);

    // Draws a number for a fresh group tile (no three of one number in a group).
    void SetHexNumber();
    // The numbered face of the current number, grown in.
    void RefreshHex();
    void RefreshHexColor();

    void Awake() override;
    void Start() override;

private:
    int GetRandomAvailableHexNumber();
    void RemoveAllFacesButLast();
    eng::Routine Apppear(eng::ObjRef face);
    eng::Routine Slide(eng::Vec3 dest, float rate, bool destroyAtEnd);

    HexGridManager* hexGridManager = nullptr;
    int hexNumber = -1;
};

}  // namespace ambrel
