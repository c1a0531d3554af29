// The social actions of the game-over screen (leaderboard, rate, share), the internet
// test, the button that greys out without internet, the popup telling that game services
// are not connected, and the device bridges this build has no platform for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace ambrel {

class InternetChecker {
public:
    // True when the device reports any route to the internet.
    static bool Status();
};

class SocialManager : public eng::Component {
public:
    static constexpr const char* screenshotFileName = "Ambrel.png";
    static constexpr const char* authenticatedKey = "authenticated";
    static constexpr const char* storeUrl = "https://play.google.com/store/apps/details?id=com.tovrin.ambrel";

    // Shows the no-internet warning popup (the panel manager's); set in the scene, since
    // the screens sit above this folder.
    std::function<void()> showNoInternetWarning;

    void ShowLeaderboard();
    void Rate();
    void Share();
    // Where the screenshot is written: the data folder joined with "Ambrel.png".
    std::string ScreenshotPath() const;

private:
    eng::Routine ShareRoutine();
    void NoInternet();
};

// On a button's object: interactable exactly while the internet is reachable, checked
// when enabled and when the app goes to the background or returns.
class ButtonInternetCheck : public eng::Component {
public:
    void OnEnable() override { Check(); }
    void OnApplicationPause(bool) override { Check(); }

private:
    void Check();
};

class SocialNotConnectedCanvas : public eng::Component {
public:
    eng::RectTransform* panel = nullptr;  // set in the scene
    void Start() override;
    void OnClickClose();
};

// The Android alert dialog and share intent. This build has no Android activity: each
// says so once on stderr and does nothing.
class AndroidBridge {
public:
    static void ShowAlertMessage(const std::string& title, const std::string& message);
    static void ShowSocialSharing(const std::string& shareSubject, const std::string& shareText,
                                  const std::string& screentshotPath);
};

class IosLogger {
public:
    enum class LogType { Error, Assert, Warning, Log, Exception };
    static void RegisterLogger() {}
    static void LogToiOS(const std::string&, const std::string&, LogType) {}
};

class ZipUtil {
public:
    static void Unzip(const std::string&, const std::string&) {}
    static void Zip(const std::string&, const std::vector<std::string>&) {}
    // No list (an empty reference): nothing is zipped on this platform.
    static std::optional<std::vector<std::string>> ZipDirectoryContents(const std::string&, const std::string&) {
        return std::nullopt;
    }
};

}  // namespace ambrel
