/*
 * Builds the game's analytics events and passes them on, nearly all through Send, which prefers
 * the publishing service and otherwise goes straight to the SDK. The player's figures are read
 * from the world's settings anew for each event that carries them, and nothing here writes those
 * settings. Callers must therefore store a new score, balance or game count before reporting the
 * event that should show it. The skin name comes from a callback that has to be set beforehand, or
 * it is sent blank.
 */
#include "services/analytics_events.h"

#include <cmath>

#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "services/publishing_service.h"

namespace ambrel::analytics {

namespace {

// Used only on Send's direct path to the SDK; the publishing service is called without it.
constexpr int kAnalyticsTarget = 4;
// These keys are only read here, so they must match the spelling used where the values are stored.
// A mismatch raises no error: the value just reads as 0.
constexpr const char* kKeyGameCount = "GameCount";
constexpr const char* kKeyUndo = "undo";
constexpr const char* kKeyBonusIndex = "BonusIndex";

// A static inside a function is built on first use, so the source can be set at any point of
// start-up. One source serves all worlds, which is why it is handed the world to read.
std::function<std::string(eng::World&)>& SkinNameSource() {
    static std::function<std::string(eng::World&)> source;
    return source;
}

// The publishing service's own world comes first, so the figures come from the world whose service
// will log the event. The result may be null, and callers have to check it.
eng::World* TheWorld() {
    if (PublishingService::Instance) return &PublishingService::Instance->world();
    return eng::World::Current();
}

// Without a world the default is returned, just as for a key that was never stored.
int Setting(const char* key, int def = 0) {
    eng::World* w = TheWorld();
    return w ? w->settings().GetInt(key, def) : def;
}

// Serves as the mission's number in the events below.
int GameCount() { return Setting(kKeyGameCount); }

// The real platform, so figures of the desktop and browser builds stay apart from a phone's.
std::string PlatformName() {
    // With no world to ask for its device, the name fixed at build time is used instead.
    eng::World* w = TheWorld();
    return w ? w->device().PlatformName() : eng::Device::BuildPlatformName();
}

// The blank record returned without a world goes nowhere: in that case there is neither a
// publishing service nor a current world, and Send drops the event.
UserParams User() {
    eng::World* w = TheWorld();
    if (!w) return {};
    return ReadUser(*w);
}

}  // namespace

// Gathers the figures that the events share. Some names differ from what they hold: userLevel is
// the best score and userXP the number of games.
UserParams ReadUser(eng::World& world) {
    auto& s = world.settings();
    UserParams u;
    // Calling an empty std::function throws, so it is tested first; with no source set the name is
    // blank.
    u.skinName = SkinNameSource() ? SkinNameSource()(world) : "";
    // A player with no stored balance is reported with the default amount of coins, not with 0.
    u.softCurrencyBalance = s.GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin);
    u.userLevel = s.GetInt(ScoreManager::PrefsBestScore, 0);
    // The left score wins whenever it is stored, even as 0; the last score is used only when that
    // key is absent. With no left score and a last score of 120 this gives 120, and with neither
    // it gives 0.
    u.userScore = s.GetInt(ScoreManager::PrefsLeftScore, s.GetInt(ScoreManager::PrefsLastScore, 0));
    u.userXP = s.GetInt(kKeyGameCount, 0);
    return u;
}

// Replaces any earlier source for the whole program. Whatever the callable captures must stay
// alive as long as events may be sent.
void SetSkinNameSource(std::function<std::string(eng::World&)> source) { SkinNameSource() = std::move(source); }

// Appends to the caller's map in place. Events that lack one of the five, or that place them among
// their own keys, list them by hand instead, so a change to the set has to be made there too.
void AddCommonFive(eng::ParamMap& m, const UserParams& u) {
    m.Add("skinName", u.skinName)
        .Add("softCurrencyBalance", u.softCurrencyBalance)
        .Add("userLevel", u.userLevel)
        .Add("userScore", u.userScore)
        .Add("userXP", u.userXP);
}

// nullopt means an event without parameters, and reaches the SDK as a null pointer. The service
// gets the map by move, and the return keeps the event from being sent a second time below.
void Send(const std::string& name, std::optional<eng::ParamMap> params) {
    if (PublishingService::Instance) {
        PublishingService::Instance->LogEvent(name, std::move(params));
        return;
    }
    // The pointer refers to this function's own params, which end with the call. With no current
    // world either, the event is dropped without an error.
    if (eng::World* w = eng::World::Current())
        w->sdk().LogEvent(kAnalyticsTarget, name, params ? &*params : nullptr, false, false);
}

// ---------------------------------------------------------------- start-up and game

void GameStarted() { Send("gameStarted", std::nullopt); }

// The platform name goes under operatingSystem, while the device's full system text goes under
// operatingSystemVersion.
void ClientDevice() {
    eng::World* w = TheWorld();
    std::string os = w ? w->device().OperatingSystem() : "";
    Send("clientDevice", eng::ParamMap{{"operatingSystem", PlatformName()}, {"operatingSystemVersion", os}});
}

// Carries the same five figures as AddCommonFive and nothing else.
void MainScreen() {
    UserParams u = User();
    Send("mainScreen", eng::ParamMap{{"softCurrencyBalance", u.softCurrencyBalance},
                                     {"skinName", u.skinName},
                                     {"userLevel", u.userLevel},
                                     {"userScore", u.userScore},
                                     {"userXP", u.userXP}});
}

// The game count is sent twice, as a number and as text: 12 and "12". It has to be stored before
// this call, or the event carries the previous game's number. The start, abandon and fail events
// of one game share a number only while the stored count stays the same.
void MissionStarted(bool isTutorial, const std::string& missionStartedType) {
    UserParams u = User();
    int count = GameCount();
    Send("missionStarted", eng::ParamMap{{"isTutorial", isTutorial},
                                         {"missionID", count},
                                         {"missionName", std::to_string(count)},
                                         {"missionStartedType", missionStartedType},
                                         {"skinName", u.skinName},
                                         {"softCurrencyBalance", u.softCurrencyBalance},
                                         {"undoBalance", Setting(kKeyUndo)},
                                         {"userLevel", u.userLevel},
                                         {"userScore", u.userScore},
                                         {"userXP", u.userXP}});
}

namespace {
// Drops the fraction rather than rounding, so 59.9 seconds is reported as 59. The value must be
// finite and fit an int, as the cast is undefined otherwise.
int WholeSeconds(float seconds) { return static_cast<int>(std::trunc(seconds)); }
}  // namespace

// Sends the fields of missionStarted plus the duration and the surprise box status. The status
// stays a float, while the duration is cut to whole seconds.
void MissionAbandoned(bool isTutorial, float missionDurationSeconds, const std::string& missionStartedType,
                      float surpriseBoxStatus) {
    UserParams u = User();
    int count = GameCount();
    Send("missionAbandoned", eng::ParamMap{{"isTutorial", isTutorial},
                                           {"missionDuration", WholeSeconds(missionDurationSeconds)},
                                           {"missionID", count},
                                           {"missionName", std::to_string(count)},
                                           {"missionStartedType", missionStartedType},
                                           {"skinName", u.skinName},
                                           {"surpriseBoxStatus", surpriseBoxStatus},
                                           {"softCurrencyBalance", u.softCurrencyBalance},
                                           {"undoBalance", Setting(kKeyUndo)},
                                           {"userLevel", u.userLevel},
                                           {"userScore", u.userScore},
                                           {"userXP", u.userXP}});
}

// reviveOffered only selects the failType text. Unlike the start and abandon events, this one has
// no missionStartedType.
void MissionFailed(bool reviveOffered, bool isTutorial, float missionDurationSeconds, float surpriseBoxStatus) {
    UserParams u = User();
    int count = GameCount();
    Send("missionFailed", eng::ParamMap{{"failType", reviveOffered ? "revive" : "noRevive"},
                                        {"isTutorial", isTutorial},
                                        {"missionDuration", WholeSeconds(missionDurationSeconds)},
                                        {"missionID", count},
                                        {"missionName", std::to_string(count)},
                                        {"skinName", u.skinName},
                                        {"softCurrencyBalance", u.softCurrencyBalance},
                                        {"undoBalance", Setting(kKeyUndo)},
                                        {"surpriseBoxStatus", surpriseBoxStatus},
                                        {"userLevel", u.userLevel},
                                        {"userScore", u.userScore},
                                        {"userXP", u.userXP}});
}

// Reports a new high score. The userScore sent is the left or last score from the settings, not
// the best score, so it must be stored before the call.
void LevelUp() {
    UserParams u = User();
    Send("levelUp",
         eng::ParamMap{{"levelUpName", "newHighScore"}, {"skinName", u.skinName}, {"userScore", u.userScore}});
}

// Of the player's figures only the skin name is sent; step, number and type go through as given.
void Tutorial(const std::string& step, int tutorialStepiD, const std::string& tutorialType) {
    UserParams u = User();
    Send("tutorial", eng::ParamMap{{"step", step},
                                   {"tutorialStepiD", tutorialStepiD},
                                   {"tutorialType", tutorialType},
                                   {"skinName", u.skinName}});
}

// Goes to the world's own analytics object instead of through Send, so the publishing service does
// not see it. The score is the caller's, not the stored one, and without a world nothing happens.
void GameOver(int score) {
    if (eng::World* w = TheWorld()) w->analytics().CustomEvent("game_over", eng::ParamMap{{"score", score}});
}

// The date is passed on unchanged, under the same key as in dailyFinished. Both calls need the
// same text for a start and its finish to be matched.
void DailyStarted(const std::string& date) {
    UserParams u = User();
    Send("dailyStarted", eng::ParamMap{{"dailyDate", date},
                                       {"skinName", u.skinName},
                                       {"softCurrencyBalance", u.softCurrencyBalance},
                                       {"userLevel", u.userLevel},
                                       {"userScore", u.userScore},
                                       {"userXP", u.userXP}});
}

// score is the result the caller passes, while userScore comes from the settings, so the two can
// differ within one event.
void DailyFinished(const std::string& date, int score, int streak) {
    UserParams u = User();
    Send("dailyFinished", eng::ParamMap{{"dailyDate", date},
                                        {"score", score},
                                        {"skinName", u.skinName},
                                        {"softCurrencyBalance", u.softCurrencyBalance},
                                        {"streak", streak},
                                        {"userLevel", u.userLevel},
                                        {"userScore", u.userScore},
                                        {"userXP", u.userXP}});
}

// ---------------------------------------------------------------- interface

void UiInteraction(const std::string& uiAction, const std::string& uiLocation, const std::string& uiName,
                   const std::string& uiType) {
    // The event's own four keys go in first and the common five are appended. The map is then
    // moved into Send and must not be used afterwards.
    eng::ParamMap m{{"UIAction", uiAction}, {"UILocation", uiLocation}, {"UIName", uiName}, {"UIType", uiType}};
    AddCommonFive(m, User());
    Send("uiInteraction", std::move(m));
}

// Shorthand for the usual case, with the action fixed to a click and the type to a button.
void ButtonClick(const std::string& uiLocation, const std::string& uiName) {
    UiInteraction(DDNAConstants::UIActionClick, uiLocation, uiName, DDNAConstants::UITypeButton);
}

// Sends the same event name as UiInteraction, but builds the map itself because that function has
// no room for the extra surpriseBoxStatus.
void SurpriseBoxClick(float surpriseBoxStatus) {
    eng::ParamMap m{{"UIAction", DDNAConstants::UIActionClick},
                    {"UILocation", DDNAConstants::ScreenMainScreen},
                    {"UIName", DDNAConstants::ButtonSurpriseBox},
                    {"UIType", DDNAConstants::UITypeButton},
                    {"surpriseBoxStatus", surpriseBoxStatus}};
    AddCommonFive(m, User());
    Send("uiInteraction", std::move(m));
}

// Index 0, or none stored, means the coins; any other value means the undos. The setting is read
// at the call, so a click reported after the index has changed may name the wrong bonus.
std::string DailyBonusKind() {
    return Setting(kKeyBonusIndex) != 0 ? DDNAConstants::DailyBonus2Undo : DDNAConstants::DailyBonus25Coins;
}

// The bonus takes the UIName place and the pressed button goes into UIType, which is why
// ButtonClick, with its fixed type, does not fit here.
void DailyBonusClick(const std::string& button) {
    UiInteraction(DDNAConstants::UIActionClick, DDNAConstants::PopupDailyBonus, DailyBonusKind(), button);
}

// ---------------------------------------------------------------- rewarded videos

void RvImpression(const std::string& rvOrigin, const std::string& rvType) {
    // An impression has no reviveSecondsLeft; only the clicked and watched events carry it.
    eng::ParamMap m{{"rvOrigin", rvOrigin}, {"rvType", rvType}};
    AddCommonFive(m, User());
    Send("rvImpression", std::move(m));
}

// reviveSecondsLeft is sent for any origin or type and is not checked, so the caller decides what
// it holds where no countdown runs.
void RvClicked(const std::string& rvOrigin, const std::string& rvType, int reviveSecondsLeft) {
    eng::ParamMap m{{"reviveSecondsLeft", reviveSecondsLeft}, {"rvOrigin", rvOrigin}, {"rvType", rvType}};
    AddCommonFive(m, User());
    Send("rvClicked", std::move(m));
}

// Has the same parameters as rvClicked, so the two can be compared key by key.
void RvWatched(const std::string& rvOrigin, const std::string& rvType, int reviveSecondsLeft) {
    eng::ParamMap m{{"rvOrigin", rvOrigin}, {"rvType", rvType}, {"reviveSecondsLeft", reviveSecondsLeft}};
    AddCommonFive(m, User());
    Send("rvWatched", std::move(m));
}

// ---------------------------------------------------------------- power-ups and shop

void PowerUpUsed(const std::string& powerUpName) {
    // Names the game by missionName alone, without the numeric missionID that the mission events
    // also send.
    UserParams u = User();
    Send("powerUpUsed", eng::ParamMap{{"powerUpName", powerUpName},
                                      {"missionName", std::to_string(GameCount())},
                                      {"skinName", u.skinName},
                                      {"softCurrencyBalance", u.softCurrencyBalance},
                                      {"undoBalance", Setting(kKeyUndo)},
                                      {"userScore", u.userScore}});
}

// Describes a power-up bought with coins as a trade: one item received, a coin amount spent. Only
// the exact text "hammer" selects the hammer's names; any other productID is reported as the
// replace purchase. For "hammer" at price 50 the item is "Hex Removed", the spending is 50 of
// "Coin" and the transaction is "Purchasing hammer".
void Transaction(const std::string& productID, int price) {
    bool hammer = productID == "hammer";
    const char* itemName = hammer ? "Hex Removed" : "NewHexGroup";
    eng::ParamMap item{{"itemAmount", 1}, {"itemName", itemName}, {"itemType", itemName}};
    // Each list entry is a map with the single key "item" that wraps the real fields, so the
    // nesting is items, then item, then its name, type and amount.
    eng::ParamMap received{{"items", std::vector<eng::ParamMap>{eng::ParamMap{{"item", item}}}}};
    eng::ParamMap currency{
        {"virtualCurrencyAmount", price}, {"virtualCurrencyName", "Coin"}, {"virtualCurrencyType", "COIN"}};
    // Same wrapping as for the items, with virtualCurrency as the inner key.
    eng::ParamMap spent{
        {"virtualCurrencies", std::vector<eng::ParamMap>{eng::ParamMap{{"virtualCurrency", currency}}}}};
    UserParams u = User();
    int count = GameCount();
    Send("transaction",
         eng::ParamMap{{"isInitiator", true},
                       {"missionID", count},
                       {"missionName", std::to_string(count)},
                       {"platform", PlatformName()},
                       {"productID", productID},
                       {"productsReceived", received},
                       {"productsSpent", spent},
                       {"transactionName", "Purchasing " + productID},
                       {"transactionType", DDNAConstants::TransactionTypeTrade},
                       {"shopSource", DDNAConstants::ScreenMainScreen},
                       {"shopSourceType", hammer ? DDNAConstants::ButtonHammer : DDNAConstants::ButtonReplace},
                       {"skinName", u.skinName},
                       {"userLevel", u.userLevel},
                       {"userScore", u.userScore},
                       {"userXP", u.userXP}});
}

// The shop's id, name and type all carry one constant, and the hard currency balance is a fixed 0,
// not a figure read from the settings.
void ShopEntered(const std::string& shopSource, const std::string& shopSourceType) {
    eng::ParamMap m{{"hardCurrencyBalance", 0},
                    {"shopID", DDNAConstants::ShopNameCoinShop},
                    {"shopName", DDNAConstants::ShopNameCoinShop},
                    {"shopSource", shopSource},
                    {"shopSourceType", shopSourceType},
                    {"shopType", DDNAConstants::ShopNameCoinShop}};
    AddCommonFive(m, User());
    Send("shopEntered", std::move(m));
}

void ShopClicked(const std::string& itemID, float itemPrice, const std::string& shopSource,
                 const std::string& shopSourceType) {
    UserParams u = User();
    // The price is sent as a whole number, rounded to the nearest with halves away from zero: 1.99
    // becomes 2, 2.5 becomes 3 and 0.49 becomes 0. The coin balance is not part of this event, so
    // the player's figures are listed by hand.
    Send("shopClicked", eng::ParamMap{{"itemID", itemID},
                                      {"itemPrice", static_cast<int>(std::lround(itemPrice))},
                                      {"shopID", DDNAConstants::ShopNameCoinShop},
                                      {"shopName", DDNAConstants::ShopNameCoinShop},
                                      {"shopSource", shopSource},
                                      {"shopSourceType", shopSourceType},
                                      {"shopType", DDNAConstants::ShopNameCoinShop},
                                      {"skinName", u.skinName},
                                      {"userLevel", u.userLevel},
                                      {"userScore", u.userScore},
                                      {"userXP", u.userXP}});
}

}  // namespace ambrel::analytics
