// The names of the scene's objects that are found by name (World::Find): one spelling for
// the scene that makes them and every finder, so a typo fails to compile rather than
// finding nothing. Children found under a parent (FindChild) keep their own names.
#pragma once

#include <string>

namespace ambrel::names {

// Roots
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kDontDestroyOnloadObject = "DontDestroyOnloadObject";  // survives reloads
inline constexpr const char* kBoard = "Board";                                      // the cells' background
inline constexpr const char* kCell = "Cell";
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kHexGridManager = "HexGridManager";
inline constexpr const char* kConnectionManager = "ConnectionManager";

// On the canvas
inline constexpr const char* kCoin = "Coin";  // the coin manager's object
inline constexpr const char* kBannersBackground = "BannersBackground";
inline constexpr const char* kScoreText = "ScoreText";
inline constexpr const char* kHudCoinButton = "HudCoinButton";
inline constexpr const char* kPauseButton = "PauseButton";
inline constexpr const char* kPausePanel = "PausePanel";
inline constexpr const char* kCoinVideoButton = "CoinVideoButton";
inline constexpr const char* kRemoveAdsButton = "RemoveAdsButton";
inline constexpr const char* kStarterPackButton = "StarterPackButton";
inline constexpr const char* kGameOverScore = "GameOverScore";
inline constexpr const char* kGameOverBestScore = "GameOverBestScore";
inline constexpr const char* kTipOverlay = "TipOverlay";

// The economy's popups
inline constexpr const char* kShopPanel = "ShopPanel";
// The shop's tile of a slot: 0 the video's, then the coin packs in the catalogue's order.
inline std::string CoinPackButton(int slot) { return "CoinPack" + std::to_string(slot) + "Button"; }
inline constexpr const char* kDailyBonusPanel = "DailyBonusPanel";
inline constexpr const char* kCollectButton = "CollectButton";
inline constexpr const char* kDoubleButton = "DoubleButton";
inline constexpr const char* kStarterPackPanel = "StarterPackPanel";
inline constexpr const char* kPurchaseToast = "PurchaseToast";

// The settings popup
inline constexpr const char* kSettingsPanel = "SettingsPanel";
inline constexpr const char* kSoundToggle = "SoundToggle";
inline constexpr const char* kGameServicesStatus = "GameServicesStatus";
inline constexpr const char* kTutorialButton = "TutorialButton";
inline constexpr const char* kTutorialConfirm = "TutorialConfirm";
inline constexpr const char* kTermsOfUseButton = "TermsOfUseButton";
inline constexpr const char* kPrivacyPolicyButton = "PrivacyPolicyButton";
inline constexpr const char* kPrivacySettingsButton = "PrivacySettingsButton";
inline constexpr const char* kInstallButton = "InstallButton";

// The power-ups' own (their buttons' names are in powerups/powerup_use.h)
inline constexpr const char* kCanBody = "CanBody";
inline constexpr const char* kTrashAnim = "TrashAnim";  // the template of the can that opens
inline constexpr const char* kUsageCaption = "UsageCaption";

}  // namespace ambrel::names
