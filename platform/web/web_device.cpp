#include "platform/web/web_device.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/params.h"
#include "platform/web/web_platform.h"

// clang-format off
EM_JS(int, ambrel_js_online, (), { return navigator.onLine ? 1 : 0; });
// clang-format on

// The page keeps the browser's install offer (beforeinstallprompt) as ambrelInstall.
// clang-format off
EM_JS(int, ambrel_js_can_install, (), { return window.ambrelInstall ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(void, ambrel_js_install, (), {
    const offer = window.ambrelInstall;
    if (!offer) return;
    window.ambrelInstall = null;  // an offer is good for one prompt
    offer.prompt();
});
// clang-format on

// 0 the platform, 1 the user agent; a malloc'd copy.
// clang-format off
EM_JS(char*, ambrel_js_navigator, (int what), {
    const s = String((what === 0 ? (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform
                                 : navigator.userAgent) || "unknown");
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

namespace plat::web {
namespace {

std::string Navigator(int what) {
    char* p = ambrel_js_navigator(what);
    // std::free takes null too, so one path serves both cases.
    std::string s = p ? p : "unknown";
    std::free(p);
    return s;
}

}  // namespace

bool WebDevice::InternetReachable() { return ambrel_js_online() != 0; }
std::string WebDevice::OperatingSystem() { return Navigator(0); }
std::string WebDevice::DeviceModel() { return "browser"; }
std::string WebDevice::DeviceName() { return Navigator(1); }
// The qualified name reaches the free function; a plain OpenUrl would find this member and
// recurse.
bool WebDevice::OpenUrl(const std::string& url) { return plat::web::OpenUrl(url); }

bool WebDevice::CanInstallApp() { return ambrel_js_can_install() != 0; }
void WebDevice::InstallApp() { ambrel_js_install(); }

bool WebDevice::CaptureScreenPng(const std::string&, std::string* error) {
    if (error) *error = "the browser build has no files to write a picture to";
    return false;
}

void WebAnalytics::CustomEvent(const std::string& name, const eng::ParamMap& params) {
    // Only name is quoted here; params goes in bare as ToJson's text.
    LogAnalytics("{\"event\":" + eng::JsonQuote(name) + ",\"params\":" + eng::ToJson(params) + "}");
}

}  // namespace plat::web
