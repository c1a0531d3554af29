// What the game and the SDK stand-in ask of the device: reachability, its names, the
// persistent data folder, opening addresses, capturing the screen, and the engine's own
// analytics service.
#pragma once

#include <string>

#include "engine/params.h"

namespace eng {

class Device {
public:
    virtual ~Device() = default;
    // Any route to the internet (a carrier or a local network).
    virtual bool InternetReachable() = 0;
    virtual std::string OperatingSystem() = 0;  // e.g. "Linux 6.1.0 x86_64"
    // The platform the publisher's figures are kept by: "ANDROID", "IOS", "WEB", "LINUX",
    // "WINDOWS", "MACOS"; the build's own unless a device knows better.
    virtual std::string PlatformName() { return BuildPlatformName(); }
    static const char* BuildPlatformName() {
#if defined(__ANDROID__)
        return "ANDROID";
#elif defined(__EMSCRIPTEN__)
        return "WEB";
#elif defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
        return "IOS";
#elif defined(__APPLE__)
        return "MACOS";
#elif defined(_WIN32)
        return "WINDOWS";
#elif defined(__linux__)
        return "LINUX";
#else
        return "UNKNOWN";
#endif
    }
    virtual std::string DeviceModel() = 0;
    virtual std::string DeviceName() = 0;
    // The app's persistent data folder (no trailing slash); empty when there is none.
    virtual std::string DataFolder() = 0;
    // http(s) addresses and file:// folders only, never through a shell. False when refused.
    virtual bool OpenUrl(const std::string& url) = 0;
    // The last drawn frame as a PNG file; false with a message when no frame can be read.
    virtual bool CaptureScreenPng(const std::string& path, std::string* error) = 0;
    // The browser offers to install the game as an app (on a phone's home screen): the
    // settings show an Install button while it does.
    virtual bool CanInstallApp() { return false; }
    // Asks for that install; the browser's own dialog answers it.
    virtual void InstallApp() {}
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
};

// No network, no folder, nothing opens.
class NullDevice final : public Device {
public:
    bool InternetReachable() override { return false; }
    std::string OperatingSystem() override { return "unknown"; }
    std::string DeviceModel() override { return "unknown"; }
    std::string DeviceName() override { return "unknown"; }
    std::string DataFolder() override { return ""; }
    bool OpenUrl(const std::string&) override { return false; }
    bool CaptureScreenPng(const std::string&, std::string* error) override {
        if (error) *error = "no screen to capture";
        return false;
    }
    bool FileExists(const std::string&) override { return false; }
    bool RemoveFile(const std::string&) override { return false; }
};

// The engine's own analytics service: custom events with a few parameters.
class EngineAnalytics {
public:
    virtual ~EngineAnalytics() = default;
    virtual void CustomEvent(const std::string& name, const ParamMap& params) = 0;
};

class NullEngineAnalytics final : public EngineAnalytics {
public:
    void CustomEvent(const std::string&, const ParamMap&) override {}
};

}  // namespace eng
