// A scripted publishing SDK for tests: it records every call and answers as the test
// says, on the next frame (as the real one does) or when the test completes a request.
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/publishing_sdk.h"

namespace ambrel::test {

class FakeSdk final : public eng::PublishingSdk {
public:
    struct LoggedEvent {
        int target;
        std::string name;
        std::optional<eng::ParamMap> params;
        bool timed, internal;
    };

    // ---- the script
    bool rewardedReady = true;
    bool rewardedSucceeds = true;  // the answer of an automatic video
    int purchaseCode = eng::PurchaseCode::Bought;
    int purchaseError = 0;
    // As where no consent question is needed, so scenes start without it; 0 asks.
    int consentState = 3;
    std::string noAdsProduct = "com.tovrin.ambrel.noads";
    // Requests wait for Complete* instead of answering on the next frame.
    bool manual = false;
    // An overlay of the SDK covers the game (what OverlayShown answers).
    bool overlayShown = false;

    // ---- what was seen
    // "Setup", "ShowBanner", "ShowInterstitial(FAIL)", "ShowRewardedVideo()",
    // "Purchase(id)", "ShowLeaderboard(mainmenu)", "ShareImage(path)", ... in order.
    std::vector<std::string> calls;
    std::vector<LoggedEvent> events;
    std::vector<std::pair<std::string, eng::ParamMap>> engineEvents;
    std::vector<eng::ShareRequest> shares;
    std::set<std::string> owned;
    std::vector<eng::PurchaseResult> pending;

    size_t Count(const std::string& call) const;
    // Names of the analytics events logged, in order.
    std::vector<std::string> EventNames() const;
    const LoggedEvent* LastEvent(const std::string& name) const;
    void ClearLog() {
        calls.clear();
        events.clear();
        engineEvents.clear();
    }

    // ---- answering by hand (manual), oldest request first; false when none waits
    bool CompleteInterstitial();
    bool CompleteRewarded(bool success);
    bool CompletePurchase(int code, int error = 0);
    size_t Waiting() const { return interstitials_.size() + videos_.size() + purchases_.size(); }
    // Notifications as the SDK would send them.
    void RaisePauseGameMusic(bool mute) { PauseGameMusic.Raise(mute); }
    void RaisePurchased(const eng::PurchaseResult& r) { BillingPurchased.Raise(r); }
    static eng::PurchaseResult Result(const std::string& id, int code, int error = 0);

    // ---- PublishingSdk
    void Setup() override { calls.push_back("Setup"); }
    void ShowBanner() override { calls.push_back("ShowBanner"); }
    void HideBanner() override { calls.push_back("HideBanner"); }
    void ShowInterstitial(const std::string& location, std::function<void()> onContinue) override;
    bool IsRewardedVideoReady() override { return rewardedReady; }
    void ShowRewardedVideo(const std::string& location, std::function<void(bool)> onResult) override;
    void ShowNativeCampaign(const std::string& location) override {
        calls.push_back("ShowNativeCampaign(" + location + ")");
    }
    void HideNativeCampaign() override { calls.push_back("HideNativeCampaign"); }
    void InitBilling(std::function<void(int)> onDone) override;
    void Purchase(const std::string& productId, std::function<void(const eng::PurchaseResult&)> onResult) override;
    void RestorePurchases(std::function<void(bool)> onDone) override;
    bool IsNoAdsProduct(const std::string& productId) override {
        calls.push_back("IsNoAdsProduct(" + productId + ")");
        return productId == noAdsProduct;
    }
    bool IsOwned(const std::string& productId) override { return owned.count(productId) > 0; }
    std::vector<eng::PurchaseResult> PendingPurchases() override { return pending; }
    void ConfirmPurchase(const std::string& token) override;
    void LogEvent(int target, const std::string& name, const eng::ParamMap* params, bool timed, bool internal) override;
    void EndTimedEvent(const std::string& name, const eng::ParamMap*) override {
        calls.push_back("EndTimedEvent(" + name + ")");
    }
    void ShowLeaderboard(const std::string& text) override { calls.push_back("ShowLeaderboard(" + text + ")"); }
    void ShowRateUs() override { calls.push_back("ShowRateUs"); }
    void ShareImage(const std::string& path) override { calls.push_back("ShareImage(" + path + ")"); }
    void ShowShareSheet(const eng::ShareRequest& r) override {
        calls.push_back("ShowShareSheet");
        shares.push_back(r);
    }
    void ShowPromotionStand(const std::string& location, std::function<void()> onContinue) override;
    int ConsentState() override { return consentState; }
    void SetConsent(int state) override {
        calls.push_back("SetConsent(" + std::to_string(state) + ")");
        consentState = state;
    }
    void ShowPrivacySettings(std::function<void()> onClosed) override;
    void Update(eng::InputState& input, double realDelta, int w, int h) override;
    double SecondsToNextWake() const override { return due_.empty() ? std::numeric_limits<double>::infinity() : 0; }
    bool OverlayShown() const override { return overlayShown; }

private:
    void Later(std::function<void()> f) { due_.push_back(std::move(f)); }
    std::vector<std::function<void()>> due_;
    std::deque<std::function<void()>> interstitials_;
    std::deque<std::function<void(bool)>> videos_;
    std::deque<std::pair<std::string, std::function<void(const eng::PurchaseResult&)>>> purchases_;
    int nextToken_ = 1;
};

// Engine analytics that the fake SDK records beside its own events.
class FakeEngineAnalytics final : public eng::EngineAnalytics {
public:
    explicit FakeEngineAnalytics(FakeSdk& sdk) : sdk_(sdk) {}
    void CustomEvent(const std::string& name, const eng::ParamMap& params) override {
        sdk_.engineEvents.emplace_back(name, params);
    }

private:
    FakeSdk& sdk_;
};

// A device whose reachability and files tests set.
class FakeDevice final : public eng::Device {
public:
    bool online = true;
    std::string dataFolder;
    std::vector<std::string> opened;
    std::vector<std::string> captures;
    std::set<std::string> files;
    bool InternetReachable() override { return online; }
    bool installable = false;  // a browser that offers to install the game
    int installsAsked = 0;
    bool CanInstallApp() override { return installable; }
    void InstallApp() override { ++installsAsked; }
    std::string OperatingSystem() override { return "TestOS 1.0"; }
    std::string platform;  // empty: the build's own
    std::string PlatformName() override { return platform.empty() ? eng::Device::PlatformName() : platform; }
    std::string model = "test model", name = "test device";
    std::string DeviceModel() override { return model; }
    std::string DeviceName() override { return name; }
    std::string DataFolder() override { return dataFolder; }
    bool OpenUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool CaptureScreenPng(const std::string& path, std::string*) override {
        captures.push_back(path);
        files.insert(path);
        return true;
    }
    bool FileExists(const std::string& path) override { return files.count(path) > 0; }
    bool RemoveFile(const std::string& path) override { return files.erase(path) > 0; }
};

}  // namespace ambrel::test
