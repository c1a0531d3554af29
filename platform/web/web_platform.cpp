#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "platform/sdl/pointer_queue.h"
#include "platform/web/web_settings.h"
#include "platform/web/web_sound.h"

// ---------------------------------------------------------------- browser side

// A string from JS as a malloc'd UTF-8 copy (the caller frees it), or null.
// clang-format off
EM_JS(char*, ambrel_js_storage_get, (const char* key), {
    let v = null;
    try {
        // Even naming localStorage can throw when the browser blocks storage, so the access sits
        // inside the try; v then stays null and the read looks like an absent key.
        v = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        console.error("ambrel: localStorage cannot be read: " + e);
    }
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// clang-format on

// 0 on success, else a malloc'd reason.
// clang-format off
EM_JS(char*, ambrel_js_storage_set, (const char* key, const char* value), {
    try {
        // setItem throws when the quota is used up or storage is blocked, and the reason then goes
        // back to C++ as text.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        const s = String(e && e.name ? e.name + ": " + e.message : e);
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_console, (const char* line, int error), {
    const s = UTF8ToString(line);
    if (error) console.error(s); else console.log(s);
});
// clang-format on

// clang-format off
EM_JS(char*, ambrel_js_page_parameter, (const char* name), {
    const v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// clang-format on

// clang-format off
EM_JS(void, ambrel_js_open_url, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
// clang-format on

// The list keeps the newest lines; a store that is full drops the oldest half first.
// Lines wait in memory and go to the console and the store together when the page is idle
// (within a second), or at once as it is hidden or left: the store's whole list is read
// and written each time, too slow for the frame of a tap that logs an event.
// clang-format off
EM_JS(void, ambrel_js_analytics, (const char* line, int cap), {
    let a = Module.ambrelAnalytics;
    if (!a) {
        a = Module.ambrelAnalytics = { waiting: [], due: false };
        a.flush = () => {
            a.due = false;
            const lines = a.waiting;
            if (!lines.length) return;
            a.waiting = [];
            for (const s of lines) console.log("analytics " + s);
            const key = "ambrel.analytics";
            try {
                let list = [];
                try {
                    const old = JSON.parse(window.localStorage.getItem(key) || "[]");
                    if (Array.isArray(old)) list = old;
                } catch (e) {
                }
                list.push(...lines);
                if (list.length > cap) list = list.slice(list.length - cap);
                try {
                    window.localStorage.setItem(key, JSON.stringify(list));
                } catch (e) {
                    window.localStorage.setItem(key, JSON.stringify(list.slice(list.length >> 1)));
                }
            } catch (e) {
                console.error("ambrel: cannot keep analytics: " + e);
            }
        };
        window.addEventListener("pagehide", a.flush);
        document.addEventListener("visibilitychange", () => { if (document.hidden) a.flush(); });
    }
    a.waiting.push(UTF8ToString(line));
    if (a.due) return;
    a.due = true;
    if (window.requestIdleCallback) window.requestIdleCallback(a.flush, { timeout: 1000 });
    else setTimeout(a.flush, 250);
});
// clang-format on

// Pointer (mouse button 0 or the first touch, through pointer events with capture, so a
// drag that leaves the canvas still ends), keys and the page's life cycle, queued into
// the C++ side between frames. Positions are canvas pixels, origin at the bottom left.
// clang-format off
EM_JS(void, ambrel_js_install_input, (), {
    const c = Module.canvas;
    let active = null;
    const pos = (e) => {
        const r = c.getBoundingClientRect();
        const x = (e.clientX - r.left) * c.width / Math.max(1, r.width);
        const y = c.height - (e.clientY - r.top) * c.height / Math.max(1, r.height);
        return [x, y];
    };
    const unlock = () => { if (Module.ambrelAudioUnlock) Module.ambrelAudioUnlock(); };
    // Anything that may change the picture asks for the next frame of a still page.
    const wake = () => _ambrel_web_wake();
    for (const t of ["pointerdown", "pointermove", "pointerup", "pointercancel", "lostpointercapture"])
        c.addEventListener(t, wake);
    window.addEventListener("keydown", wake);
    window.addEventListener("resize", wake);
    window.addEventListener("online", wake);
    c.addEventListener("pointerdown", (e) => {
        unlock();
        if (active !== null || (e.pointerType === "mouse" && e.button !== 0)) return;
        active = e.pointerId;
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        const p = pos(e);
        _ambrel_web_pointer(0, p[0], p[1]);
        e.preventDefault();
    });
    c.addEventListener("pointermove", (e) => {
        if (e.pointerId !== active) return;
        const p = pos(e);
        _ambrel_web_pointer(1, p[0], p[1]);
        e.preventDefault();
    });
    // The player's release is an up (2); a system gesture or palm rejection taking the
    // pointer, or the capture lost without a release, is a cancel (3).
    const end = (type) => (e) => {
        if (e.pointerId !== active) return;
        active = null;
        const p = pos(e);
        _ambrel_web_pointer(type, p[0], p[1]);
    };
    c.addEventListener("pointerup", end(2));
    c.addEventListener("pointercancel", end(3));
    c.addEventListener("lostpointercapture", end(3));
    // No page scroll, zoom, selection or long-press menu while playing.
    for (const t of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick", "contextmenu"])
        c.addEventListener(t, (e) => e.preventDefault(), { passive: false });
    const keys = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3, Space: 4, KeyR: 5, Enter: 6,
                   NumpadEnter: 6, Escape: 7, KeyH: 10 };
    window.addEventListener("keydown", (e) => {
        unlock();
        const k = keys[e.code];
        if (k === undefined || e.ctrlKey || e.metaKey || e.altKey) return;
        e.preventDefault();
        if (!e.repeat) _ambrel_web_key(k);
    });
    document.addEventListener("visibilitychange", () => { _ambrel_web_life(document.hidden ? 1 : 2); wake(); });
    window.addEventListener("pagehide", () => _ambrel_web_life(3));
    window.addEventListener("pageshow", (e) => { if (e.persisted) _ambrel_web_life(2); wake(); });
});
// clang-format on

// clang-format off
EM_JS(int, ambrel_js_canvas_width, (), { return Module.canvas.width; });
// clang-format on
// clang-format off
EM_JS(int, ambrel_js_canvas_height, (), { return Module.canvas.height; });
// clang-format on

// ---------------------------------------------------------------- event queue

namespace {

plat::sdl::PointerQueue g_pointer;
std::deque<int> g_keys;
std::function<void(int)> g_life;  // 1 hidden, 2 shown, 3 page hide
std::function<void()> g_wake;

std::string TakeString(char* p) {
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void ambrel_web_pointer(int type, float x, float y) {
    using T = plat::sdl::PointerQueue::Type;
    g_pointer.Push(type == 0 ? T::Down : type == 1 ? T::Move : type == 2 ? T::Up : T::Cancel, {x, y});
}
EMSCRIPTEN_KEEPALIVE void ambrel_web_key(int key) {
    if (key >= 0 && key < static_cast<int>(eng::Key::Count)) g_keys.push_back(key);
}
EMSCRIPTEN_KEEPALIVE void ambrel_web_life(int what) {
    if (g_life) g_life(what);
}
EMSCRIPTEN_KEEPALIVE void ambrel_web_wake() {
    if (g_wake) g_wake();
}
}

namespace plat::web {
namespace {

class BrowserStorage : public Storage {
public:
    // A key stored with empty text is still found: its copy is a non-null pointer to an empty
    // string. *value changes only on success.
    bool Get(const std::string& key, std::string* value) override {
        char* p = ambrel_js_storage_get(key.c_str());
        if (!p) return false;
        *value = TakeString(p);
        return true;
    }
    bool Set(const std::string& key, const std::string& value, std::string* error) override {
        char* p = ambrel_js_storage_set(key.c_str(), value.c_str());
        if (!p) return true;
        *error = TakeString(p);
        return false;
    }
    void Log(const std::string& line) override { ConsoleLine(line, true); }
};

// UTC, with fixed-width fields from year to second, so stamps sort by time as plain text; 15
// characters and the terminator fit buf.
std::string Stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

class WebPlatform : public Platform {
public:
    WebPlatform() : settings_(storage_, Stamp()) {
        start_ = emscripten_get_now();
        g_life = [this](int what) { Life(what); };
        g_wake = [this] { Wake(); };
        ambrel_js_install_input();
        renderer_.Resize(ambrel_js_canvas_width(), ambrel_js_canvas_height());
    }

    WebRenderer& Renderer() override { return renderer_; }
    WebSound& Sound() override { return sound_; }
    eng::SettingsBackend& Settings() override { return settings_; }
    double Seconds() const override { return (emscripten_get_now() - start_) / 1000.0; }

    void PollEvents(eng::InputState& input, AppEvents& events) override {
        input.BeginFrame();
        g_pointer.Apply(input);
        // A key pressed and released between two frames still counts, since each press was queued
        // rather than sampled.
        for (int k : g_keys) {
            input.keyDown[k] = true;
            if (k == static_cast<int>(eng::Key::Escape)) input.backDown = true;
        }
        g_keys.clear();
        // Set by Life between frames; consuming it here gives one redraw however many shown events
        // arrived.
        if (shownAgain_) events.redraw = true;
        shownAgain_ = false;
        if (renderer_.Resize(ambrel_js_canvas_width(), ambrel_js_canvas_height())) events.redraw = true;
    }

    void OnLife(std::function<void(plat::web::Life)> handler) override { handler_ = std::move(handler); }

    void StartFrames(std::function<void()> frame) override {
        frame_ = std::move(frame);
        Ask();
    }

    void WaitUntil(double seconds) override { wait_ = seconds; }

private:
    static EM_BOOL OnFrame(double, void* self) {
        auto& p = *static_cast<WebPlatform*>(self);
        p.asked_ = false;
        p.wait_ = 0;  // a frame that says nothing gets the next one
        p.frame_();
        if (p.wait_ <= 0) {
            p.Ask();
        } else {
            p.sleeping_ = true;
            if (p.wait_ < eng::Host::kForever) p.timer_ = emscripten_set_timeout(OnTimer, p.wait_ * 1000.0, self);
        }
        return EM_FALSE;
    }
    static void OnTimer(void* self) {
        auto& p = *static_cast<WebPlatform*>(self);
        p.timer_ = 0;
        p.Wake();
    }
    void Ask() {
        if (asked_ || !frame_) return;
        asked_ = true;
        emscripten_request_animation_frame(OnFrame, this);
    }
    void Wake() override {
        if (!sleeping_) return;
        sleeping_ = false;
        if (timer_) emscripten_clear_timeout(timer_);
        timer_ = 0;
        Ask();
    }

    void Life(int what) {
        // Inside this class the plain name Life means the method, so the variable's type is
        // qualified; before :: only types and namespaces are looked up, so Life::Hidden still
        // finds the enum.
        plat::web::Life life = what == 1 ? Life::Hidden : what == 2 ? Life::Shown : Life::Leaving;
        if (life == Life::Hidden) sound_.Suspend(true);
        if (life == Life::Shown) {
            sound_.Suspend(false);
            shownAgain_ = true;
        }
        if (handler_) handler_(life);
    }

    std::function<void(plat::web::Life)> handler_;
    std::function<void()> frame_;
    double wait_ = 0;
    bool asked_ = false;     // an animation frame is asked for
    bool sleeping_ = false;  // none is: the page is still until a wake
    long timer_ = 0;         // the wake a due timer brings
    bool shownAgain_ = false;
    BrowserStorage storage_;
    WebSettings settings_;
    WebRenderer renderer_;
    WebSound sound_;
    double start_ = 0;
};

}  // namespace

std::unique_ptr<Platform> Platform::Create() { return std::make_unique<WebPlatform>(); }

// An absent parameter and an empty one, as in ?seed=, both come back as an empty string.
std::string PageParameter(const std::string& name) { return TakeString(ambrel_js_page_parameter(name.c_str())); }

bool OpenUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    // Refuses control characters, spaces and DEL. The cast matters where char is signed: bytes of
    // UTF-8 text would be negative there and be refused too.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    ambrel_js_open_url(url.c_str());
    return true;
}

void LogAnalytics(const std::string& jsonLine) {
    constexpr int kKept = 500;
    ambrel_js_analytics(jsonLine.c_str(), kKept);
}

void ConsoleLine(const std::string& line, bool error) { ambrel_js_console(line.c_str(), error ? 1 : 0); }

}  // namespace plat::web
