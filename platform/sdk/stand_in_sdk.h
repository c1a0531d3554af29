// Our own publishing SDK: adverts, a sandbox store, analytics to analytics.jsonl, a
// local leaderboard, rate-us, sharing, the promotion stand and privacy settings, all
// drawn as overlays above the game with the engine's primitives. It needs nothing but
// the engine's interfaces, so the desktop and the browser builds share it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/platform.h"
#include "engine/publishing_sdk.h"
#include "platform/sdk/analytics_log.h"
#include "platform/sdk/overlay_ui.h"

namespace plat::sdk {

enum class AdsMode {
    Instant,      // every advert answers success on the next frame, nothing is shown
    Simulated,    // adverts are shown and wait for the player
    Unavailable,  // no video is ever ready and no interstitial is shown
};
enum class StoreMode {
    Player,   // the store sheet waits for Buy or Cancel
    Succeed,  // purchases answer at once: bought
    Cancel,   // ... cancelled
    Fail,     // ... failed
};
// "instant" / "simulated" / "unavailable"; "" / "succeed" / "cancel" / "fail".
std::optional<AdsMode> ParseAdsMode(const std::string& s);
std::optional<StoreMode> ParseStoreMode(const std::string& s);

// One product of the sandbox store's listing.
struct Product {
    std::string id, title, price;
    bool consumable;
};
// The products the store sells, as its console lists them.
const std::vector<Product>& StoreListing();
const Product* FindProduct(const std::string& id);

class StandInSdk final : public eng::PublishingSdk, public eng::EngineAnalytics {
public:
    static constexpr double kInterstitialSeconds = 3;
    static constexpr double kRewardedSeconds = 5;
    // An interstitial whose turn comes sooner than this after the session began or the
    // last advert closed shows nothing and continues at once: the game asks at every
    // end, retry, home and resume, and two in a row (a game's end, then its retry; a
    // welcome back's new game, then its retry) would be one too many. Real time.
    static constexpr double kInterstitialGapSeconds = 90;
    // How long the rate-us dialog thanks the player before it goes.
    static constexpr double kThanksSeconds = 1.6;
    static constexpr int kBannerHeight = 130;  // canvas units
    static constexpr const char* kNoAdsProduct = "com.tovrin.ambrel.noads";
    // Its own keys in the settings store.
    static constexpr const char* kKeyOwnedPrefix = "sdk/owned/";
    static constexpr const char* kKeyPending = "sdk/pending";
    static constexpr const char* kKeyNextToken = "sdk/next_token";
    static constexpr const char* kKeyLeaderboard = "sdk/leaderboard";
    static constexpr const char* kKeyConsent = "sdk/consent";
    static constexpr const char* kKeyRating = "sdk/rating";
    static constexpr int kConsentNotNeeded = 3;

    // store: where owned products, pending purchases, scores and consent are kept;
    // log: may be null (no analytics file).
    StandInSdk(AdsMode ads, StoreMode storeMode, eng::SettingsBackend* store, eng::Device* device, AnalyticsLog* log);
    // Every analytics line also goes to sink, file or not (the browser has no file: its
    // lines go to the console and storage).
    void SetLineSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    // ---- PublishingSdk
    void Setup() override { setups_++; }
    void ShowBanner() override { bannerWanted_ = true; }
    void HideBanner() override { bannerWanted_ = false; }
    void ShowInterstitial(const std::string& location, std::function<void()> onContinue) override;
    bool IsRewardedVideoReady() override;
    void ShowRewardedVideo(const std::string& location, std::function<void(bool)> onResult) override;
    void ShowNativeCampaign(const std::string&) override {}
    void HideNativeCampaign() override {}
    void InitBilling(std::function<void(int)> onDone) override;
    void Purchase(const std::string& productId, std::function<void(const eng::PurchaseResult&)> onResult) override;
    void RestorePurchases(std::function<void(bool)> onDone) override;
    bool IsNoAdsProduct(const std::string& productId) override { return productId == kNoAdsProduct; }
    bool IsOwned(const std::string& productId) override;
    std::vector<eng::PurchaseResult> PendingPurchases() override;
    void ConfirmPurchase(const std::string& token) override;
    void LogEvent(int target, const std::string& name, const eng::ParamMap* params, bool timed, bool internal) override;
    void EndTimedEvent(const std::string& name, const eng::ParamMap* params) override;
    void ShowLeaderboard(const std::string& text) override;
    void ShowRateUs() override;
    void ShareImage(const std::string& path) override;
    void ShowShareSheet(const eng::ShareRequest& request) override;
    void ShowPromotionStand(const std::string& location, std::function<void()> onContinue) override;
    // A stored answer; else 0, so the game asks, except with instant adverts (test runs),
    // which answer as where no question is needed (3) and store nothing.
    int ConsentState() override;
    void SetConsent(int state) override;
    void ShowPrivacySettings(std::function<void()> onClosed) override;
    void Update(eng::InputState& input, double realDelta, int screenWidth, int screenHeight) override;
    double SecondsToNextWake() const override;
    // How often a still screen looks whether the network came or went, for the banner
    // (every second while frames come anyway).
    static constexpr double kStillBannerCheckSeconds = 5;
    void DrawOverlay(eng::DrawList& list) override;
    bool OverlayShown() const override { return current_ != nullptr; }

    void SetOverlayLook(const eng::OverlayLook& look) override { look_ = look; }
    void SetHouseAdverts(std::vector<eng::HouseAdvert> adverts) override;
    // The advert's placement written on it: a developer's aid, off for players (on when
    // AMBREL_DEBUG is set).
    void ShowPlacements(bool on) { showPlacements_ = on; }

    // ---- EngineAnalytics: written to the same file (target 0); a "game_over" score
    // goes on the local leaderboard.
    void CustomEvent(const std::string& name, const eng::ParamMap& params) override;

    // ---- what is on screen (for the front ends and tests)
    // "interstitial", "rewarded", "store", "leaderboard", "rate", "share", "privacy",
    // "promotion"; "" when none.
    std::string OverlayName() const;
    // The controls of the overlay on screen, with their ids ("close", "buy", "cancel",
    // "star3", "notnow", "open", "personalised", ...), centres in screen pixels (origin
    // bottom left) for a screen of the last Update's size.
    std::vector<std::pair<std::string, eng::Vec2>> OverlayControls() const;
    int bannerHeight() const { return bannerShownHeight_; }
    // The ten best scores of this device, best first.
    std::vector<int> LocalScores() const;

private:
    enum class Kind { Interstitial, Rewarded, Store, Leaderboard, Rate, Share, Privacy, Promotion };
    struct Overlay {
        Kind kind;
        std::string text;     // placement, product id, picture path, subject
        std::string detail;   // share body
        double elapsed = 0;   // real seconds shown
        std::string pressed;  // the control the pointer went down on
        int chosen = 0;       // rate: stars; privacy: the choice
        double thanked = -1;  // rate: when the stars were given (elapsed), -1 before
        int house = -1;       // adverts: the house advert shown, -1 for none
        // Called once when the overlay goes, with the id of the control that closed it
        // ("" when the SDK closed it itself).
        std::function<void(const std::string&)> finish;
    };

    void Later(std::function<void()> f) { due_.push_back(std::move(f)); }
    void Open(std::unique_ptr<Overlay> o);
    void Close(const std::string& by);
    void Activate(const std::string& id);
    void Layout(OverlayUi& ui, const Overlay& o) const;
    void LayoutBanner(OverlayUi& ui) const;
    // A house advert's picture, title and line, from the canvas row `top` down.
    // tileW: the tiles' width; big: an advert's text sizes, else a card's.
    void LayoutHouse(OverlayUi& ui, const eng::HouseAdvert& ad, float top, float tileW, bool big) const;
    // The house advert at that place, or our own picture when there is none.
    const eng::HouseAdvert& HouseAt(int index) const;
    int NextHouse();
    bool AdsReachable();
    void UpdateBanner();
    void Complete(const std::string& productId, int code, eng::BillingError error,
                  const std::function<void(const eng::PurchaseResult&)>& onResult);
    void WriteLine(int target, const std::string& name, const eng::ParamMap* params, const char* extra = nullptr);
    void AddLocalScore(int score);

    AdsMode ads_;
    StoreMode storeMode_;
    eng::SettingsBackend* store_;
    eng::Device* device_;
    AnalyticsLog* log_;
    std::function<void(const std::string&)> sink_;
    int setups_ = 0;

    bool bannerWanted_ = false;
    int bannerShownHeight_ = 0;
    bool bannerPressed_ = false;
    double bannerCheckIn_ = 0;
    bool bannerWantedChecked_ = false;
    int videoReady_ = -1;  // as last checked; -1 before the first check

    std::vector<std::function<void()>> due_;
    std::deque<std::unique_ptr<Overlay>> waiting_;
    std::unique_ptr<Overlay> current_;
    int screenW_ = 1080, screenH_ = 1920;
    int lastScore_ = -1;

    eng::OverlayLook look_;
    std::vector<eng::HouseAdvert> house_;
    size_t nextHouse_ = 0;
    double sinceAdvert_ = 0;  // real seconds since the session began or the last advert closed
    bool showPlacements_;
};

}  // namespace plat::sdk
