// The game's one facade over the publishing SDK: analytics, rewarded videos, the no-ads
// purchase and the ads-enabled flag, the leaderboard, rate-us and sharing, and the
// SDK's sound notifications turned into the game's own mute and unmute events.
//
// A few callers reach the SDK directly, through world().sdk(): interstitials (with
// InterstitialLocationName), purchases of coin packs and the starter pack with their own
// callbacks, image sharing, the promotion stand, privacy settings and consent, and the
// banner status notification.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/params.h"
#include "engine/publishing_sdk.h"
#include "resolution/leaderboard_id.h"

namespace ambrel {

// The advert placements. The SDK is handed the value's name as text.
enum class InterstitialLocation {
    // The values double as indices into the name table in the .cpp, so they must run from 0
    // without gaps. Renumbering or inserting one without moving its text would send the SDK
    // another placement's name.
    SCENE_TRANSITIONS = 0,
    ACHIEVEMENT_WON = 1,
    BACK_TO_MAIN_MENU = 2,
    FAIL = 3,
    GENERIC_LOCATION = 4,
    IN_SCENE = 5,
    POST_LEVEL = 6,
    PRE_LEVEL = 7,
    REPLAY_LEVEL = 8,
    // The highest value; a placement added after it needs 10, a count of 11 and an eleventh name.
    RETRY = 9,
};
// Sizes the name table and bounds the lookup, so it must stay one above the highest value: with
// RETRY at 9, indices 0 to 9 pass and 10 is refused.
constexpr int kInterstitialLocationCount = 10;

// "FAIL", "BACK_TO_MAIN_MENU", ...; "" for a value outside the ten.
const char* InterstitialLocationName(InterstitialLocation location);

// What callers may ask of the publishing side without knowing the SDK or the component behind it.
// Listeners get an add and a remove for each event but no way to raise one; raising stays with the
// implementation. The aliases fix what a listener receives: nothing, a flag, an item id, or an
// item id with a flag.
class IPublishingService {
public:
    using Action = eng::Callback<>;
    using FlagAction = eng::Callback<bool>;
    using ItemAction = eng::Callback<const std::string&>;
    using ItemRestoreAction = eng::Callback<const std::string&, bool>;

    // Virtual, so that deleting through an interface pointer would run the full destructor of the
    // implementing class.
    virtual ~IPublishingService() = default;

    // ---- events: add appends, remove takes one registration of the same object and method
    virtual void AddOnMuteSound(Action a) = 0;
    // Takes a reference because the callback is only compared, whereas add takes a value it can
    // move into the list. A listener that goes away before the facade must remove itself, or the
    // event keeps a callback to a dead object.
    virtual void RemoveOnMuteSound(const Action& a) = 0;
    virtual void AddOnUnmuteSound(Action a) = 0;
    virtual void RemoveOnUnmuteSound(const Action& a) = 0;
    virtual void AddOnSceneTransitionShown(Action a) = 0;
    virtual void RemoveOnSceneTransitionShown(const Action& a) = 0;
    virtual void AddOnSessionStartShown(Action a) = 0;
    virtual void RemoveOnSessionStartShown(const Action& a) = 0;
    virtual void AddOnSessionStartHidden(Action a) = 0;
    virtual void RemoveOnSessionStartHidden(const Action& a) = 0;
    // The flag is the new readiness, passed on as the SDK reports it. It tells of changes only, so
    // a new listener should first ask IsRewardedVideoAvailable for the present state.
    virtual void AddOnRewardedVideoAvailabilityChanged(FlagAction a) = 0;
    virtual void RemoveOnRewardedVideoAvailabilityChanged(const FlagAction& a) = 0;
    virtual void AddOnPurchaseOrRestoreSucceeded(ItemRestoreAction a) = 0;
    virtual void RemoveOnPurchaseOrRestoreSucceeded(const ItemRestoreAction& a) = 0;
    // The text is the id of the item whose purchase failed. It is passed by reference, so a
    // listener that needs it later must copy it.
    virtual void AddOnPurchaseFailed(ItemAction a) = 0;
    virtual void RemoveOnPurchaseFailed(const ItemAction& a) = 0;
    virtual void AddOnGameServicesLoginSucceeded(Action a) = 0;
    virtual void RemoveOnGameServicesLoginSucceeded(const Action& a) = 0;
    virtual void AddOnGameServicesLoginFailed(Action a) = 0;
    virtual void RemoveOnGameServicesLoginFailed(const Action& a) = 0;
    virtual void AddOnGameServicesLogout(Action a) = 0;
    virtual void RemoveOnGameServicesLogout(const Action& a) = 0;
    virtual void AddOnNewSession(Action a) = 0;
    virtual void RemoveOnNewSession(const Action& a) = 0;
    virtual void AddOnRestartGame(Action a) = 0;
    virtual void RemoveOnRestartGame(const Action& a) = 0;

    // ---- operations
    virtual bool IsRewardedVideoAvailable() = 0;
    // resultDelegate is called once: true when the video was watched and the reward is due.
    virtual void ShowRewardedVideo(std::function<void(bool)> resultDelegate) = 0;
    virtual bool ShowInterstitial(InterstitialLocation location, std::function<void()> completion) = 0;
    virtual bool ShowAppShelf() = 0;
    virtual void ReportPurchase(const std::string& price, const std::string& currencyCode,
                                const std::string& productId) = 0;
    // parameters may be absent (not the same as empty).
    virtual void LogEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters = std::nullopt) = 0;
    virtual void LogTimedEvent(const std::string& eventName,
                               std::optional<eng::ParamMap> parameters = std::nullopt) = 0;
    virtual void EndTimedEvent(const std::string& eventName,
                               std::optional<eng::ParamMap> parameters = std::nullopt) = 0;
    // Returns before the outcome is known. A failure reported by the SDK's purchase notification
    // reaches listeners through the purchase-failed event.
    virtual void PurchaseItem(const std::string& itemId) = 0;
    virtual void RestorePurchases(const std::string& itemId) = 0;
    // Tells whether adverts may be shown as far as the no-ads purchase goes; it says nothing about
    // an advert being loaded.
    virtual bool AreAdsEnabled() = 0;
    // The interface has no way back: once called, ads stay off in this run and, through the saved
    // setting, in later ones.
    virtual void DisableAdsPermanently() = 0;
    virtual void ShowRateUs() = 0;
    virtual bool IsLoggedInGameServices() = 0;
    virtual void LoginGameServices() = 0;
    virtual void LogoutGameServices() = 0;
    virtual void ShowLeaderboard() = 0;
    virtual void ReportScore(const LeaderboardId& leaderboardId, int64_t score) = 0;
    virtual void Share(const std::string& body, const std::string& filePath, const std::string& url,
                       const std::string& subject, const std::string& mimeType) = 0;
};

// Joins the engine's component life cycle to the interface: the engine drives Awake and OnDestroy,
// and callers use the rest. The add and remove methods only forward to the public events below, so
// a listener added either way lands in the same list and can be removed either way.
class PublishingService : public eng::Component, public IPublishingService {
public:
    // Shared by the whole process, not by one world. It is null until the first Awake and again
    // after the surviving facade's OnDestroy, so callers that may run outside that span must test
    // it. It does not own the object; the world does.
    static inline PublishingService* Instance = nullptr;

    // Raised when the SDK asks for the game's music to pause, with OnUnmuteSound as its
    // counterpart when the pause ends. One SDK flag feeds both: true raises this one, false the
    // other.
    eng::Event<> OnMuteSound;
    eng::Event<> OnUnmuteSound;
    eng::Event<> OnSceneTransitionShown;
    eng::Event<> OnSessionStartShown;
    eng::Event<> OnSessionStartHidden;
    // Raised from OnRewardedVideoReadyChanged with the SDK's flag unchanged, and only while this
    // facade is subscribed, that is, after its Awake.
    eng::Event<bool> OnRewardedVideoAvailabilityChanged;
    eng::Event<const std::string&, bool> OnPurchaseOrRestoreSucceeded;
    // Raised only for the Failed result code. Other unsuccessful results raise nothing, so a
    // screen that waits for an answer cannot rely on this event alone.
    eng::Event<const std::string&> OnPurchaseFailed;
    eng::Event<> OnGameServicesLoginSucceeded;
    eng::Event<> OnGameServicesLoginFailed;
    eng::Event<> OnGameServicesLogout;
    eng::Event<> OnNewSession;
    eng::Event<> OnRestartGame;

    // Starts as true and is settled by Awake from the setting, so a read before Awake ignores an
    // earlier no-ads purchase.
    bool mAreAdsEnabled = true;
    static constexpr const char* DISABLE_ADS_KEY = "publishing_service/are_ads_disabled";

    // The no-ads and starter-pack tests of a purchase report look for these in the id.
    static constexpr const char* kNoAdsIdPart = "noads";
    // Matched anywhere in the id and case-sensitively: "starter" is found in "com.x.starter1" but
    // not in "StarterPack".
    static constexpr const char* kStarterIdPart = "starter";
    // Only read by this class, as 1 for a pack already granted; whoever grants the pack must store
    // it under this same key for the repeat test to work.
    static constexpr const char* kPurchasedStarterPackKey = "purchasedStarterPack";
    static constexpr const char* kShareChooserTitle = "Select App To Share With:";

    // Safe to meet more than once in a world: the first copy becomes Instance and later ones
    // destroy themselves. SDK set-up and the banner request still run for each copy.
    void Awake() override;
    // Has an effect only for the copy held in Instance, and reaches the SDK through the world,
    // which must therefore still be usable at this point.
    void OnDestroy() override;

    // ---- IPublishingService
    void AddOnMuteSound(Action a) override { OnMuteSound.Add(std::move(a)); }
    void RemoveOnMuteSound(const Action& a) override { OnMuteSound.Remove(a); }
    void AddOnUnmuteSound(Action a) override { OnUnmuteSound.Add(std::move(a)); }
    void RemoveOnUnmuteSound(const Action& a) override { OnUnmuteSound.Remove(a); }
    void AddOnSceneTransitionShown(Action a) override { OnSceneTransitionShown.Add(std::move(a)); }
    void RemoveOnSceneTransitionShown(const Action& a) override { OnSceneTransitionShown.Remove(a); }
    void AddOnSessionStartShown(Action a) override { OnSessionStartShown.Add(std::move(a)); }
    void RemoveOnSessionStartShown(const Action& a) override { OnSessionStartShown.Remove(a); }
    void AddOnSessionStartHidden(Action a) override { OnSessionStartHidden.Add(std::move(a)); }
    void RemoveOnSessionStartHidden(const Action& a) override { OnSessionStartHidden.Remove(a); }
    void AddOnRewardedVideoAvailabilityChanged(FlagAction a) override {
        OnRewardedVideoAvailabilityChanged.Add(std::move(a));
    }
    void RemoveOnRewardedVideoAvailabilityChanged(const FlagAction& a) override {
        OnRewardedVideoAvailabilityChanged.Remove(a);
    }
    void AddOnPurchaseOrRestoreSucceeded(ItemRestoreAction a) override {
        OnPurchaseOrRestoreSucceeded.Add(std::move(a));
    }
    void RemoveOnPurchaseOrRestoreSucceeded(const ItemRestoreAction& a) override {
        OnPurchaseOrRestoreSucceeded.Remove(a);
    }
    void AddOnPurchaseFailed(ItemAction a) override { OnPurchaseFailed.Add(std::move(a)); }
    void RemoveOnPurchaseFailed(const ItemAction& a) override { OnPurchaseFailed.Remove(a); }
    void AddOnGameServicesLoginSucceeded(Action a) override { OnGameServicesLoginSucceeded.Add(std::move(a)); }
    void RemoveOnGameServicesLoginSucceeded(const Action& a) override { OnGameServicesLoginSucceeded.Remove(a); }
    void AddOnGameServicesLoginFailed(Action a) override { OnGameServicesLoginFailed.Add(std::move(a)); }
    void RemoveOnGameServicesLoginFailed(const Action& a) override { OnGameServicesLoginFailed.Remove(a); }
    void AddOnGameServicesLogout(Action a) override { OnGameServicesLogout.Add(std::move(a)); }
    void RemoveOnGameServicesLogout(const Action& a) override { OnGameServicesLogout.Remove(a); }
    void AddOnNewSession(Action a) override { OnNewSession.Add(std::move(a)); }
    void RemoveOnNewSession(const Action& a) override { OnNewSession.Remove(a); }
    void AddOnRestartGame(Action a) override { OnRestartGame.Add(std::move(a)); }
    void RemoveOnRestartGame(const Action& a) override { OnRestartGame.Remove(a); }

    // Asks the SDK at each call and keeps no copy, so the answer can change between this test and
    // ShowRewardedVideo.
    bool IsRewardedVideoAvailable() override;
    // The delegate is moved on to the SDK, which reports the result straight to it; the facade
    // neither keeps it nor grants the reward.
    void ShowRewardedVideo(std::function<void(bool)> resultDelegate) override;
    bool ShowInterstitial(InterstitialLocation location, std::function<void()> completion) override;
    bool ShowAppShelf() override { return true; }
    void ReportPurchase(const std::string&, const std::string&, const std::string&) override {}
    void LogEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters = std::nullopt) override;
    void LogTimedEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters = std::nullopt) override;
    void EndTimedEvent(const std::string& eventName, std::optional<eng::ParamMap> parameters = std::nullopt) override;
    void PurchaseItem(const std::string& itemId) override;
    void RestorePurchases(const std::string& itemId) override;
    // Answers from memory, so a change made to the setting elsewhere is not seen until another
    // Awake reads it.
    bool AreAdsEnabled() override { return mAreAdsEnabled; }
    void DisableAdsPermanently() override;
    void ShowRateUs() override;
    bool IsLoggedInGameServices() override { return true; }
    void LoginGameServices() override {}
    void LogoutGameServices() override {}
    void ShowLeaderboard() override;
    void ReportScore(const LeaderboardId& leaderboardId, int64_t score) override;
    void Share(const std::string& body, const std::string& filePath, const std::string& url, const std::string& subject,
               const std::string& mimeType) override;

private:
    // Must stay the mirror of UnsubscribeFromKalpEvents: a subscription added to one needs its
    // removal in the other, or the SDK would keep calling a destroyed facade.
    void SubscribeToKalpEvents();
    void UnsubscribeFromKalpEvents();
    void OnPauseGameMusicEvent(bool isMute);
    // Guards against repeated reports by the saved settings rather than by memory, so a restore
    // after a restart is recognised too.
    void OnBillingPurchased(const eng::PurchaseResult& result);
    void OnRewardedVideoReadyChanged(bool ready) { OnRewardedVideoAvailabilityChanged.Raise(ready); }
    // Const although it returns a mutable reference: the SDK belongs to the world, not to this
    // object's own state.
    eng::PublishingSdk& Sdk() const;

    // Filled with an empty function when unset, so the SDK is handed something callable. It is
    // kept as a member and passed again on later use; restoreCallback_ follows the same pattern in
    // RestorePurchases.
    std::function<void(int)> billingInitCallback_;
    std::function<void(bool)> restoreCallback_;
};

}  // namespace ambrel
