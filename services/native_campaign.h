// The publishing SDK's native campaign video on the home screen, and its demo scene's
// pieces. Our SDK has no campaigns to show, so the view stays hidden unless one comes.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/publishing_sdk.h"
#include "engine/ui.h"

namespace ambrel {

class NativeController : public eng::Component {
public:
    eng::GameObject* border = nullptr;  // set in the scene
    std::string editorVideo;            // set in the scene
    eng::GameObject* image = nullptr;   // found at creation: the child named "Image"
    bool nativeStatus = false;
    eng::NativeCampaignPlayer* videoPlayer = nullptr;

    void Awake() override;
    void OnEnable() override { ToggleNative(true); }
    void OnDisable() override { ToggleNative(false); }
    void OnDestroy() override;
    void ToggleNative(bool show);
    void OnShow();
    void OnHide();

private:
    void SetupVideoPlayer();
};

class NativeToggler : public eng::Component {
public:
    NativeController* nativeController = nullptr;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

class NativeCampaignDemoScene : public eng::Component {};

class NativeCampaignDemoSceneCubeRotator : public eng::Component {
public:
    float speed = 2;
    void Update() override;
};

}  // namespace ambrel
