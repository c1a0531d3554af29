// The device as a browser page sees it: reachability from navigator.onLine, the browser's
// own description, no data folder (settings live in localStorage), addresses opened in
// a new tab; and the engine's analytics to the console and a capped list in storage.
#pragma once

#include <string>

#include "engine/device.h"

namespace plat::web {

class WebDevice final : public eng::Device {
public:
    bool InternetReachable() override;
    std::string OperatingSystem() override;
    std::string DeviceModel() override;
    std::string DeviceName() override;
    std::string DataFolder() override { return ""; }
    bool OpenUrl(const std::string& url) override;
    bool CaptureScreenPng(const std::string& path, std::string* error) override;
    bool CanInstallApp() override;
    void InstallApp() override;
    bool FileExists(const std::string&) override { return false; }
    bool RemoveFile(const std::string&) override { return false; }
};

class WebAnalytics final : public eng::EngineAnalytics {
public:
    void CustomEvent(const std::string& name, const eng::ParamMap& params) override;
};

}  // namespace plat::web
