/*
 * Stands in for the ad, purchase and analytics services in game tests, recording calls and events
 * for the test to inspect. Requests hand their answers to Later, and Update runs the work that is
 * due, so a callback does not run inside the request. With manual set, ads and purchases instead
 * wait in queues, oldest first, until the test calls the matching Complete method.
 */
#include "tests/game/fake_sdk.h"

#include <algorithm>
#include <utility>

namespace ambrel::test {

// Matches the whole recorded text, argument included, so "InitBilling" is found by name but an ad
// needs its location in brackets.
size_t FakeSdk::Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

std::vector<std::string> FakeSdk::EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
}

// Searches from the newest event back; the result points into events and is null when the name was
// not logged.
const FakeSdk::LoggedEvent* FakeSdk::LastEvent(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

eng::PurchaseResult FakeSdk::Result(const std::string& id, int code, int error) {
    eng::PurchaseResult r;
    r.item.mainId = r.item.id = id;
    r.resultCode = code;
    r.errorCode = error;
    return r;
}

void FakeSdk::ShowInterstitial(const std::string& location, std::function<void()> onContinue) {
    calls.push_back("ShowInterstitial(" + location + ")");
    interstitials_.push_back(std::move(onContinue));
    if (!manual) Later([this] { CompleteInterstitial(); });
}

bool FakeSdk::CompleteInterstitial() {
    if (interstitials_.empty()) return false;
    // The request leaves the queue before its callback runs, so a callback that shows another ad
    // adds a new entry without disturbing this one.
    auto cb = std::move(interstitials_.front());
    interstitials_.pop_front();
    PauseGameMusic.Raise(true);
    PauseGameMusic.Raise(false);
    if (cb) cb();
    return true;
}

void FakeSdk::ShowRewardedVideo(const std::string& location, std::function<void(bool)> onResult) {
    calls.push_back("ShowRewardedVideo(" + location + ")");
    videos_.push_back(std::move(onResult));
    // Both flags are read when the video completes, so a test can still change them after the
    // request.
    if (!manual) Later([this] { CompleteRewarded(rewardedReady && rewardedSucceeds); });
}

bool FakeSdk::CompleteRewarded(bool success) {
    if (videos_.empty()) return false;
    auto cb = std::move(videos_.front());
    videos_.pop_front();
    PauseGameMusic.Raise(true);
    PauseGameMusic.Raise(false);
    if (cb) cb(success);
    return true;
}

void FakeSdk::InitBilling(std::function<void(int)> onDone) {
    calls.push_back("InitBilling");
    Later([cb = std::move(onDone)] {
        if (cb) cb(0);
    });
}

void FakeSdk::Purchase(const std::string& productId, std::function<void(const eng::PurchaseResult&)> onResult) {
    calls.push_back("Purchase(" + productId + ")");
    purchases_.emplace_back(productId, std::move(onResult));
    if (!manual) Later([this] { CompletePurchase(purchaseCode, purchaseError); });
}

bool FakeSdk::CompletePurchase(int code, int error) {
    if (purchases_.empty()) return false;
    auto [id, cb] = std::move(purchases_.front());
    purchases_.pop_front();
    eng::PurchaseResult r = Result(id, code, error);
    // Only a bought result without an error gets a token. An id containing "coins" then waits in
    // pending until confirmed; other ids become owned and come back on restore.
    if (code == eng::PurchaseCode::Bought && error == 0) {
        r.token = "token-" + std::to_string(nextToken_++);
        if (id.find("coins") != std::string::npos) {
            r.consumable = true;
            pending.push_back(r);
        } else {
            owned.insert(id);
        }
    }
    // The purchase is already stored here, so the callback can confirm its token at once. Failed
    // results are reported through both routes too.
    if (cb) cb(r);
    BillingPurchased.Raise(r);
    return true;
}

void FakeSdk::RestorePurchases(std::function<void(bool)> onDone) {
    calls.push_back("RestorePurchases");
    Later([this, cb = std::move(onDone)] {
        // Owned items are raised one by one before onDone; pending consumables are not restored.
        for (const auto& id : owned) {
            eng::PurchaseResult r = Result(id, eng::PurchaseCode::Bought);
            r.restored = true;
            BillingPurchased.Raise(r);
        }
        if (cb) cb(true);
    });
}

void FakeSdk::ConfirmPurchase(const std::string& token) {
    calls.push_back("ConfirmPurchase(" + token + ")");
    pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const auto& r) { return r.token == token; }),
                  pending.end());
}

void FakeSdk::LogEvent(int target, const std::string& name, const eng::ParamMap* params, bool timed, bool internal) {
    // The parameters are copied, and a null pointer stays distinct from an empty map.
    events.push_back({target, name, params ? std::optional<eng::ParamMap>(*params) : std::nullopt, timed, internal});
}

void FakeSdk::ShowPromotionStand(const std::string& location, std::function<void()> onContinue) {
    calls.push_back("ShowPromotionStand(" + location + ")");
    Later([cb = std::move(onContinue)] {
        if (cb) cb();
    });
}

void FakeSdk::ShowPrivacySettings(std::function<void()> onClosed) {
    calls.push_back("ShowPrivacySettings");
    Later([cb = std::move(onClosed)] {
        if (cb) cb();
    });
}

void FakeSdk::Update(eng::InputState&, double, int, int) {
    // The list is taken out first, so work queued by a callback waits for the next Update instead
    // of changing the list being walked.
    auto due = std::move(due_);
    due_.clear();
    for (auto& f : due) f();
}

}  // namespace ambrel::test
