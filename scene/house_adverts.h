// The SDK's dialogs in the game's colours, and the game's own campaigns for its advert
// slots: both follow the skin.
#pragma once

#include <vector>

#include "engine/publishing_sdk.h"
#include "screens/skins.h"

namespace eng {
class GameObject;
}

namespace ambrel {

// The look of the SDK's dialogs in a skin: the game's popup colours.
eng::OverlayLook OverlayLookOf(const Palette& skin);

// The house adverts shown to a player of the selected skin, one row each.
std::vector<eng::HouseAdvert> HouseAdvertsFor(eng::World& w, const SkinManager& skins);

// Hands the SDK the look and the campaigns now and at every skin change.
class SdkLook : public SkinBehaviour {
public:
    void OnSkin() override;
};

void BuildSdkLook(eng::GameObject* canvas);

}  // namespace ambrel
