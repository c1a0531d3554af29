// The device on a desktop: reachability from the operating system's routing table,
// its names from uname, files in the data folder, and the front end's address opener
// and screen capture.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/device.h"

namespace plat::sdk {

// A default route in Linux's /proc/net/route or /proc/net/ipv6_route text.
bool HasDefaultRoute(const std::string& ipv4Table, const std::string& ipv6Table);

class DesktopDevice final : public eng::Device {
public:
    using Opener = std::function<bool(const std::string& url)>;
    using Capture = std::function<bool(const std::string& path, std::string* error)>;

    // offline: reachability is always false (--offline).
    DesktopDevice(std::string dataFolder, bool offline, Opener opener, Capture capture);

    bool InternetReachable() override;
    std::string OperatingSystem() override;
    std::string DeviceModel() override;
    std::string DeviceName() override;
    std::string DataFolder() override { return dataFolder_; }
    bool OpenUrl(const std::string& url) override { return opener_ && opener_(url); }
    bool CaptureScreenPng(const std::string& path, std::string* error) override;
    bool FileExists(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;

    // Where the routing tables are read (tests point these at fixtures).
    std::string routeFile = "/proc/net/route", route6File = "/proc/net/ipv6_route";

private:
    std::string dataFolder_;
    bool offline_;
    Opener opener_;
    Capture capture_;
    std::chrono::steady_clock::time_point checked_{};
    bool reachable_ = false;
    bool everChecked_ = false;
};

}  // namespace plat::sdk
