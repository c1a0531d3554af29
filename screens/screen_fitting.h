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
    static inline BackgroundController* Instance = nullptr;
    static inline int backgroundLastHeight = 0;

    eng::GameObject* backgroundImage = nullptr;  // set in the scene
    eng::RectTransform* backgroundRect = nullptr;

    void ShowBannersBackground(int adHeight);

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
