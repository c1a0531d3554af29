// The publishing SDK as the game sees it: adverts, billing, analytics, leaderboard,
// rate-us, sharing, the promotion stand, privacy settings and consent, and the
// pause-game-music notification. platform/sdk/ implements it; tests fake it.
//
// Promises every implementation keeps, because the game's handlers touch scene objects
// and the settings store:
//   - every request that takes a callback calls it exactly once, and never from inside
//     the request itself: answers come from Update, on the main thread;
//   - notifications are raised from Update too (on the main thread);
//   - nothing blocks the frame: a request returns at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/params.h"
#include "engine/platform.h"

namespace eng {

// ---------------------------------------------------------------- billing

struct PurchaseCode {
    static constexpr int Bought = 0;
    static constexpr int Cancelled = 1;
    static constexpr int Failed = 2;
};

// The SDK's billing error codes (0: none).
enum class BillingError {
    None = 0,
    ServiceUnavailable = 1,
    BillingUnavailable = 2,
    ItemUnavailable = 3,
    DeveloperError = 4,
    Error = 5,
    ItemAlreadyOwned = 6,
    ItemNotOwned = 7,
    NetworkError = 8,
};

struct PurchasedItem {
    std::string mainId;  // the store product id
    std::string id;      // the same id as the store lists it
    std::string title;
    std::string price;  // display price, e.g. "$1.99"
};

struct PurchaseResult {
    PurchasedItem item;
    int resultCode = PurchaseCode::Failed;
    int errorCode = 0;
    // The store's id of this one purchase. A consumable stays pending under it until
    // the game calls ConfirmPurchase, so a grant interrupted by a kill is found again.
    std::string token;
    bool restored = false;  // reported again by RestorePurchases
    bool consumable = false;
};

// "code=0 error=0 item=com.example.id token=..." (debug lines).
std::string ToString(const PurchaseResult& r);

// ---------------------------------------------------------------- sharing

// What the native share sheet shares.
struct ShareRequest {
    std::string body, filePath, url, subject, mimeType, chooserTitle;
};

// ---------------------------------------------------------------- the game's look

// The game's colours for the SDK's own dialogs (store sheet, leaderboard, rate-us, share,
// privacy, promotion), so they read as the game's popups and follow its skin. The
// defaults are the dark skin's.
struct OverlayLook {
    Color dim = Color(0, 0, 0, 0.62f);   // over the game, behind a dialog
    Color panel = Color::Hex(0x283042);  // the dialog's card
    Color band = Color::Hex(0x1B2130);   // its title band, wells, rows
    Color title = Color::Hex(0xFFC94A);  // the title on the band
    Color text = Color::Hex(0xF4F1EA);
    Color muted = Color::Hex(0xBFC3CC);   // secondary text, still readable on panel
    Color accent = Color::Hex(0xFFC94A);  // the main button
    Color accentText = Color::Hex(0x2A2117);
    Color button = Color::Hex(0x323B50);  // the other buttons
    Color buttonText = Color::Hex(0xF4F1EA);
};

// One tile of a house advert's picture.
struct HouseTile {
    int number = 1;
    Color face, ink;
};

// The game's own campaign, shown in the advert slots when no paid advert fills them (as
// publishers' SDKs do with house adverts): a picture of tiles, a title, one line and an
// offer the player may take.
struct HouseAdvert {
    std::string title;   // "Try Candy"
    std::string line;    // one line under the title
    std::string action;  // the offer's button, "" for none
    Color background, text, muted, accent, accentText;
    std::vector<HouseTile> tiles;    // two to four
    std::function<void()> onAction;  // the player took the offer (main thread, from Update)
};

// ---------------------------------------------------------------- the SDK

class PublishingSdk {
public:
    virtual ~PublishingSdk() = default;

    // ---- notifications (raised from Update)
    Event<bool> PauseGameMusic;                     // true: go silent; false: sound may resume
    Event<const PurchaseResult&> BillingPurchased;  // every completed purchase and restore
    Event<int> BannerStatusChanged;                 // banner height in canvas units, 0 when none
    Event<bool> RewardedVideoReadyChanged;          // a rewarded video became ready (true) or not
    Event<> NativeCampaignWillShow;
    Event<> NativeCampaignWillHide;

    // ---- set-up: may be called any number of times
    virtual void Setup() = 0;

    // ---- adverts
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // onContinue runs once play may go on: after the advert closes, or at once (next
    // frame) when none is shown.
    virtual void ShowInterstitial(const std::string& location, std::function<void()> onContinue) = 0;
    virtual bool IsRewardedVideoReady() = 0;
    // onResult(true) when the video was watched to the end and the reward is due.
    virtual void ShowRewardedVideo(const std::string& location, std::function<void(bool)> onResult) = 0;
    virtual void ShowNativeCampaign(const std::string& location) = 0;
    virtual void HideNativeCampaign() = 0;

    // ---- billing
    virtual void InitBilling(std::function<void(int billingError)> onDone) = 0;
    // onResult gets the result once; BillingPurchased is raised with it right after.
    virtual void Purchase(const std::string& productId, std::function<void(const PurchaseResult&)> onResult) = 0;
    // Reports every owned non-consumable through BillingPurchased (restored = true), then
    // onDone(true); onDone(false) when the store cannot be reached.
    virtual void RestorePurchases(std::function<void(bool)> onDone) = 0;
    virtual bool IsNoAdsProduct(const std::string& productId) = 0;
    virtual bool IsOwned(const std::string& productId) = 0;
    // Consumables bought and not yet confirmed, oldest first (also from earlier runs).
    virtual std::vector<PurchaseResult> PendingPurchases() = 0;
    // The game has granted the purchase: it leaves the pending list. Unknown tokens are
    // ignored, so confirming twice is harmless.
    virtual void ConfirmPurchase(const std::string& token) = 0;

    // ---- analytics: fire and forget
    virtual void LogEvent(int target, const std::string& name, const ParamMap* params, bool timed, bool internal) = 0;
    virtual void EndTimedEvent(const std::string& name, const ParamMap* params) = 0;

    // ---- social
    virtual void ShowLeaderboard(const std::string& text) = 0;
    virtual void ShowRateUs() = 0;
    virtual void ShareImage(const std::string& path) = 0;
    virtual void ShowShareSheet(const ShareRequest& request) = 0;
    virtual void ShowPromotionStand(const std::string& location, std::function<void()> onContinue) = 0;

    // ---- privacy
    // 0 no answer yet (the game asks at launch), 1 non-personalised adverts, 2
    // personalised, 3 and 4 the SDK's own (3: no question is needed here).
    virtual int ConsentState() = 0;
    // The player's answer to the game's own consent question: 1 or 2, kept by the SDK
    // and changed later in its privacy settings.
    virtual void SetConsent(int state) = 0;
    // onClosed (may be empty) runs once the dialog is closed.
    virtual void ShowPrivacySettings(std::function<void()> onClosed) = 0;

    // ---- the game's look and campaigns: may be called any time (a skin change)
    virtual void SetOverlayLook(const OverlayLook& /*look*/) {}
    // Replaces the house adverts; shown in turn.
    virtual void SetHouseAdverts(std::vector<HouseAdvert> /*adverts*/) {}

    // ---- frame hooks, called by the world
    // Before the game sees input: advances the SDK's own time, lets its overlays take
    // the pointer and the Back key (clearing them from input while one is shown) and
    // delivers due answers and notifications.
    virtual void Update(InputState& input, double realDeltaSeconds, int screenWidth, int screenHeight) = 0;
    // After the game has drawn: the SDK's overlays, above everything.
    virtual void DrawOverlay(DrawList& /*list*/) {}
    // An overlay (advert, store sheet, leaderboard...) covers the game.
    virtual bool OverlayShown() const { return false; }
    // Real seconds until Update next has something to deliver or to show differently
    // without any input (an answer due, an advert's countdown): 0 for the next frame,
    // infinity when only the player's input can change anything.
    virtual double SecondsToNextWake() const = 0;
};

// The SDK's player of native campaign videos, added to the object that shows them.
class NativeCampaignPlayer : public Component {
public:
    std::string editorVideo;  // the test video shown when running inside an editor
};

// Answers every request on the next Update with "nothing shown": interstitials continue,
// videos fail, purchases fail as unavailable. Used when a world has no SDK.
class NullPublishingSdk final : public PublishingSdk {
public:
    void Setup() override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    void ShowInterstitial(const std::string&, std::function<void()> onContinue) override;
    bool IsRewardedVideoReady() override { return false; }
    void ShowRewardedVideo(const std::string&, std::function<void(bool)> onResult) override;
    void ShowNativeCampaign(const std::string&) override {}
    void HideNativeCampaign() override {}
    void InitBilling(std::function<void(int)> onDone) override;
    void Purchase(const std::string& productId, std::function<void(const PurchaseResult&)> onResult) override;
    void RestorePurchases(std::function<void(bool)> onDone) override;
    bool IsNoAdsProduct(const std::string&) override { return false; }
    bool IsOwned(const std::string&) override { return false; }
    std::vector<PurchaseResult> PendingPurchases() override { return {}; }
    void ConfirmPurchase(const std::string&) override {}
    void LogEvent(int, const std::string&, const ParamMap*, bool, bool) override {}
    void EndTimedEvent(const std::string&, const ParamMap*) override {}
    void ShowLeaderboard(const std::string&) override {}
    void ShowRateUs() override {}
    void ShareImage(const std::string&) override {}
    void ShowShareSheet(const ShareRequest&) override {}
    void ShowPromotionStand(const std::string&, std::function<void()> onContinue) override;
    int ConsentState() override { return 0; }
    void SetConsent(int) override {}
    void ShowPrivacySettings(std::function<void()> onClosed) override;
    void Update(InputState&, double, int, int) override;
    double SecondsToNextWake() const override;

private:
    std::vector<std::function<void()>> due_;
};

}  // namespace eng
