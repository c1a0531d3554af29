// The analytics catalogue: every event the game sends, with its parameter keys in the
// order they are inserted and the source of each value. Senders call these and nothing
// else, so the names and keys live in one place.
//
// Values the catalogue can read itself (the common user parameters, the game count, the
// undo stock, the device) are read at the moment of sending; values only the sender
// knows (the tutorial flag, the start kind, durations, the surprise-box fill) are
// arguments.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/params.h"

namespace eng {
class World;
}

namespace ambrel {

// The analytics vocabulary. The texts are what is sent.
struct DDNAConstants {
    // Screens
    static constexpr const char* ScreenHome = "HomeScreen";
    static constexpr const char* ScreenMainScreen = "MainScreen";
    static constexpr const char* ScreenGameOver = "GameOverScreen";
    // Popups
    static constexpr const char* PopupCoinShop = "CoinShopPopup";
    static constexpr const char* PopupPause = "PausePopup";
    static constexpr const char* PopupStarterPack = "StarterPackPopup";
    static constexpr const char* PopupDailyBonus = "DailyBonusPopup";
    // Buttons
    static constexpr const char* ButtonAddCoin = "AddCoinButton";
    static constexpr const char* ButtonNoAds = "NoAdsButton";
    static constexpr const char* ButtonReplace = "ReplaceButton";
    static constexpr const char* ButtonHammer = "HammerButton";
    static constexpr const char* ButtonUndo = "UndoButton";
    static constexpr const char* ButtonSurpriseBox = "SurpriseBoxButton";
    static constexpr const char* ButtonPause = "PauseButton";
    static constexpr const char* ButtonResume = "ResumeButton";
    static constexpr const char* ButtonClose = "CloseButton";
    static constexpr const char* ButtonSettings = "SettingsButton";
    static constexpr const char* ButtonReplay = "ReplayButton";
    static constexpr const char* ButtonHome = "HomeButton";
    static constexpr const char* ButtonTapToContinue = "TapToContinueButton";
    static constexpr const char* ButtonRetry = "RetryButton";
    static constexpr const char* ButtonRevive = "ReviveButton";
    static constexpr const char* ButtonLeaderboard = "LeaderboardButton";
    static constexpr const char* ButtonShare = "ShareButton";
    static constexpr const char* ButtonRate = "RateButton";
    static constexpr const char* ButtonStarterPack = "StarterPackButton";
    static constexpr const char* ButtonPurchase = "PurchaseButton";
    static constexpr const char* ButtonCollect = "CollectButton";
    static constexpr const char* ButtonDouble = "DoubleButton";
    static constexpr const char* ButtonPurchaseStarterPack = "PurchaseStarterPackButton";
    // Daily bonus kinds
    static constexpr const char* DailyBonus25Coins = "25CoinsDailyBonus";
    static constexpr const char* DailyBonus2Undo = "2UndoDailyBonus";
    // Power-ups
    static constexpr const char* PowerUpHammer = "HammerPowerUp";
    static constexpr const char* PowerUpReplace = "ReplacePowerUp";
    static constexpr const char* PowerUpUndo = "UndoPowerUp";
    // Shop
    static constexpr const char* ShopSourceTypeNotEnoughCoins = "NotEnoughCoins";
    static constexpr const char* ShopNameCoinShop = "CoinShop";
    // Rewarded-video kinds
    static constexpr const char* RvTypeRevive = "Revive";
    static constexpr const char* RvType25Coins = "25Coins";
    static constexpr const char* RvTypeShopCoins = "ShopCoins";
    static constexpr const char* RvTypeSurpriseBox = "SurpriseBox";
    static constexpr const char* RvTypeUndo = "Undo";
    static constexpr const char* RvTypeDouble25CoinsDialyBonus = "Double25CoinsDialyBonus";
    static constexpr const char* RvTypeDouble2UndoDialyBonus = "Double2UndoDialyBonus";
    static constexpr const char* RvTypeReplace = "Replace";
    static constexpr const char* RvTypeHammer = "Hammer";
    // UI actions and types
    static constexpr const char* UIActionClick = "Click";
    static constexpr const char* UIActionPopupImpression = "PopupImpression";
    static constexpr const char* UITypeButton = "Button";
    static constexpr const char* UITypePopup = "Popup";
    // Transaction types
    static constexpr const char* TransactionTypePurchase = "PURCHASE";
    static constexpr const char* TransactionTypeTrade = "TRADE";
};

namespace analytics {

// The common user parameters, read now.
struct UserParams {
    std::string skinName;     // the selected skin's name
    int softCurrencyBalance;  // coin balance
    int userLevel;            // best score
    int userScore;            // last score
    int userXP;               // games started ("GameCount")
};
UserParams ReadUser(eng::World& world);

// Where the selected skin's name comes from (the skin manager sets it; until then the
// skin index is named by the scene's builder through this same hook).
void SetSkinNameSource(std::function<std::string(eng::World&)> source);

// Appends the common five in their usual order: skinName, softCurrencyBalance,
// userLevel, userScore, userXP.
void AddCommonFive(eng::ParamMap& m, const UserParams& u);

// Sends through PublishingService::Instance (target 4), or straight to the world's SDK
// with the same flags when the facade does not exist yet (the persistent session object
// is made before it).
void Send(const std::string& name, std::optional<eng::ParamMap> params);

// ---- start-up and game events
void GameStarted();   // no parameters at all (an absent map)
void ClientDevice();  // "operatingSystem", "operatingSystemVersion"
void MainScreen();
// missionStartedType: "new", "restarted" or "revived".
void MissionStarted(bool isTutorial, const std::string& missionStartedType);
// missionDurationSeconds: real seconds, sent truncated toward zero; surpriseBoxStatus 0..100.
void MissionAbandoned(bool isTutorial, float missionDurationSeconds, const std::string& missionStartedType,
                      float surpriseBoxStatus);
void MissionFailed(bool reviveOffered, bool isTutorial, float missionDurationSeconds, float surpriseBoxStatus);
void LevelUp();  // a new best score on the game-over screen
// step: "01started" or "02completed"; tutorialStepiD: 1 or 2.
void Tutorial(const std::string& step, int tutorialStepiD, const std::string& tutorialType);
// "game_over" with "score", to the engine's own analytics service.
void GameOver(int score);
// The daily challenge: its day, and at its end the score and the streak of days it makes.
void DailyStarted(const std::string& date);
void DailyFinished(const std::string& date, int score, int streak);

// ---- interface events ("uiInteraction")
void UiInteraction(const std::string& uiAction, const std::string& uiLocation, const std::string& uiName,
                   const std::string& uiType);
// A click on a button: action "Click", type "Button".
void ButtonClick(const std::string& uiLocation, const std::string& uiName);
// The surprise box: "surpriseBoxStatus" goes after "UIType".
void SurpriseBoxClick(float surpriseBoxStatus);
// The daily-bonus popup: the bonus kind in "UIName" (from "BonusIndex"), the button in "UIType".
void DailyBonusClick(const std::string& button);
// The daily bonus kind for "BonusIndex": "2UndoDailyBonus" when non-zero, else "25CoinsDailyBonus".
std::string DailyBonusKind();

// ---- rewarded videos. reviveSecondsLeft is 0 except on the game-over screen's revive.
void RvImpression(const std::string& rvOrigin, const std::string& rvType);
void RvClicked(const std::string& rvOrigin, const std::string& rvType, int reviveSecondsLeft = 0);
void RvWatched(const std::string& rvOrigin, const std::string& rvType, int reviveSecondsLeft = 0);

// ---- power-ups and the shop
void PowerUpUsed(const std::string& powerUpName);
// A hammer blow or a replace paid with coins: productID "hammer" or "replace".
void Transaction(const std::string& productID, int price);
void ShopEntered(const std::string& shopSource, const std::string& shopSourceType);
// itemPrice is sent rounded to the nearest integer.
void ShopClicked(const std::string& itemID, float itemPrice, const std::string& shopSource,
                 const std::string& shopSourceType);

}  // namespace analytics
}  // namespace ambrel
