/*
 * Turns the game's requests into calls on the current world's SDK, and the SDK's reports into the
 * facade's own events. Awake settles which copy survives, loads the ads flag and subscribes;
 * OnDestroy undoes this for the surviving copy alone. Purchase, music and video-readiness reports
 * arrive through the handlers subscribed there. The ads flag is held in memory and in the
 * settings, and DisableAdsPermanently writes both.
 */
#include "services/publishing_service.h"

#include "engine/debug_log.h"
#include "engine/world.h"

namespace ambrel {

namespace {
// Indexed by the enum's value, so the order must match InterstitialLocation; a missing entry would
// leave a null pointer at the end.
constexpr const char* kLocationNames[kInterstitialLocationCount] = {
    "SCENE_TRANSITIONS", "ACHIEVEMENT_WON", "BACK_TO_MAIN_MENU", "FAIL",         "GENERIC_LOCATION",
    "IN_SCENE",          "POST_LEVEL",      "PRE_LEVEL",         "REPLAY_LEVEL", "RETRY",
};
// The SDK's analytics target for the game's events.
constexpr int kAnalyticsTarget = 4;
}  // namespace

const char* InterstitialLocationName(InterstitialLocation location) {
    // Both ends are checked before indexing, as a cast can put any int in the enum: 3 gives
    // "FAIL", 10 gives "".
    int i = static_cast<int>(location);
    return i >= 0 && i < kInterstitialLocationCount ? kLocationNames[i] : "";
}

eng::PublishingSdk& PublishingService::Sdk() const { return world().sdk(); }

void PublishingService::Awake() {
    // Every copy sets the SDK up and asks for the banner, also one about to go.
    Sdk().Setup();
    Sdk().ShowBanner();
    // A facade of another world (a finished test's) is not ours to yield to.
    if (Instance && Instance != this && &Instance->world() == &world()) {
        // The extra copy leaves before subscribing; otherwise each SDK report would be handled
        // twice. Its whole game object goes, not just this component.
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    gameObject().DontDestroyOnLoad();
    // The setting stores the opposite of the flag: a missing key reads as 0 and gives true, a
    // stored 1 gives false.
    mAreAdsEnabled = world().settings().GetInt(DISABLE_ADS_KEY, 0) == 0;
    // Comes before InitBilling so that a purchase reported during billing start-up already finds
    // its handler.
    SubscribeToKalpEvents();
    if (!billingInitCallback_) billingInitCallback_ = [](int) {};
    Sdk().InitBilling(billingInitCallback_);
}

void PublishingService::OnDestroy() {
    // A copy that yielded in Awake never subscribed, and must not clear the survivor's Instance.
    if (Instance != this) return;
    UnsubscribeFromKalpEvents();
    // Only the end of the world removes the surviving facade; a later world makes its own.
    Instance = nullptr;
}

void PublishingService::SubscribeToKalpEvents() {
    Sdk().PauseGameMusic.Add(eng::Callback<bool>::Of(this, &PublishingService::OnPauseGameMusicEvent));
    Sdk().BillingPurchased.Add(
        eng::Callback<const eng::PurchaseResult&>::Of(this, &PublishingService::OnBillingPurchased));
    // So the home screen's video button follows the network, not only each showing.
    Sdk().RewardedVideoReadyChanged.Add(eng::Callback<bool>::Of(this, &PublishingService::OnRewardedVideoReadyChanged));
}

void PublishingService::UnsubscribeFromKalpEvents() {
    // A freshly built callback works here because removal matches on object and method, not on the
    // callback object that was added.
    Sdk().RewardedVideoReadyChanged.Remove(
        eng::Callback<bool>::Of(this, &PublishingService::OnRewardedVideoReadyChanged));
    Sdk().BillingPurchased.Remove(
        eng::Callback<const eng::PurchaseResult&>::Of(this, &PublishingService::OnBillingPurchased));
    Sdk().PauseGameMusic.Remove(eng::Callback<bool>::Of(this, &PublishingService::OnPauseGameMusicEvent));
}

void PublishingService::OnPauseGameMusicEvent(bool isMute) {
    if (isMute)
        OnMuteSound.Raise();
    else
        OnUnmuteSound.Raise();
}

void PublishingService::OnBillingPurchased(const eng::PurchaseResult& result) {
    // mainId stands in when the report carries no item id.
    const std::string& id = result.item.id.empty() ? result.item.mainId : result.item.id;
    if (result.resultCode == eng::PurchaseCode::Failed) {
        OnPurchaseFailed.Raise(id);
        return;
    }
    // Any other code, or Bought with a non-zero errorCode, ends here with no event and no change.
    if (result.resultCode != eng::PurchaseCode::Bought || result.errorCode != 0) return;
    auto& settings = world().settings();
    // A second report of an item already granted (a restore, a repeated notification)
    // must not grant it again.
    if (id.find(kNoAdsIdPart) != std::string::npos && settings.GetInt(DISABLE_ADS_KEY, 0) == 1) return;
    if (id.find(kStarterIdPart) != std::string::npos && settings.GetInt(kPurchasedStarterPackKey, 0) == 1) return;
    // The SDK decides which products remove ads; the text tests above only stop repeats. A first
    // "noads" report finds 0 and may store 1, and the next one returns early.
    if (Sdk().IsNoAdsProduct(id)) DisableAdsPermanently();
}

bool PublishingService::IsRewardedVideoAvailable() { return Sdk().IsRewardedVideoReady(); }

void PublishingService::ShowRewardedVideo(std::function<void(bool)> resultDelegate) {
    Sdk().ShowRewardedVideo("", std::move(resultDelegate));
}

bool PublishingService::ShowInterstitial(InterstitialLocation, std::function<void()>) { return true; }

void PublishingService::LogEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters) {
    // The pointer refers to the local optional, so it holds only during this call. Absent
    // parameters become null; an empty map is still passed as a map.
    Sdk().LogEvent(kAnalyticsTarget, eventName, parameters ? &*parameters : nullptr, false, false);
}

void PublishingService::LogTimedEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters) {
    LogEvent(eventName, std::move(parameters));
}

void PublishingService::EndTimedEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters) {
    Sdk().EndTimedEvent(eventName, parameters ? &*parameters : nullptr);
}

void PublishingService::PurchaseItem(const std::string& itemId) {
    eng::DebugLog("Orv PurchaseItem + itemId " + itemId);
    // The id is captured by value, since the result may come after the caller's string is gone.
    // This callback only logs; the ads flag is changed in OnBillingPurchased.
    Sdk().Purchase(itemId, [itemId](const eng::PurchaseResult& r) {
        eng::DebugLog("Orv PurchaseItem " + itemId + "  result  " + eng::ToString(r));
    });
}

void PublishingService::RestorePurchases(const std::string&) {
    if (!restoreCallback_) restoreCallback_ = [](bool) {};
    Sdk().RestorePurchases(restoreCallback_);
}

void PublishingService::DisableAdsPermanently() {
    // Memory serves AreAdsEnabled at once; the setting serves the next Awake and the repeat test
    // in OnBillingPurchased.
    mAreAdsEnabled = false;
    world().settings().SetInt(DISABLE_ADS_KEY, 1);
}

void PublishingService::ShowRateUs() { Sdk().ShowRateUs(); }

void PublishingService::ShowLeaderboard() { Sdk().ShowLeaderboard("mainmenu"); }

void PublishingService::ReportScore(const LeaderboardId&, int64_t) { Sdk().ShowLeaderboard(""); }

void PublishingService::Share(const std::string& body, const std::string& filePath, const std::string& url,
                              const std::string& subject, const std::string& mimeType) {
    // Filled by position with neighbouring texts, so a swapped pair would still compile.
    Sdk().ShowShareSheet({body, filePath, url, subject, mimeType, kShareChooserTitle});
}

}  // namespace ambrel
