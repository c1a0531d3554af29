/*
 * Stands in for a publishing SDK by queueing a "nothing shown" answer for each request that takes
 * a callback. The requests only append closures to due_; Update later runs them in the order
 * asked, so no callback fires inside its own request. Empty callbacks are accepted and skipped.
 */
#include "engine/publishing_sdk.h"

#include <limits>

#include <utility>

namespace eng {

std::string ToString(const PurchaseResult& r) {
    std::string s =
        "code=" + std::to_string(r.resultCode) + " error=" + std::to_string(r.errorCode) + " item=" + r.item.mainId;
    if (!r.token.empty()) s += " token=" + r.token;
    if (r.restored) s += " restored";
    return s;
}

void NullPublishingSdk::ShowInterstitial(const std::string&, std::function<void()> onContinue) {
    due_.push_back([cb = std::move(onContinue)] {
        if (cb) cb();
    });
}

void NullPublishingSdk::ShowRewardedVideo(const std::string&, std::function<void(bool)> onResult) {
    due_.push_back([cb = std::move(onResult)] {
        if (cb) cb(false);
    });
}

void NullPublishingSdk::InitBilling(std::function<void(int)> onDone) {
    due_.push_back([cb = std::move(onDone)] {
        if (cb) cb(static_cast<int>(BillingError::BillingUnavailable));
    });
}

void NullPublishingSdk::Purchase(const std::string& productId, std::function<void(const PurchaseResult&)> onResult) {
    PurchaseResult r;
    r.item.mainId = r.item.id = productId;
    r.resultCode = PurchaseCode::Failed;
    r.errorCode = static_cast<int>(BillingError::BillingUnavailable);
    // The result is captured by value because it outlives this call. The caller's callback runs
    // first, then the notification, which is raised even without a callback.
    due_.push_back([this, r, cb = std::move(onResult)] {
        if (cb) cb(r);
        BillingPurchased.Raise(r);
    });
}

void NullPublishingSdk::RestorePurchases(std::function<void(bool)> onDone) {
    due_.push_back([cb = std::move(onDone)] {
        if (cb) cb(false);
    });
}

void NullPublishingSdk::ShowPromotionStand(const std::string&, std::function<void()> onContinue) {
    due_.push_back([cb = std::move(onContinue)] {
        if (cb) cb();
    });
}

void NullPublishingSdk::ShowPrivacySettings(std::function<void()> onClosed) {
    due_.push_back([cb = std::move(onClosed)] {
        if (cb) cb();
    });
}

double NullPublishingSdk::SecondsToNextWake() const {
    // Zero asks for the next frame while answers wait, so a sleeping screen still delivers them.
    return due_.empty() ? std::numeric_limits<double>::infinity() : 0;
}

void NullPublishingSdk::Update(InputState&, double, int, int) {
    // Answers queued by these answers wait for the next frame.
    auto due = std::move(due_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly. Callbacks may
    // then append to due_ without disturbing the loop over the local list.
    due_.clear();
    for (auto& f : due) f();
}

}  // namespace eng
