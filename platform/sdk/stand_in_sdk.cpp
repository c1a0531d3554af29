/*
 * Answers the game's adverts, billing, analytics, scores, sharing and privacy requests on the
 * device itself. A request either queues its answer through Later or puts an Overlay with a finish
 * callback on waiting_; Update runs the queued answers, opens one overlay at a time, advances its
 * clock and turns taps and Back into control ids. Activate maps an id to an action, and Close
 * hands the outcome to finish. Layout describes an overlay once for both uses: Update runs it
 * without a draw list to find the controls, DrawOverlay with one to paint them. What must outlive
 * a run (ownership, pending purchases, scores, consent, rating) goes into store_, which may be
 * null.
 */
#include "platform/sdk/stand_in_sdk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace plat::sdk {

namespace {
using eng::Color;

std::string UtcNow() {
    using namespace std::chrono;
    // One clock reading supplies both the seconds and the milliseconds, so the two parts describe
    // the same moment.
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

// Splits a long text (a path) into lines of at most n characters, at '/' where it can.
std::string Wrap(const std::string& s, size_t n) {
    std::string out, line;
    for (size_t i = 0; i < s.size(); ++i) {
        line += s[i];
        // With n = 34 a '/' ends the line once it holds more than 22 characters; without one the
        // line is cut at 34. The slash stays at the end of its line.
        bool cut = line.size() >= n || (line.size() > n * 2 / 3 && s[i] == '/');
        // No break after the very last character, so the result does not end in an empty line.
        if (cut && i + 1 < s.size()) {
            out += line + "\n";
            line.clear();
        }
    }
    return out + line;
}

std::string FolderOf(const std::string& path) {
    // "/tmp/a.png" gives "/tmp", "/a.png" gives "/", and a bare "a.png" gives "." for the current
    // folder.
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Exact, case-sensitive match; anything else, the empty string included, gives nullopt and leaves
// the choice to the caller.
std::optional<AdsMode> ParseAdsMode(const std::string& s) {
    if (s == "instant") return AdsMode::Instant;
    if (s == "simulated") return AdsMode::Simulated;
    if (s == "unavailable") return AdsMode::Unavailable;
    return std::nullopt;
}

// Unlike ParseAdsMode, an empty string is valid here: it selects Player, where Purchase opens the
// store sheet and the player decides.
std::optional<StoreMode> ParseStoreMode(const std::string& s) {
    if (s.empty()) return StoreMode::Player;
    if (s == "succeed") return StoreMode::Succeed;
    if (s == "cancel") return StoreMode::Cancel;
    if (s == "fail") return StoreMode::Fail;
    return std::nullopt;
}

// Built on the first call and unchanged afterwards, so pointers into it stay valid until the
// program ends. The last field tells Complete whether a purchase goes to the pending list (true)
// or becomes owned for good (false).
const std::vector<Product>& StoreListing() {
    static const std::vector<Product> products = {
        {"com.tovrin.ambrel.noads", "Remove adverts", "$1.99", false},
        {"com.tovrin.ambrel.starter", "Starter pack", "$4.99", false},
        {"com.tovrin.ambrel.100coins", "100 coins", "$0.99", true},
        {"com.tovrin.ambrel.300coins", "300 coins", "$1.99", true},
        {"com.tovrin.ambrel.1000coins", "1000 coins", "$4.99", true},
        {"com.tovrin.ambrel.3000coins", "3000 coins", "$9.99", true},
        {"com.tovrin.ambrel.10kcoins", "10000 coins", "$24.99", true},
    };
    return products;
}

// Returns a pointer into the static listing, or null for an unknown id, which callers have to
// test.
const Product* FindProduct(const std::string& id) {
    for (const auto& p : StoreListing())
        if (p.id == id) return &p;
    return nullptr;
}

// store, device and log may each be null: without a store nothing is remembered, without a device
// the network counts as reachable, and without a log the analytics lines go to the sink alone, if
// there is one.
StandInSdk::StandInSdk(AdsMode ads, StoreMode storeMode, eng::SettingsBackend* store, eng::Device* device,
                       AnalyticsLog* log)
    : ads_(ads),
      storeMode_(storeMode),
      store_(store),
      device_(device),
      log_(log),
      showPlacements_(eng::DebugLogEnabled()) {}

// Restarts the rotation. Overlays already queued or open keep their index, which HouseAt then
// looks up in the new list, so they may change campaign or drop to the fallback.
void StandInSdk::SetHouseAdverts(std::vector<eng::HouseAdvert> adverts) {
    house_ = std::move(adverts);
    nextHouse_ = 0;
}

// Hands out indices in turn: three campaigns give 0, 1, 2, 0. An empty list gives -1, which
// HouseAt turns into the fallback. The turn is taken when the advert is requested, so an
// interstitial that Update skips has still used its own.
int StandInSdk::NextHouse() {
    if (house_.empty()) return -1;
    int i = static_cast<int>(nextHouse_ % house_.size());
    nextHouse_++;
    return i;
}

// The reference may point into house_, so it must not be held across SetHouseAdverts, for example
// while a campaign's action runs.
const eng::HouseAdvert& StandInSdk::HouseAt(int index) const {
    // Our own picture until the game hands over its campaigns.
    static const eng::HouseAdvert fallback = [] {
        eng::HouseAdvert a;
        a.title = "Ambrel";
        a.line = "Merge the numbers, keep the board clear";
        a.background = Color::Hex(0x1B2130);
        a.text = Color::Hex(0xF4F1EA);
        a.muted = Color::Hex(0xBFC3CC);
        a.accent = Color::Hex(0xFFC94A);
        a.accentText = Color::Hex(0x2A2117);
        a.tiles = {{2, Color::Hex(0xEE9907), Color::Hex(0x2A2116)},
                   {3, Color::Hex(0xD03F31), Color::Hex(0xFFFFFF)},
                   {4, Color::Hex(0x976681), Color::Hex(0xFFFFFF)}};
        return a;
    }();
    // The bounds test catches both the -1 of an empty list and an index left over from a longer
    // list.
    if (index >= 0 && static_cast<size_t>(index) < house_.size()) return house_[static_cast<size_t>(index)];
    return fallback;
}

// Without a device to ask, the network counts as reachable.
bool StandInSdk::AdsReachable() { return !device_ || device_->InternetReachable(); }

// ---------------------------------------------------------------- adverts

void StandInSdk::ShowInterstitial(const std::string& location, std::function<void()> onContinue) {
    // No advert can be had, yet onContinue still runs, since the game waits for it before going
    // on. It goes through Later so that it does not run inside the game's own call.
    if (ads_ == AdsMode::Unavailable || !AdsReachable()) {
        Later([cb = std::move(onContinue)] {
            if (cb) cb();
        });
        return;
    }
    if (ads_ == AdsMode::Instant) {
        Later([this, cb = std::move(onContinue)] {
            // Raised as a pair, so listeners get the same pause and resume as from an advert that
            // Open and Close bracket.
            PauseGameMusic.Raise(true);
            PauseGameMusic.Raise(false);
            if (cb) cb();
        });
        return;
    }
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Interstitial;
    // This text is visible when showPlacements_ is on, as the placement line at the bottom of the
    // advert.
    o->text = location.empty() ? "GENERIC_LOCATION" : location;
    o->house = NextHouse();
    o->finish = [cb = std::move(onContinue)](const std::string&) {
        if (cb) cb();
    };
    // Queued, not yet promised: when its turn comes, Update drops it if the last advert was too
    // recent, and runs finish all the same.
    waiting_.push_back(std::move(o));
}

// Update polls this same test to raise RewardedVideoReadyChanged, so the event and a direct query
// follow one rule.
bool StandInSdk::IsRewardedVideoReady() { return ads_ != AdsMode::Unavailable && AdsReachable(); }

void StandInSdk::ShowRewardedVideo(const std::string& location, std::function<void(bool)> onResult) {
    // A request without an advert reports false, meaning no reward, instead of leaving the game
    // waiting.
    if (!IsRewardedVideoReady()) {
        Later([cb = std::move(onResult)] {
            if (cb) cb(false);
        });
        return;
    }
    if (ads_ == AdsMode::Instant) {
        Later([this, cb = std::move(onResult)] {
            PauseGameMusic.Raise(true);
            PauseGameMusic.Raise(false);
            if (cb) cb(true);
        });
        return;
    }
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Rewarded;
    o->text = location;
    o->house = NextHouse();
    // finish is stored inside the overlay it reads, so it holds a plain pointer; capturing the
    // owner would make the overlay own itself. Close keeps the overlay alive until finish has
    // returned.
    Overlay* raw = o.get();
    o->finish = [raw, cb = std::move(onResult)](const std::string&) {
        // Closing before the end forfeits the reward.
        if (cb) cb(raw->elapsed >= kRewardedSeconds);
    };
    waiting_.push_back(std::move(o));
}

void StandInSdk::UpdateBanner() {
    // Without fill (no adverts to be had) there is no banner at all, and the game gets its
    // strip back.
    bool shown = bannerWanted_ && ads_ != AdsMode::Unavailable && AdsReachable() && !IsOwned(kNoAdsProduct);
    // Zero stands for no banner, both in bannerShownHeight_ and in the event.
    int height = shown ? kBannerHeight : 0;
    // Update calls this about once a second, so listeners hear of changes only and do not lay out
    // again for an unchanged height.
    if (height == bannerShownHeight_) return;
    bannerShownHeight_ = height;
    BannerStatusChanged.Raise(height);
}

// ---------------------------------------------------------------- billing

void StandInSdk::InitBilling(std::function<void(int)> onDone) {
    // The start-up answer is success in every store mode; StoreMode comes into play in Purchase.
    Later([cb = std::move(onDone)] {
        if (cb) cb(static_cast<int>(eng::BillingError::None));
    });
}

bool StandInSdk::IsOwned(const std::string& productId) {
    int v = 0;
    // Without a store, without a record or with any value but 1, the product counts as not owned.
    return store_ && store_->GetInt(kKeyOwnedPrefix + productId, &v) && v == 1;
}

// Reads back the bought consumables that have not been confirmed yet. Complete stores one line for
// each: the token, a tab, the product id and a newline.
std::vector<eng::PurchaseResult> StandInSdk::PendingPurchases() {
    std::vector<eng::PurchaseResult> out;
    std::string text;
    if (!store_ || !store_->GetString(kKeyPending, &text)) return out;
    for (size_t from = 0; from < text.size();) {
        // find gives npos when no newline is left; min turns that into the end of the text, so an
        // unterminated last line is read too and the loop still ends.
        size_t nl = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, nl - from);
        from = nl + 1;
        auto tab = line.find('\t');
        // A line without a tab has no product to grant and is skipped. The next ConfirmPurchase
        // that finds its token rewrites the list without such lines.
        if (tab == std::string::npos) continue;
        eng::PurchaseResult r;
        r.token = line.substr(0, tab);
        r.item.mainId = r.item.id = line.substr(tab + 1);
        // A product missing from the listing is still returned, with its id but no title or price,
        // so that what was paid for can be granted.
        if (const Product* p = FindProduct(r.item.id)) {
            r.item.title = p->title;
            r.item.price = p->price;
        }
        r.resultCode = eng::PurchaseCode::Bought;
        // Complete puts nothing but consumables on this list; owned products are kept under keys
        // of their own.
        r.consumable = true;
        out.push_back(r);
    }
    return out;
}

// Drops one token by rebuilding the list from what PendingPurchases can read. An unknown token, or
// a second confirmation of the same one, writes nothing.
void StandInSdk::ConfirmPurchase(const std::string& token) {
    if (!store_) return;
    std::string kept;
    bool found = false;
    for (const auto& r : PendingPurchases()) {
        if (r.token == token) {
            found = true;
            continue;
        }
        kept += r.token + "\t" + r.item.id + "\n";
    }
    if (found) store_->SetString(kKeyPending, kept);
}

// The common end of every purchase Purchase accepts or refuses: fill in the result, store the
// record, then tell the caller and the listeners.
void StandInSdk::Complete(const std::string& productId, int code, eng::BillingError error,
                          const std::function<void(const eng::PurchaseResult&)>& onResult) {
    eng::PurchaseResult r;
    r.item.mainId = r.item.id = productId;
    const Product* p = FindProduct(productId);
    if (p) {
        r.item.title = p->title;
        r.item.price = p->price;
        r.consumable = p->consumable;
    }
    r.resultCode = code;
    r.errorCode = static_cast<int>(error);
    // Only a successful purchase of a listed product is recorded. Without a store the result still
    // says Bought, but no token is set and nothing is remembered.
    if (code == eng::PurchaseCode::Bought && p && store_) {
        int next = 1;
        store_->GetInt(kKeyNextToken, &next);
        // The number comes from a stored counter, so tokens stay distinct from run to run: a
        // stored 7 gives "sandbox-7" and 8 is written back.
        r.token = "sandbox-" + std::to_string(next);
        std::vector<eng::SettingsWrite> writes;
        writes.push_back({kKeyNextToken, false, next + 1, {}, false});
        // A consumable waits in the pending list until the game confirms it by token; any other
        // product gets its owned flag, which IsOwned and RestorePurchases read.
        if (p->consumable) {
            std::string pending;
            store_->GetString(kKeyPending, &pending);
            // Appended to the old text, so earlier purchases that still await confirmation are
            // kept.
            writes.push_back({kKeyPending, true, 0, pending + r.token + "\t" + productId + "\n", false});
        } else {
            writes.push_back({kKeyOwnedPrefix + productId, false, 1, {}, false});
        }
        // The purchase and its record are one: a kill cannot keep one without the other.
        store_->WriteBatch(writes);
        bannerCheckIn_ = 0;  // the no-ads product takes the banner away at once
    }
    // Callbacks come after the write, so either one may confirm the token straight away. The
    // caller hears first, then the general listeners get the same result.
    if (onResult) onResult(r);
    BillingPurchased.Raise(r);
}

void StandInSdk::Purchase(const std::string& productId, std::function<void(const eng::PurchaseResult&)> onResult) {
    using eng::BillingError;
    using eng::PurchaseCode;
    // Moves onResult away, so it can be used once per purchase; each use below returns at once.
    // The Player path does not call it and still has onResult for the overlay.
    auto answer = [&](int code, BillingError error) {
        Later([this, productId, cb = std::move(onResult), code, error] { Complete(productId, code, error, cb); });
    };
    // The refusals are tested before the store mode, so even Succeed fails for an unknown product,
    // while offline or for a product already owned.
    const Product* p = FindProduct(productId);
    if (!p) return answer(PurchaseCode::Failed, BillingError::ItemUnavailable);
    if (!AdsReachable()) return answer(PurchaseCode::Failed, BillingError::NetworkError);
    // Buying an owned item again would grant it twice: the store refuses, as real ones do.
    if (!p->consumable && IsOwned(productId)) return answer(PurchaseCode::Failed, BillingError::ItemAlreadyOwned);
    switch (storeMode_) {
        case StoreMode::Succeed: return answer(PurchaseCode::Bought, BillingError::None);
        case StoreMode::Cancel: return answer(PurchaseCode::Cancelled, BillingError::None);
        case StoreMode::Fail: return answer(PurchaseCode::Failed, BillingError::Error);
        case StoreMode::Player: break;
    }
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Store;
    o->text = productId;
    // Anything but the "buy" control counts as a cancellation, Back included, and a cancellation
    // carries no error.
    o->finish = [this, productId, cb = std::move(onResult)](const std::string& by) {
        Complete(productId, by == "buy" ? PurchaseCode::Bought : PurchaseCode::Cancelled, BillingError::None, cb);
    };
    waiting_.push_back(std::move(o));
}

void StandInSdk::RestorePurchases(std::function<void(bool)> onDone) {
    // Reachability is read at the time of the request; the answer uses this value even if the
    // network changes before it runs.
    bool online = AdsReachable();
    Later([this, online, cb = std::move(onDone)] {
        if (online)
            for (const auto& p : StoreListing()) {
                // Consumables are not restored: unconfirmed ones come back through
                // PendingPurchases, confirmed ones are spent.
                if (p.consumable || !IsOwned(p.id)) continue;
                eng::PurchaseResult r;
                r.item = {p.id, p.id, p.title, p.price};
                r.resultCode = eng::PurchaseCode::Bought;
                r.restored = true;
                BillingPurchased.Raise(r);
            }
        // Runs after the restored items have been raised. Offline, no item is raised and the
        // result is false; online with nothing owned it is still true.
        if (cb) cb(online);
    });
}

// ---------------------------------------------------------------- analytics

void StandInSdk::WriteLine(int target, const std::string& name, const eng::ParamMap* params, const char* extra) {
    const bool toFile = log_ && log_->enabled();
    // With neither a file nor a sink to receive it, the line is not built at all.
    if (!toFile && !sink_) return;
    std::string line =
        "{\"time\":\"" + UtcNow() + "\",\"target\":" + std::to_string(target) + ",\"name\":" + eng::JsonQuote(name);
    // extra is pasted in as raw JSON, so it must start with a comma and be valid as it stands:
    // ,"timed":true makes {"time":...,"target":2,"name":"x","timed":true}.
    if (extra) line += extra;
    if (params) line += ",\"params\":" + eng::ToJson(*params);
    line += "}";
    // The sink must come first, because the log takes the string by move.
    if (sink_) sink_(line);
    if (toFile) log_->Append(std::move(line));
}

void StandInSdk::LogEvent(int target, const std::string& name, const eng::ParamMap* params, bool timed, bool internal) {
    // Flags that are false are left out of the line instead of being written as false; with
    // neither set there is no extra part.
    const char* extra = timed ? (internal ? ",\"timed\":true,\"internal\":true" : ",\"timed\":true")
                              : (internal ? ",\"internal\":true" : nullptr);
    WriteLine(target, name, params, extra);
}

void StandInSdk::EndTimedEvent(const std::string& name, const eng::ParamMap* params) {
    // The caller gives no target here, so the line carries a fixed one; timedEnd tells it apart
    // from the line that started the event.
    WriteLine(4, name, params, ",\"timedEnd\":true");
}

void StandInSdk::CustomEvent(const std::string& name, const eng::ParamMap& params) {
    WriteLine(0, name, &params);
    // The finished game's score also feeds the local leaderboard, whether or not anything is
    // logged. A score that is missing or not of kind Int is ignored.
    if (name == "game_over")
        if (const eng::ParamValue* s = params.Find("score"); s && s->kind() == eng::ParamValue::Kind::Int)
            AddLocalScore(static_cast<int>(s->AsInt()));
}

// Reads the comma-separated scores and returns at most ten, highest first, whatever the order or
// length of the stored text.
std::vector<int> StandInSdk::LocalScores() const {
    std::vector<int> scores;
    std::string text;
    if (!store_ || !store_->GetString(kKeyLeaderboard, &text)) return scores;
    for (size_t from = 0; from < text.size();) {
        size_t comma = std::min(text.find(',', from), text.size());
        std::string item = text.substr(from, comma - from);
        from = comma + 1;
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        // An item counts only if the whole of it is a number from 0 to 2000000000, which fits an
        // int: "300,12x,950" gives 950, 300. Empty items fail the first test.
        if (end != item.c_str() && *end == '\0' && v >= 0 && v <= 2000000000) scores.push_back(static_cast<int>(v));
    }
    // Sorting through reverse iterators puts the highest score first.
    std::sort(scores.rbegin(), scores.rend());
    if (scores.size() > 10) scores.resize(10);
    return scores;
}

void StandInSdk::AddLocalScore(int score) {
    if (score < 0 || !store_) return;
    // Kept apart from the list, so the leaderboard can name the last game even when it did not
    // make the best ten.
    lastScore_ = score;
    auto scores = LocalScores();
    scores.push_back(score);
    std::sort(scores.rbegin(), scores.rend());
    // Cut after sorting, so it is the lowest score that falls out, possibly the new one. Equal
    // scores are kept as separate entries.
    if (scores.size() > 10) scores.resize(10);
    std::string text;
    for (int s : scores) text += (text.empty() ? "" : ",") + std::to_string(s);
    store_->SetString(kKeyLeaderboard, text);
}

// ---------------------------------------------------------------- social and privacy

namespace {
// For overlays whose closing nobody waits for.
std::function<void(const std::string&)> Nothing() {
    return [](const std::string&) {};
}
}  // namespace

void StandInSdk::ShowLeaderboard(const std::string& text) {
    // An unnamed request is the game reporting a new best score, not asking for the
    // view; popping it up mid-game would be an advert nobody asked for.
    if (text.empty()) return;
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Leaderboard;
    o->text = text;
    o->finish = Nothing();
    waiting_.push_back(std::move(o));
}

// The rating is stored by Activate at the tap on a star, so finish has nothing left to do.
void StandInSdk::ShowRateUs() {
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Rate;
    o->finish = Nothing();
    waiting_.push_back(std::move(o));
}

void StandInSdk::ShareImage(const std::string& path) {
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Share;
    // detail is not set here, which makes Layout title the card "Picture saved" instead of
    // "Share".
    o->text = path;
    o->finish = Nothing();
    waiting_.push_back(std::move(o));
}

void StandInSdk::ShowShareSheet(const eng::ShareRequest& request) {
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Share;
    o->text = request.filePath;
    // One line of description fits on the card: the subject when there is one, otherwise the body.
    o->detail = request.subject.empty() ? request.body : request.subject;
    o->finish = Nothing();
    waiting_.push_back(std::move(o));
}

// Opens in every adverts mode and offline too, as it makes no advert check; onContinue runs
// however it is closed.
void StandInSdk::ShowPromotionStand(const std::string& location, std::function<void()> onContinue) {
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Promotion;
    o->text = location;
    o->finish = [cb = std::move(onContinue)](const std::string&) {
        if (cb) cb();
    };
    waiting_.push_back(std::move(o));
}

// A stored answer wins over the mode. Without one, Instant reports that no consent is needed and
// the other modes report 0, no answer yet.
int StandInSdk::ConsentState() {
    int v = 0;
    if (store_ && store_->GetInt(kKeyConsent, &v)) return v;
    return ads_ == AdsMode::Instant ? kConsentNotNeeded : 0;
}

void StandInSdk::SetConsent(int state) {
    // 1 is non-personalised and 2 personalised, as in the privacy card; other values are dropped
    // without a word.
    if ((state == 1 || state == 2) && store_) store_->SetInt(kKeyConsent, state);
}

void StandInSdk::ShowPrivacySettings(std::function<void()> onClosed) {
    auto o = std::make_unique<Overlay>();
    o->kind = Kind::Privacy;
    // Starts from the present state so that the card can tick the current choice.
    o->chosen = ConsentState();
    Overlay* raw = o.get();
    o->finish = [this, raw, cb = std::move(onClosed)](const std::string&) {
        // Activate sets chosen before it calls Close. Leaving without a choice keeps chosen equal
        // to the stored state, so nothing is written and an unanswered consent stays unanswered.
        if (raw->chosen != ConsentState() && store_) store_->SetInt(kKeyConsent, raw->chosen);
        if (cb) cb();
    };
    waiting_.push_back(std::move(o));
}

// ---------------------------------------------------------------- frames

std::string StandInSdk::OverlayName() const {
    // Overlays still in waiting_ do not count; before Update opens one, the name is empty.
    if (!current_) return "";
    switch (current_->kind) {
        case Kind::Interstitial: return "interstitial";
        case Kind::Rewarded: return "rewarded";
        case Kind::Store: return "store";
        case Kind::Leaderboard: return "leaderboard";
        case Kind::Rate: return "rate";
        case Kind::Share: return "share";
        case Kind::Privacy: return "privacy";
        case Kind::Promotion: return "promotion";
    }
    return "";
}

std::vector<std::pair<std::string, eng::Vec2>> StandInSdk::OverlayControls() const {
    std::vector<std::pair<std::string, eng::Vec2>> out;
    if (!current_) return out;
    // Lays the open overlay out without drawing, at the size of the last Update. The centres come
    // back in screen pixels from the bottom left, the same space Update expects input.pointer in.
    OverlayUi ui(screenW_, screenH_, nullptr);
    Layout(ui, *current_);
    for (const auto& c : ui.controls()) out.emplace_back(c.id, ui.ToScreen(c.box));
    return out;
}

void StandInSdk::Open(std::unique_ptr<Overlay> o) {
    current_ = std::move(o);
    // The music stops when the advert opens, not when it is requested, since it may wait behind
    // another overlay or be skipped.
    if (current_->kind == Kind::Interstitial || current_->kind == Kind::Rewarded) PauseGameMusic.Raise(true);
}

void StandInSdk::Close(const std::string& by) {
    // Needs an open overlay. It is taken out of current_ first, so finish already sees none open,
    // while the local owner keeps it alive for callbacks that read its fields.
    std::unique_ptr<Overlay> o = std::move(current_);
    if (o->kind == Kind::Interstitial || o->kind == Kind::Rewarded) {
        PauseGameMusic.Raise(false);
        // The gap before the next interstitial runs from the end of either kind of advert, a
        // rewarded one included.
        sinceAdvert_ = 0;
    }
    if (o->finish) o->finish(by);
}

void StandInSdk::Activate(const std::string& id) {
    // Close destroys the overlay, so this reference must not be used after it. The ids tested
    // within a case exclude each other, so one call closes at most once.
    Overlay& o = *current_;
    bool back = id == "back";
    switch (o.kind) {
        case Kind::Interstitial:
            if (id == "take") {
                // The player took the offer: it is theirs at once, and the game goes on. A
                // copy is called, as the offer (a new skin) may hand over new campaigns.
                std::function<void()> take = HouseAt(o.house).onAction;
                // finish runs inside Close, so the game is told to go on before the campaign's
                // action starts.
                Close("take");
                if (take) take();
            } else if ((id == "close" || back) && o.elapsed >= kInterstitialSeconds) {
                // Back obeys the countdown like the button does: before kInterstitialSeconds have
                // passed it has no effect.
                Close("close");
            }
            break;
        case Kind::Rewarded:
            // May be closed at any time; the finish callback compares elapsed with
            // kRewardedSeconds to decide on the reward.
            if (id == "close" || back) Close("close");
            break;
        case Kind::Store:
            if (id == "buy") Close("buy");
            if (id == "cancel" || back) Close("cancel");
            break;
        case Kind::Rate:
            if (o.thanked >= 0) {
                // Thanked: any control, or Back, ends it early.
                Close("close");
            } else if (id.rfind("star", 0) == 0 && id.size() == 5) {
                // "star4" has length 5 and gives 4; the length test makes sure that index 4
                // exists.
                o.chosen = id[4] - '0';
                // Stores the moment of the tap on the overlay's own clock. A negative value means
                // no rating yet, which is what Update and Layout test.
                o.thanked = o.elapsed;
                // Kept at the tap: the thanks on screen must not be what a kill loses.
                if (store_) store_->SetInt(kKeyRating, o.chosen);
            } else if (id == "notnow" || back) {
                Close("notnow");
            }
            break;
        case Kind::Share:
            // Leaves the card open, so the folder can be opened again before closing.
            if (id == "open" && device_) device_->OpenUrl("file://" + FolderOf(o.text));
            if (id == "close" || back) Close("close");
            break;
        case Kind::Privacy:
            if (id == "personalised") o.chosen = 2;
            if (id == "nonpersonalised") o.chosen = 1;
            if (id == "personalised" || id == "nonpersonalised" || id == "close" || back) Close(id);
            break;
        case Kind::Promotion:
            if (id == "take") {
                // The front campaign is the one Layout draws on this card, whatever the rotation
                // has reached.
                std::function<void()> take = house_.empty() ? nullptr : house_.front().onAction;
                Close("take");
                if (take) take();
            }
            if (id == "close" || back) Close("close");
            break;
        case Kind::Leaderboard:
            if (id == "close" || back) Close("close");
            break;
    }
}

// Tells how many seconds may pass before Update has something to do without new input; infinity
// means that nothing is timed. Zero asks for the next frame at once.
double StandInSdk::SecondsToNextWake() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!due_.empty() || (!current_ && !waiting_.empty())) return 0;
    double next = kNever;
    // A still screen checks less often than the running one. The check sets bannerCheckIn_ to 1.0,
    // which gives kStillBannerCheckSeconds here; with 0.4 left the wait is 0.6 shorter. Complete's
    // reset to 0 asks for a check at once.
    if (bannerWanted_ && ads_ != AdsMode::Unavailable)
        next = bannerCheckIn_ <= 0 ? 0 : bannerCheckIn_ + kStillBannerCheckSeconds - 1.0;
    if (!current_) return next;
    const Overlay& o = *current_;
    switch (o.kind) {
        // With 4.3 s left the button shows 5 and the next change is at 4.0: 4.3 - (5 - 1) = 0.3 s.
        // With exactly 4.0 left it shows 4 and the wait is 1 s.
        case Kind::Interstitial:
            // Its close button counts down whole seconds.
            if (double left = kInterstitialSeconds - o.elapsed; left > 0)
                next = std::min(next, left - (std::ceil(left) - 1.0));
            break;
        case Kind::Rewarded:
            if (o.elapsed < kRewardedSeconds) return 0;  // its progress bar moves every frame
            break;
        case Kind::Rate:
            // What is left of the thanks before Update closes the card, held at zero once that
            // time has passed.
            if (o.thanked >= 0) next = std::min(next, std::max(0.0, kThanksSeconds - (o.elapsed - o.thanked)));
            break;
        default: break;
    }
    return next;
}

void StandInSdk::Update(eng::InputState& input, double realDelta, int screenWidth, int screenHeight) {
    // Kept for OverlayControls, which is called without a screen size.
    screenW_ = screenWidth;
    screenH_ = screenHeight;
    // Answers of earlier frames; answers these queue wait for the next frame.
    auto due = std::move(due_);
    // A moved-from container need not be empty; clearing it before the loop keeps old answers from
    // running twice and leaves room for the ones the callbacks add.
    due_.clear();
    for (auto& f : due) f();

    // Reachability and ownership are asked about once a second, not every frame.
    bannerCheckIn_ -= realDelta;
    // A change of bannerWanted_ is acted on in this frame instead of waiting out the second.
    if (bannerCheckIn_ <= 0 || bannerWanted_ != bannerWantedChecked_) {
        bannerCheckIn_ = 1.0;
        bannerWantedChecked_ = bannerWanted_;
        UpdateBanner();
        int ready = IsRewardedVideoReady() ? 1 : 0;
        // A negative videoReady_ means not checked yet: the first check just records the state,
        // later ones report changes.
        if (videoReady_ >= 0 && ready != videoReady_) RewardedVideoReadyChanged.Raise(ready == 1);
        videoReady_ = ready;
    }

    // Loops because a skipped interstitial leaves the place free, so the overlay behind it can
    // open in the same frame.
    while (!current_ && !waiting_.empty()) {
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        // An interstitial whose turn comes too soon after the last advert (or the
        // session's start) is not shown: play goes on at once.
        if (next->kind == Kind::Interstitial && sinceAdvert_ < kInterstitialGapSeconds) {
            if (next->finish) next->finish("");
            continue;
        }
        Open(std::move(next));
        // The frame it opens in counts from zero, so its time is what the player saw.
        realDelta = 0;
    }
    // Stands still while an advert is open; time under any other overlay counts towards the gap.
    if (!current_ || (current_->kind != Kind::Interstitial && current_->kind != Kind::Rewarded))
        sinceAdvert_ += realDelta;
    // Comes before the input handling, so when the thanks end here the rest of this frame's input
    // goes on to the banner and the game.
    if (current_ && current_->kind == Kind::Rate && current_->thanked >= 0 &&
        current_->elapsed - current_->thanked >= kThanksSeconds)
        Close("thanked");
    if (current_) {
        current_->elapsed += realDelta;
        // Laid out after the clock has moved on, so a button that appears at this moment, such as
        // the interstitial's close, can be hit right away.
        OverlayUi ui(screenW_, screenH_, nullptr);
        Layout(ui, *current_);
        auto at = [&](eng::Vec2 p) -> std::string {
            eng::Vec2 c = ui.ToCanvas(p);
            const auto& cs = ui.controls();
            // Searched from the back: where boxes overlap, the control laid out last, and so drawn
            // on top, wins.
            for (auto it = cs.rbegin(); it != cs.rend(); ++it)
                if (it->box.Contains(c)) return it->id;
            return "";
        };
        // Set before the release is looked at, so a tap whose press and release fall into one
        // frame still works.
        if (input.pointerDown) current_->pressed = at(input.pointer);
        std::string activate;
        // A control acts when the press and the release are both on it; sliding off before letting
        // go, or a cancelled pointer, does nothing.
        if (input.pointerUp && !input.pointerCancelled && !current_->pressed.empty() &&
            at(input.pointer) == current_->pressed)
            activate = current_->pressed;
        if (input.pointerUp) current_->pressed.clear();
        // Back wins over a tap released in the same frame.
        if (input.backDown) activate = "back";
        // The overlay covers the game: nothing under it sees this frame's pointer or Back.
        input.pointerDown = input.pointerUp = input.pointerCancelled = input.backDown = false;
        input.pointerHeld = false;
        input.keyDown.fill(false);
        // Comes last, because it may destroy the overlay and run the game's callbacks; current_
        // must not be relied on afterwards.
        if (!activate.empty()) Activate(activate);
        return;
    }
    if (bannerShownHeight_ > 0) {
        OverlayUi ui(screenW_, screenH_, nullptr);
        float top = ui.BottomStrip(static_cast<float>(bannerShownHeight_)).y;
        // Canvas y grows downwards, so the banner is everything from top on. Height alone decides,
        // as the strip spans the full width of the screen.
        bool inside = ui.ToCanvas(input.pointer).y >= top;
        // A press that starts on the banner belongs to the banner, up to its release.
        if (input.pointerDown && inside) bannerPressed_ = true;
        if (bannerPressed_) {
            // Only the flag ends here; the release itself is still cleared below, so the game does
            // not see a release without its press.
            if (input.pointerUp) bannerPressed_ = false;
            input.pointerDown = input.pointerUp = input.pointerCancelled = input.pointerHeld = false;
        }
    }
}

// ---------------------------------------------------------------- drawing

void StandInSdk::DrawOverlay(eng::DrawList& list) {
    OverlayUi ui(list.width, list.height, &list);
    // Drawn first, so that an open overlay covers it.
    if (bannerShownHeight_ > 0) LayoutBanner(ui);
    if (current_) Layout(ui, *current_);
}

void StandInSdk::LayoutHouse(OverlayUi& ui, const eng::HouseAdvert& ad, float top, float tileW, bool big) const {
    // A flat-topped hexagon is about 0.866 times as high as it is wide, and neighbouring columns
    // interlock at three quarters of the width: a width of 250 gives a height of 216.5 and a step
    // of 187.5.
    const float W = OverlayUi::kWidth;
    // The tiles side by side as on the board: each one half a tile lower than the last.
    const float tileH = tileW * 0.866f, step = tileW * 0.75f;
    const size_t n = std::min<size_t>(ad.tiles.size(), 4);
    for (size_t i = 0; i < n; ++i) {
        // Centres the row for any count: three tiles 250 wide sit at 352.5, 540 and 727.5, a
        // single one at 540.
        float cx = W * 0.5f + (static_cast<float>(i) - (static_cast<float>(n) - 1) * 0.5f) * step;
        // Tiles 0 and 2 sit half a tile lower than 1 and 3, which makes the zigzag of a hexagon
        // board.
        float cy = top + tileH * 0.5f + (i % 2 ? 0 : tileH * 0.5f);
        Box b{cx - tileW * 0.5f, cy - tileH * 0.5f, tileW, tileH};
        ui.Hex({b.x, b.y + tileW * 0.04f, b.w, b.h}, Color(0, 0, 0, 0.18f));  // its shadow
        ui.Hex(b, ad.tiles[i].face);
        ui.Label(b, std::to_string(ad.tiles[i].number), tileW * 0.42f, ad.tiles[i].ink);
    }
    // The staggered row is one and a half tiles high, and the title starts below that.
    float y = top + tileH * 1.5f + (big ? 50 : 24);
    ui.Label({40, y, W - 80, big ? 110.f : 70.f}, ad.title, big ? 84.f : 56.f, ad.text);
    y += big ? 110 : 70;
    ui.Label({40, y, W - 80, big ? 70.f : 56.f}, ad.line, big ? 46.f : 34.f, ad.muted);
}

void StandInSdk::LayoutBanner(OverlayUi& ui) const {
    // A banner sits on the screen's bottom edge, where the game keeps its strip free. It
    // shows the first house advert: our own campaign fills the slot.
    const eng::HouseAdvert& ad = HouseAt(0);
    // On a wide screen the strip reaches past the canvas, so the fills use its own x and width,
    // while the mark, tiles and texts stay in canvas columns.
    const Box strip = ui.BottomStrip(static_cast<float>(bannerShownHeight_));
    float h = strip.h, top = strip.y;
    ui.Fill(strip, ad.background);
    ui.Fill({strip.x, top, strip.w, 4}, ad.muted.WithAlpha(0.5f));
    ui.Fill({36, top + h * 0.5f - 24, 76, 48}, ad.accent, 10);
    ui.Label({36, top + h * 0.5f - 24, 76, 48}, "AD", 30, ad.accentText);
    const float tileW = 72, tileH = tileW * 0.866f;
    const size_t n = std::min<size_t>(ad.tiles.size(), 3);
    for (size_t i = 0; i < n; ++i) {
        float cx = 170 + static_cast<float>(i) * tileW * 0.75f;
        // A quarter of a tile up or down, half a tile between neighbours, keeps the row centred on
        // the strip.
        float cy = top + h * 0.5f + (i % 2 ? -tileH * 0.25f : tileH * 0.25f);
        Box b{cx - tileW * 0.5f, cy - tileH * 0.5f, tileW, tileH};
        ui.Hex(b, ad.tiles[i].face);
        ui.Label(b, std::to_string(ad.tiles[i].number), 30, ad.tiles[i].ink);
    }
    // The text starts after the tiles actually drawn: three give 170 + 162 + 30 = 362, leaving 688
    // units of width.
    float x = 170 + static_cast<float>(n) * tileW * 0.75f + 30;
    ui.Label({x, top + 14, OverlayUi::kWidth - x - 30, 56}, ad.title, 44, ad.text, eng::HAlign::Left);
    ui.Label({x, top + 68, OverlayUi::kWidth - x - 30, 46}, ad.line, 32, ad.muted, eng::HAlign::Left);
}

// Runs both for drawing and for hit testing, so it must depend on nothing but the overlay and the
// stored state, and its control ids must be the ones Activate tests.
void StandInSdk::Layout(OverlayUi& ui, const Overlay& o) const {
    const float W = OverlayUi::kWidth, H = OverlayUi::kHeight;
    const eng::OverlayLook& L = look_;
    // The game's popup: the game dimmed, a card, a title band at its top.
    auto card = [&](float y, float h, const std::string& title) {
        ui.Backdrop(L.dim);
        // 110 units free on either side leave a card 860 wide. The box is returned so that the
        // contents can be placed relative to it.
        Box b{110, y, W - 220, h};
        ui.Fill(b, L.panel, 56);
        Box band{b.x + 40, b.y + 25, b.w - 80, 130};
        ui.Fill(band, L.band, 44);
        ui.Label(band, title, 68, L.title);
        return b;
    };
    // The adverts' frame: the "AD" mark top left, the countdown or close top right.
    auto advertFrame = [&](const eng::HouseAdvert& ad, const std::string& what) {
        ui.Backdrop(ad.background);
        ui.Fill({60, 84, 96, 56}, ad.accent, 14);
        ui.Label({60, 84, 96, 56}, "AD", 32, ad.accentText);
        ui.Label({180, 80, 560, 64}, what, 40, ad.muted, eng::HAlign::Left);
        if (showPlacements_)
            ui.Label({0, H - 150, W, 60}, "Placement: " + (o.text.empty() ? "(none)" : o.text), 36, ad.muted);
    };
    switch (o.kind) {
        case Kind::Interstitial: {
            const eng::HouseAdvert& ad = HouseAt(o.house);
            advertFrame(ad, "Ambrel");
            double left = kInterstitialSeconds - o.elapsed;
            // While the countdown runs no "close" control exists, so a tap there hits nothing.
            // Rounding up shows 5 for 4.2 s and does not show 0 before the button appears.
            if (left > 0) {
                ui.Fill({W - 190, 50, 130, 130}, ad.muted.WithAlpha(0.25f), 65);
                ui.Label({W - 190, 50, 130, 130}, std::to_string(static_cast<int>(std::ceil(left))), 64, ad.text);
            } else {
                ui.Button("close", {W - 190, 50, 130, 130}, "", ad.text, ad.background, "close");
            }
            LayoutHouse(ui, ad, 480, 250, true);
            // The offer can be taken from the first moment, during the countdown too.
            if (!ad.action.empty())
                ui.Button("take", {W * 0.5f - 310, 1170, 620, 170}, ad.action, ad.accent, ad.accentText);
            break;
        }
        case Kind::Rewarded: {
            const eng::HouseAdvert& ad = HouseAt(o.house);
            advertFrame(ad, "Rewarded video");
            // Present from the start, unlike the interstitial's, because leaving early is allowed
            // here and costs the reward.
            ui.Button("close", {W - 190, 50, 130, 130}, "", Color::Lerp(ad.background, ad.muted, 0.35f), ad.text,
                      "close");
            LayoutHouse(ui, ad, 400, 230, true);
            double t = std::min(o.elapsed / kRewardedSeconds, 1.0);
            // The same comparison as in ShowRewardedVideo's finish, so the text on screen agrees
            // with what closing will report.
            bool done = o.elapsed >= kRewardedSeconds;
            ui.Label(
                {0, 1110, W, 90},
                done ? "Reward earned"
                     : "Reward in " + std::to_string(static_cast<int>(std::ceil(kRewardedSeconds - o.elapsed))) + " s",
                64, ad.text);
            ui.Label({0, 1200, W, 64}, done ? "Close the video to collect it" : "Closing it now forfeits the reward",
                     42, ad.muted);
            Box bar{140, 1300, W - 280, 36};
            ui.Fill(bar, ad.muted.WithAlpha(0.3f), 18);
            // At 2 percent the fill would be 16 units wide, less than its corner radius of 18, so
            // it is left out below that.
            if (t > 0.02) ui.Fill({bar.x, bar.y, bar.w * static_cast<float>(t), bar.h}, ad.accent, 18);
            break;
        }
        case Kind::Store: {
            ui.Backdrop(L.dim);
            const Product* p = FindProduct(o.text);
            // The sheet is 900 high but starts 820 above the canvas edge, so its lower rounded
            // corners lie below the canvas.
            Box sheet{0, H - 820, W, 900};
            ui.Fill({sheet.x, sheet.y - 10, sheet.w, sheet.h}, Color(0, 0, 0, 0.25f), 60);
            ui.Fill(sheet, L.panel, 60);
            ui.Fill({W * 0.5f - 70, sheet.y + 26, 140, 12}, L.muted.WithAlpha(0.5f), 6);
            ui.Label({80, sheet.y + 70, W - 160, 60}, "Sandbox store - no money is charged", 40, L.muted,
                     eng::HAlign::Left);
            ui.Fill({80, sheet.y + 170, 150, 150}, L.band, 36);
            // The picture follows from a part of the product id; anything that is neither "noads"
            // nor "starter" is shown as coins.
            ui.Icon({105, sheet.y + 195, 100, 100},
                    o.text.find("noads") != std::string::npos     ? "noads"
                    : o.text.find("starter") != std::string::npos ? "gift"
                                                                  : "coin",
                    L.accent);
            // If the listing has no such product, the id stands in for the title and the price
            // stays blank.
            ui.Label({270, sheet.y + 170, W - 350, 80}, p ? p->title : o.text, 60, L.text, eng::HAlign::Left);
            ui.Label({270, sheet.y + 250, W - 350, 70}, p ? p->price : "", 52, L.text, eng::HAlign::Left);
            ui.Button("buy", {80, sheet.y + 400, W - 160, 140}, "Buy", L.accent, L.accentText);
            ui.Button("cancel", {80, sheet.y + 580, W - 160, 120}, "Cancel", L.button, L.buttonText);
            break;
        }
        case Kind::Leaderboard: {
            Box p = card(280, 1400, "Best scores");
            std::vector<int> scores = LocalScores();
            float y = p.y + 200;
            if (scores.empty()) ui.Label({p.x, y + 300, p.w, 80}, "No games yet - play one!", 50, L.muted);
            bool marked = false;
            for (size_t i = 0; i < scores.size(); ++i) {
                // Marks just the first row equal to the last score: with 950, 300, 300 and a last
                // game of 300 the second row is lit and the third is not.
                bool mine = !marked && scores[i] == lastScore_;
                marked = marked || mine;
                // Rows are 88 apart, so the tenth ends 1068 below the card's top, clear of the
                // line of text at 1120.
                Box row{p.x + 50, y + i * 88.f, p.w - 100, 76};
                ui.Fill(row, mine ? L.accent : (i % 2 ? L.panel : L.band), 22);
                Color c = mine ? L.accentText : L.text;
                ui.Label({row.x + 30, row.y, 120, row.h}, std::to_string(i + 1) + ".", 44, c, eng::HAlign::Left);
                ui.Label({row.x + 150, row.y, 300, row.h}, mine ? "You, last game" : "You", 40, c, eng::HAlign::Left);
                ui.Label({row.x, row.y, row.w - 30, row.h}, std::to_string(scores[i]), 48, c, eng::HAlign::Right);
            }
            // Names the last game even if it missed the list. A negative lastScore_ means none was
            // recorded yet, and then the stored best is shown, if there is one.
            std::string mine = lastScore_ >= 0 ? "Your last game: " + std::to_string(lastScore_)
                                               : (scores.empty() ? "" : "Your best: " + std::to_string(scores[0]));
            ui.Label({p.x, p.y + 1120, p.w, 70}, mine, 46, L.text);
            ui.Button("close", {p.x + 200, p.y + 1220, p.w - 400, 120}, "Close", L.button, L.buttonText);
            break;
        }
        case Kind::Rate: {
            bool thanked = o.thanked >= 0;
            Box p = card(600, 760, thanked ? "Thank you!" : "Enjoying Ambrel?");
            std::string line = !thanked        ? "Tap a star to rate the game"
                               : o.chosen >= 4 ? "We are glad you like it!"
                                               : "We will keep making it better";
            ui.Label({p.x, p.y + 190, p.w, 70}, line, 46, L.text);
            // Each star in a well of its own: an empty one still reads clearly as a star.
            float size = 120, gap = 16, x0 = W * 0.5f - (5 * size + 4 * gap) * 0.5f;
            // Five stars of 120 with gaps of 16 take 664 units, so the row runs from 208 to 872.
            for (int i = 1; i <= 5; ++i) {
                Box b{x0 + (i - 1) * (size + gap), p.y + 310, size, size};
                // After the tap the stars are drawn but can no longer be hit, so the stored rating
                // cannot be changed during the thanks.
                if (!thanked) ui.Hit("star" + std::to_string(i), b);
                ui.Fill(b, L.band, size * 0.5f);
                ui.Icon({b.x + 14, b.y + 14, b.w - 28, b.h - 28}, "rate", i <= o.chosen ? L.accent : L.muted);
            }
            if (thanked)
                ui.Button("close", {p.x + 180, p.y + 560, p.w - 360, 120}, "Done", L.accent, L.accentText);
            else
                ui.Button("notnow", {p.x + 180, p.y + 560, p.w - 360, 120}, "Not now", L.button, L.buttonText);
            break;
        }
        case Kind::Share: {
            Box p = card(500, 960, o.detail.empty() ? "Picture saved" : "Share");
            float y = p.y + 190;
            if (!o.detail.empty()) {
                ui.Label({p.x + 40, y, p.w - 80, 70}, o.detail, 44, L.text);
                // The description pushes the rest of the contents down; the buttons below keep
                // their fixed places.
                y += 80;
            }
            ui.Label({p.x, y, p.w, 60}, o.text.empty() ? "Nothing to save" : "Saved as", 42, L.muted);
            ui.Fill({p.x + 50, y + 80, p.w - 100, 230}, L.band, 24);
            ui.Label({p.x + 70, y + 80, p.w - 140, 230}, Wrap(o.text, 34), 38, L.text);
            // Without a path there is no folder to open, so the control does not exist.
            if (!o.text.empty())
                ui.Button("open", {p.x + 80, p.y + 660, p.w - 160, 120}, "Open folder", L.accent, L.accentText,
                          "folder");
            ui.Button("close", {p.x + 200, p.y + 810, p.w - 400, 110}, "Done", L.button, L.buttonText);
            break;
        }
        case Kind::Privacy: {
            Box p = card(470, 1020, "Privacy settings");
            ui.Label({p.x + 40, p.y + 190, p.w - 80, 120}, "How should the adverts you see\nbe chosen?", 46, L.text);
            // Any state other than 1 or 2 leaves both buttons unticked.
            bool pers = o.chosen == 2, non = o.chosen == 1;
            ui.Button("personalised", {p.x + 60, p.y + 380, p.w - 120, 130}, "Personalised adverts",
                      pers ? L.accent : L.button, pers ? L.accentText : L.buttonText, pers ? "check" : "");
            ui.Button("nonpersonalised", {p.x + 60, p.y + 550, p.w - 120, 130}, "Non-personalised adverts",
                      non ? L.accent : L.button, non ? L.accentText : L.buttonText, non ? "check" : "");
            ui.Label({p.x + 40, p.y + 710, p.w - 80, 100}, "You can change this here at any time", 38, L.muted);
            ui.Button("close", {p.x + 200, p.y + 850, p.w - 400, 110}, "Close", L.button, L.buttonText);
            break;
        }
        case Kind::Promotion: {
            Box p = card(440, 1040, "More games");
            ui.Label({p.x + 40, p.y + 180, p.w - 80, 120}, "Ambrel is our first game,\nand the next one is on its way.",
                     42, L.text);
            // Without campaigns the card has neither the well nor a "take" control; the fallback
            // advert is not used here.
            if (!house_.empty()) {
                // Meanwhile, our own campaign in its own colours.
                const eng::HouseAdvert& ad = house_.front();
                Box well{p.x + 50, p.y + 330, p.w - 100, 530};
                ui.Fill(well, ad.background, 36);
                LayoutHouse(ui, ad, well.y + 30, 150, false);
                if (!ad.action.empty())
                    ui.Button("take", {well.x + 90, well.y + 395, well.w - 180, 110}, ad.action, ad.accent,
                              ad.accentText);
            }
            ui.Button("close", {p.x + 200, p.y + 890, p.w - 400, 110}, "Close", L.button, L.buttonText);
            break;
        }
    }
}

}  // namespace plat::sdk
