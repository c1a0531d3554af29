#include "platform/sdk/desktop_device.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace plat::sdk {

namespace {
// Plain stdio: streams would link the runtime's whole locale machinery into the game.
bool ReadFile(const std::string& path, std::string* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The lines of text (the last one may lack its newline).
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// The whitespace-separated fields of a line.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t from = i;
        while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i > from) fields.emplace_back(line.substr(from, i - from));
    }
    return fields;
}
}  // namespace

bool HasDefaultRoute(const std::string& ipv4Table, const std::string& ipv6Table) {
    // Iface Destination Gateway Flags ...: a default route has destination and mask 0
    // and is up (flag 0x1).
    std::vector<std::string_view> v4 = Lines(ipv4Table);
    for (size_t i = 1; i < v4.size(); ++i) {  // line 0 is the header
        std::vector<std::string> f = Fields(v4[i]);
        if (f.size() < 8) continue;
        const std::string &iface = f[0], &dest = f[1], &flags = f[3], &mask = f[7];
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest == "00000000" && mask == "00000000" && (fl & 0x1) && iface != "lo") return true;
    }
    // dest prefix-len src src-len next-hop metric refcnt use flags iface
    for (std::string_view line : Lines(ipv6Table)) {
        std::vector<std::string> f = Fields(line);
        if (f.size() < 10) continue;
        const std::string &dest = f[0], &plen = f[1], &flags = f[8], &iface = f[9];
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
