#include "screens/home_manager.h"

#include <string>

#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/animator.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "screens/camera_size_control.h"
#include "screens/dont_destroy_onload_object.h"
#include "screens/game_session.h"
#include "screens/panel_manager.h"
#include "screens/play_fit.h"
#include "screens/screen_fitting.h"
#include "screens/skins.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "services/social.h"

namespace ambrel {

namespace {
PanelManager* Panels(eng::World& w) {
    GameSession* session = GameSession::CurrentIn(w);
    return session ? session->PanelMngr() : nullptr;
}

// Without a publishing service adverts count as on, so the layouts use their advert positions.
bool AdsEnabled() { return !PublishingService::Instance || PublishingService::Instance->AreAdsEnabled(); }
}  // namespace

void HomeManager::Awake() {
    scoreManager = gameObject().GetComponentInParent<ScoreManager>();
    if (PublishingService* ps = PublishingService::Instance)
        ps->AddOnRewardedVideoAvailabilityChanged(
            IPublishingService::FlagAction::Of(this, &HomeManager::OnRewardedVideoAvailabilityChanged));
}

void HomeManager::OnDestroy() {
    if (PublishingService* ps = PublishingService::Instance)
        ps->RemoveOnRewardedVideoAvailabilityChanged(
            IPublishingService::FlagAction::Of(this, &HomeManager::OnRewardedVideoAvailabilityChanged));
}

void HomeManager::OnEnable() {
    // The rest waits for the screen's first frame up: a launch that resumes a game, or a
    // retry that starts one, hides it again before anything is drawn, and an offer nobody
    // saw must neither be counted nor start its two days.
    shownPending = true;
    StartCoroutine(LogMainScreenEvent());
}

void HomeManager::Shown() {
    auto& s = world().settings();
    bool showed = starterPackShowed ? starterPackShowed() : false;
    if (s.GetInt("purchasedStarterPack", 0) == 0 && DontDestroyOnloadObject::GameCount(world()) > 0 && !showed &&
        !OfferTimeOver())
        if (auto* pm = Panels(world())) pm->ShowStarterPackPanel();
    CheckStarterPackButton();
    if (bestScoreText) bestScoreText->text = "Best score: " + std::to_string(s.GetInt(ScoreManager::PrefsBestScore, 0));
    if (coin) coin->text = std::to_string(s.GetInt("coin", 0));
    LogRvImpressionEvent();
    UpdateRvButton();
    // Once per scene load, as the screen first runs.
    if (firstShowDone) return;
    firstShowDone = true;
    if (dailyBonusDue && dailyBonusDue())
        if (auto* pm = Panels(world())) pm->ShowDailyBonusPanel();
}

void HomeManager::Update() {
    if (shownPending) {
        shownPending = false;
        Shown();
    }
    if (starterPackButton && starterPackButton->activeSelf() && OfferTimeOver()) starterPackButton->SetActive(false);
}

void HomeManager::CheckStarterPackButton() {
    if (!starterPackButton) return;
    auto& s = world().settings();
    int closes = s.GetInt("starterPackCloseCounter", 0);
    int purchased = s.GetInt("purchasedStarterPack", 0);
    // The button stands in for the popup once that has been closed at least once. When neither
    // branch applies, for example with a close count of 0, the button keeps the state it has.
    if (DontDestroyOnloadObject::GameCount(world()) > 0 && !OfferTimeOver() && closes != 0 && purchased == 0) {
        starterPackButton->SetActive(true);
        // The zoom is started once: after the first close the stored flag is set, and later calls
        // skip it.
        if (closes == 1 && s.GetInt(PrefsBouncedAnimation, 0) == 0) {
            if (auto* anim = starterPackButton->GetComponent<eng::Animator>()) anim->SetBool("zoom", true);
            s.SetInt(PrefsBouncedAnimation, 1);
        }
    } else if (purchased == 1) {
        starterPackButton->SetActive(false);
    }
}

void HomeManager::OnClickPlayButton() {
    GameSession* session = GameSession::CurrentIn(world());
    if (session && session->IsStart()) session->Play();
}

void HomeManager::OnClickCoinButton() {
    if (auto* pm = Panels(world())) pm->ShowShopPanel("HomeScreen", "AddCoinButton");
}

void HomeManager::OnClickGetCoinRVButton() {
    if (!coinRVButton) return;
    // Offline no video can come: say why rather than nothing.
    if (!InternetChecker::Status()) {
        if (auto* pm = Panels(world())) pm->ShowWarningPanel(WarningTypes::NoInternet);
        return;
    }
    coinRVButton->interactable = false;
    if (!GameSession::RewardedVideoReady()) {
        coinRVButton->interactable = true;
        return;
    }
    analytics::RvClicked(DDNAConstants::ScreenHome, DDNAConstants::RvType25Coins);
    analytics::RvWatched(DDNAConstants::ScreenHome, DDNAConstants::RvType25Coins);
    eng::Ref<HomeManager> self = this;
    PublishingService::Instance->ShowRewardedVideo([self](bool success) {
        HomeManager* h = self.get();
        if (!h) return;
        if (h->coinRVButton) h->coinRVButton->interactable = true;
        if (success && h->coinManager) h->coinManager->Add(kVideoCoins);
        if (h->coin) h->coin->text = std::to_string(h->world().settings().GetInt("coin", 0));
    });
}

void HomeManager::OnClickStarterPack() {
    Report("StarterPackButton");
    if (auto* pm = Panels(world())) pm->ShowStarterPackPanel();
}

void HomeManager::OnClickRemoveAds() {
    Report("NoAdsButton");
    if (buyRemoveAds) buyRemoveAds("HomeScreen", "NoAdsButton");
}

void HomeManager::OnRewardedVideoAvailabilityChanged(bool available) {
    UpdateRvButton();
    // A change of availability counts as an impression only while the button's screen is active.
    if (available && gameObject().activeInHierarchy()) LogRvImpressionEvent();
}

void HomeManager::Report(const char* button) { analytics::ButtonClick(DDNAConstants::ScreenHome, button); }

void HomeManager::LogRvImpressionEvent() {
    analytics::RvImpression(DDNAConstants::ScreenHome, DDNAConstants::RvType25Coins);
}

void HomeManager::UpdateRvButton() {
    // Offline it stays pressable, to tell the player why there is no video.
    if (coinRVButton) coinRVButton->interactable = GameSession::RewardedVideoReady() || !InternetChecker::Status();
}

eng::Routine HomeManager::LogMainScreenEvent() {
    co_await eng::Seconds(0.1);
    analytics::MainScreen();
}

// ------------------------------------------------------------------ HUD

void HUD::OnClickCoinButton() {
    if (auto* pm = Panels(world())) pm->ShowShopPanel("MainScreen", "AddCoinButton");
}

void HUD::OnClickChangeSkinButton() {
    SkinManager* skins = SkinManager::InstanceIn(world());
    if (!skins) return;
    // Reported with the skin being switched to.
    analytics::ButtonClick(DDNAConstants::ScreenMainScreen, skins->NextSkinData().skinName);
    skins->ChangeSkin();
}

void HUD::OnClickPauseButton() {
    // The pause button only pauses a game that is being played.
    GameSession* session = GameSession::CurrentIn(world());
    if (!session || !session->IsPlay()) return;
    analytics::ButtonClick(DDNAConstants::ScreenMainScreen, DDNAConstants::ButtonPause);
    session->Pause(true);
}

// ------------------------------------------------------------------ layouts

bool HUDLayout::IsTall(int width, int height) { return static_cast<float>(height) / static_cast<float>(width) > 1.8f; }

void HUDLayout::OnEnable() { Fit(); }

void HUDLayout::Update() {
    const auto& c = world().camera();
    if (c.screenWidth != fittedW_ || c.screenHeight != fittedH_ || CameraSizeControl::AdsShown() != fittedAds_ ||
        Launch(world()).backgroundLastHeight != fittedBanner_)
        Fit();
}

void HUDLayout::Fit() {
    const auto& c = world().camera();
    fittedW_ = c.screenWidth;
    fittedH_ = c.screenHeight;
    fittedAds_ = CameraSizeControl::AdsShown();
    fittedBanner_ = Launch(world()).backgroundLastHeight;
    // The same fit as the camera's, so that the row stands beside the pad.
    PlayFit f = FitPlay(fittedW_, fittedH_, fittedAds_, static_cast<float>(fittedBanner_));
    if (header) {
        header->anchoredPosition.y = f.headerY;
        // Across the whole screen, as the home screen's corners are: on a screen wider
        // than the reference the pause and coins sit in the same corners on both.
        header->SetAnchors({0, 1}, {1, 1});
        header->sizeDelta.x = 0;
        if (eng::GameObject* score = header->gameObject().FindChild(names::kScoreText))
            if (auto* rt = score->GetComponent<eng::RectTransform>()) {
                float x = f.wide ? f.scoreX : 0;
                rt->SetAnchors({f.wide ? 0.0f : 0.5f, 0.5f}, {f.wide ? 0.0f : 0.5f, 0.5f});
                rt->anchoredPosition.x = x;
            }
    }
    if (!footer) return;
    footer->anchoredPosition.y = f.footerY;
    // Inner buttons by the pad, outer ones beyond them, on both sides.
    const struct {
        const char* name;
        float x;
    } row[] = {{"HammerButton", -f.outerX},
               {"UndoButton", -f.innerX},
               {"ReplaceButton", f.innerX},
               {"SurpriseBoxButton", f.outerX},
               {"HintButton", -f.outerX}};  // the hint stands above the hammer
    for (const auto& r : row)
        if (eng::GameObject* o = footer->gameObject().FindChild(r.name))
            if (auto* rt = o->GetComponent<eng::RectTransform>()) rt->anchoredPosition.x = r.x;
}

void HomeLayoutGroup::Awake() { vlg = gameObject().GetComponent<eng::VerticalLayout>(); }

void HomeLayoutGroup::OnEnable() {
    // Awake finds no layout if the object has none; the padding is then left alone.
    if (!vlg) return;
    bool iphoneX = CameraSizeControl::IsIPhoneX(world());
    vlg->paddingTop = iphoneX ? 64.0f : 0.0f;
    if (AdsEnabled())
        vlg->paddingBottom = iphoneX ? 200.0f : 136.0f;
    else
        vlg->paddingBottom = iphoneX ? 64.0f : 0.0f;
}

void RotatorLayout::OnEnable() {
    // The camera fits around the pad, so its height is the same on every screen.
    eng::Vec3 p = gameObject().position();
    gameObject().SetPosition({p.x, playfit::kPadY, p.z});
}

}  // namespace ambrel
