// Fitting the game to the screen: the camera on long screens and without adverts, the
// canvas scaling, the strip behind the banner advert, one phone model's nudge and the
// loading spinner.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class CanvasScalerControl : public eng::Component {
public:
    void Awake() override;
};

class BackgroundController : public eng::Component {
public:
    // The one controller of a world is its slot (World::Slot); the banner's last height,
    // `backgroundLastHeight`, is the launch's (LaunchState).

    // The strip lives on the canvas, which every scene load makes anew, while the
    // controller lives for the process: each scene hands it its strip.
    eng::ObjRef backgroundImage;  // set in the scene
    eng::Ref<eng::RectTransform> backgroundRect;

    void ShowBannersBackground(int adHeight);
    // The scene's strip: the first load's controller takes it, a later one passes it on
    // to the controller that survives, which shows the last height on it at once.
    static void Adopt(eng::World& world, eng::GameObject* strip);

    void Awake() override;
    void OnDestroy() override;

private:
    bool registered_ = false;
};

class Galaxy_s10e : public eng::Component {
public:
    eng::RectTransform* rect = nullptr;
    float moveDownBy = 0;  // set in the scene, canvas units
    void Start() override;
};

class Loading : public eng::Component {
public:
    void Update() override;
};

}  // namespace ambrel
