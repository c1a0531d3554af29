#include "platform/sdk/desktop_device.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace plat::sdk {

namespace {
bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}
}  // namespace

bool HasDefaultRoute(const std::string& ipv4Table, const std::string& ipv6Table) {
    // Iface Destination Gateway Flags ...: a default route has destination and mask 0
    // and is up (flag 0x1).
    std::istringstream v4(ipv4Table);
    std::string line;
    std::getline(v4, line);  // the header
    while (std::getline(v4, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest == "00000000" && mask == "00000000" && (fl & 0x1) && iface != "lo") return true;
    }
    // dest prefix-len src src-len next-hop metric refcnt use flags iface
    std::istringstream v6(ipv6Table);
    while (std::getline(v6, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, slen, hop, metric, refcnt, use, flags, iface;
        if (!(f >> dest >> plen >> src >> slen >> hop >> metric >> refcnt >> use >> flags >> iface)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // 0x200 marks the kernel's "unreachable" routes.
        if (dest == std::string(32, '0') && plen == "00" && (fl & 0x1) && !(fl & 0x200) && iface != "lo") return true;
    }
    return false;
}

DesktopDevice::DesktopDevice(std::string dataFolder, bool offline, Opener opener, Capture capture)
    : dataFolder_(std::move(dataFolder)), offline_(offline), opener_(std::move(opener)), capture_(std::move(capture)) {}

bool DesktopDevice::InternetReachable() {
    if (offline_) return false;
    auto now = std::chrono::steady_clock::now();
    // Asked from buttons and the banner: the tables are read at most once a second.
    if (everChecked_ && now - checked_ < std::chrono::seconds(1)) return reachable_;
    everChecked_ = true;
    checked_ = now;
    std::string v4, v6;
    bool haveV4 = ReadFile(routeFile, &v4), haveV6 = ReadFile(route6File, &v6);
    // Without the tables (not Linux) there is no way to tell; the network is assumed.
    reachable_ = (!haveV4 && !haveV6) || HasDefaultRoute(v4, v6);
    return reachable_;
}

std::string DesktopDevice::OperatingSystem() {
    struct utsname u {};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string DesktopDevice::DeviceModel() {
    std::string model;
    if (ReadFile("/sys/devices/virtual/dmi/id/product_name", &model)) {
        while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
        if (!model.empty()) return model;
    }
    return "desktop";
}

std::string DesktopDevice::DeviceName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return "desktop";
    return host;
}

bool DesktopDevice::CaptureScreenPng(const std::string& path, std::string* error) {
    if (!capture_) {
        if (error) *error = "no screen to capture";
        return false;
    }
    return capture_(path, error);
}

bool DesktopDevice::FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool DesktopDevice::RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace plat::sdk
