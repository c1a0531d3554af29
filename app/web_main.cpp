// The browser build's main(): the browser backend, the world and the frame loop on
// requestAnimationFrame. The page's address takes ?seed=N and ?mute=1, and a few
// read-only hooks let the page's tests see the game (web/index.html wraps them).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "app/frame_step.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/frame_trace.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "powerups/surprise_box.h"
#include "session/game_manager.h"
#include "platform/sdk/overlay_ui.h"
#include "platform/sdk/stand_in_sdk.h"
#include "platform/web/web_device.h"
#include "platform/web/web_platform.h"
#include "scene/scene.h"
#include "screens/panel_manager.h"
#include "scene/synth/sound_synth.h"

namespace {

struct WebApp {
    std::unique_ptr<plat::web::Platform> platform;
    plat::web::WebDevice device;
    plat::web::WebAnalytics analytics;
    std::unique_ptr<plat::sdk::StandInSdk> sdk;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<ambrel::app::FrameStep> step;
    size_t clipsMade = 0;      // of synth::ClipNames()
    bool clipPending = false;  // a clip's synthesis is queued after this frame
    bool mute = false;
    bool quit = false;
    bool resumePending = false;
    bool layersPending = true;
    bool textsPending = true, textsQueued = false;
    // Popups whose cards are yet to be made ahead, by their place in Popups (a reloaded
    // scene has new ones), each with the times it was tried (its icons may still load).
    std::deque<std::pair<size_t, int>> cards;
    bool cardsPending = true, cardsQueued = false;
    // Keeping the cards true (StartKeeping): the next popup to draw again, whether a round is
    // under way, and the frames drawn when it began.
    size_t keepNext = 0;
    bool keeping = false;
    long keepFrom = 0;
    // Cost of the last frames (update, drawing and handing the picture over), ms.
    static constexpr int kKept = 120;
    double costs[kKept] = {}, raster[kKept] = {}, present[kKept] = {};
    bool drawn[kKept] = {};
    long frames = 0;
    std::string boardText;
    // "?trace=frames": the worst frames phase by phase, for the page's figures.
    std::unique_ptr<eng::FrameTrace> trace;
    std::string traceJson;
};

WebApp* g_app = nullptr;  // lives as long as the page

ambrel::HexGridManager* Grid() {
    eng::GameObject* o = g_app ? g_app->world->Find(ambrel::names::kHexGridManager) : nullptr;
    return o ? o->GetComponent<ambrel::HexGridManager>() : nullptr;
}

// One clip per task, between frames: the whole set at once would hold the first picture
// back on a slow phone, and a frame's own task stays a frame's work. The frame step starts
// the music once the last one is in.
void MakeOneClip(void*) {
    WebApp& app = *g_app;
    app.clipPending = false;
    const auto& names = synth::ClipNames();
    if (app.clipsMade >= names.size()) return;
    const std::string& name = names[app.clipsMade++];
    app.platform->Sound().LoadClip(name, synth::Make(name), synth::kSampleRate);
}

// The sounds are made once the first frame is on screen, and only once the page's audio
// may play (the first touch or key unlocks it).
ambrel::app::FrameStep::SoundLoad LoadSounds() {
    using Load = ambrel::app::FrameStep::SoundLoad;
    WebApp& app = *g_app;
    if (app.clipsMade >= synth::ClipNames().size() && !app.clipPending) return Load::Done;
    if (!app.platform->Sound().Available()) return Load::Idle;
    if (!app.clipPending) {
        app.clipPending = true;
        emscripten_async_call(MakeOneClip, nullptr, 0);
    }
    return Load::Busy;
}

// Every popup, the surprise box's too (it opens from its button, not the panel manager;
// hidden, no search by name finds it).
std::vector<eng::GameObject*> Popups(eng::World& world) {
    std::vector<eng::GameObject*> popups;
    ambrel::GameManager* gm = ambrel::GameManager::InstanceIn(world);
    if (ambrel::PanelManager* pm = gm ? gm->PanelMngr() : nullptr) popups = pm->popups;
    auto* box = gm ? dynamic_cast<ambrel::SurpriseBoxController*>(gm->surpriseBoxController) : nullptr;
    if (box && box->surpriseBoxPanel) popups.push_back(box->surpriseBoxPanel);
    return popups;
}

// A hidden popup drawn as it rests once open, opaque and its card at full size (the
// opening animation leaves both so), for the renderer to make its card ahead; true when
// it is made, or there is nothing to make.
bool MakeCard(eng::World& world, plat::web::WebRenderer& r, eng::GameObject* popup) {
    if (!popup || popup->activeSelf()) return true;
    auto* group = popup->GetComponent<eng::CanvasGroup>();
    const float alpha = group ? group->alpha : 1;
    if (group) group->alpha = 1;
    std::vector<std::pair<eng::GameObject*, eng::Vec3>> scaled;
    std::vector<eng::GameObject*> walk{popup};
    while (!walk.empty()) {
        eng::GameObject* o = walk.back();
        walk.pop_back();
        if (o->GetComponent<eng::LayerGroup>()) {
            scaled.emplace_back(o, o->localScale());
            o->SetLocalScale({1, 1, 1});
        }
        for (eng::GameObject* c : o->children()) walk.push_back(c);
    }
    eng::DrawList list;
    list.width = world.camera().screenWidth;
    list.height = world.camera().screenHeight;
    world.ui().DrawHidden(*popup, list);
    for (auto& [o, scale] : scaled) o->SetLocalScale(scale);
    if (group) group->alpha = alpha;
    return list.layers.empty() || r.PrepareMoving(list);
}

// Once made, the cards are kept true to what their popups would show: one hidden popup at
// a time is drawn ahead again while the page is idle, which costs no drawing when its card
// is as it was and draws only what changed otherwise (a close control back once the popup
// over it went, an install offer that came later, another skin). Rounds go on while frames
// are drawn; a still page ends them after one quiet round, and its next frame starts one.
constexpr int kKeepGapMs = 400;
constexpr double kKeepIdleMs = 40;  // idle time a turn waits for: no frame is due
// clang-format off
EM_JS(void, ambrel_js_when_idle, (int afterMs, double needMs), {
    setTimeout(() => {
        const run = (d) => {
            if (d && !d.didTimeout && d.timeRemaining() < needMs) { requestIdleCallback(run); return; }
            _ambrel_keep_card();
        };
        if (window.requestIdleCallback) requestIdleCallback(run); else run(null);
    }, afterMs);
});
// clang-format on

void StartKeeping() {
    WebApp& app = *g_app;
    if (app.keeping || app.layersPending || app.cardsPending || app.textsPending) return;
    app.keeping = true;
    app.keepFrom = app.frames;
    ambrel_js_when_idle(kKeepGapMs, kKeepIdleMs);
}

// After the first frame, short tasks between frames make what a popup's first opening
// needs: the buffers of its layers, each popup's card, one a task (with its texts and
// icons), then the texts of every popup, a few at a time. They run whether or not frames
// come (a still home screen asks for none).
constexpr int kPrepareGapMs = 50;
constexpr int kCardTries = 20;  // a card whose icons are still loading is made again later
void PrepareAhead(void*) {
    WebApp& app = *g_app;
    plat::web::WebRenderer& r = app.platform->Renderer();
    if (app.layersPending) {
        app.layersPending = r.PrepareLayers();
    } else if (app.cardsPending) {
        std::vector<eng::GameObject*> popups = Popups(*app.world);
        if (!app.cardsQueued) {
            for (size_t i = 0; i < popups.size(); ++i) app.cards.emplace_back(i, 0);
            app.cardsQueued = true;
        }
        if (!r.ComposesLayers()) app.cards.clear();
        if (!app.cards.empty()) {
            auto [at, tries] = app.cards.front();
            app.cards.pop_front();
            if (at < popups.size() && !MakeCard(*app.world, r, popups[at]) && tries + 1 < kCardTries)
                app.cards.emplace_back(at, tries + 1);
        }
        app.cardsPending = !app.cards.empty();
    } else if (app.textsPending) {
        if (!app.textsQueued) {
            eng::DrawList texts;
            app.world->ui().Layout();
            app.world->ui().HiddenTexts(texts);
            r.Prepare(texts);
            app.textsQueued = true;
        }
        app.textsPending = r.PrepareSome(3);
    }
    if (app.layersPending || app.cardsPending || app.textsPending)
        emscripten_async_call(PrepareAhead, nullptr, kPrepareGapMs);
    else
        StartKeeping();
}

// The audio context, in a task of its own once the first frame is on screen.
void StartSound(void*) { g_app->platform->Sound().Start(); }

void Tick() {
    WebApp& app = *g_app;
    app.step->Run();
    if (app.resumePending) {
        app.resumePending = false;
        app.world->SendApplicationPause(false);
        app.platform->WaitUntil(0);  // what the game does on coming back shows at once
    }
    plat::web::WebRenderer& r = app.platform->Renderer();
    if (app.frames == 0) {
        emscripten_async_call(StartSound, nullptr, 0);
        emscripten_async_call(PrepareAhead, nullptr, kPrepareGapMs);
    }
    const bool drawn = app.step->presented();
    if (drawn) StartKeeping();
    const int slot = static_cast<int>(app.frames % WebApp::kKept);
    app.costs[slot] = app.step->lastWorkMs();
    app.raster[slot] = drawn ? r.RasterMs() : 0;
    app.present[slot] = drawn ? r.PresentMs() : 0;
    app.drawn[slot] = drawn;
    ++app.frames;
}

}  // namespace

extern "C" {

// One turn of keeping the cards true (StartKeeping).
EMSCRIPTEN_KEEPALIVE void ambrel_keep_card() {
    WebApp& app = *g_app;
    plat::web::WebRenderer& r = app.platform->Renderer();
    std::vector<eng::GameObject*> popups = Popups(*app.world);
    if (!r.ComposesLayers() || popups.empty()) {
        app.keeping = false;
        return;
    }
    if (app.keepNext >= popups.size()) {
        app.keepNext = 0;
        // A round without a frame drawn leaves nothing new to show.
        if (app.frames == app.keepFrom) {
            app.keeping = false;
            return;
        }
        app.keepFrom = app.frames;
    }
    MakeCard(*app.world, r, popups[app.keepNext++]);
    ambrel_js_when_idle(kKeepGapMs, kKeepIdleMs);
}

// The board in the saved-board text.
EMSCRIPTEN_KEEPALIVE const char* ambrel_board_text() {
    ambrel::HexGridManager* grid = Grid();
    g_app->boardText = grid ? grid->Snapshot().Text() : "";
    return g_app->boardText.c_str();
}

// Where the waiting group sits, in world units; false when there is none.
EMSCRIPTEN_KEEPALIVE int ambrel_group_world(float* xy) {
    ambrel::HexGridManager* grid = Grid();
    eng::GameObject* o = grid ? grid->nextHexGroup.get() : nullptr;
    ambrel::HexGroup* g = o ? o->GetComponent<ambrel::HexGroup>() : nullptr;
    if (!g) return 0;
    xy[0] = g->DefaultPos().x;
    xy[1] = g->DefaultPos().y;
    return 1;
}

// The waiting group's turn about z, degrees in [0, 360); -1 when there is none.
EMSCRIPTEN_KEEPALIVE double ambrel_group_angle() {
    ambrel::HexGridManager* grid = Grid();
    eng::GameObject* o = grid ? grid->nextHexGroup.get() : nullptr;
    ambrel::HexGroup* g = o ? o->GetComponent<ambrel::HexGroup>() : nullptr;
    if (!g) return -1;
    eng::Quat q = g->TargetRotation();
    double deg = 2.0 * std::atan2(static_cast<double>(q.z), static_cast<double>(q.w)) * 180.0 / 3.14159265358979;
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

// The centre of an active object by name, in canvas pixels with the origin at the bottom
// left: a UI element's rectangle, else its world position through the camera. False when
// no active object has that name.
EMSCRIPTEN_KEEPALIVE int ambrel_object_point(const char* name, float* out) {
    eng::World& w = *g_app->world;
    eng::GameObject* o = w.Find(name);
    if (!o || !o->activeInHierarchy()) return 0;
    eng::Vec2 p;
    if (o->GetComponent<eng::RectTransform>()) {
        w.ui().Layout();
        p = w.ui().RectOf(*o).Center();
    } else {
        eng::Vec3 s = w.camera().WorldToScreenPoint(o->position());
        p = {s.x, s.y};
    }
    out[0] = p.x;
    out[1] = p.y;
    return 1;
}

// An active UI element's rectangle by name, in canvas pixels with the origin at the bottom
// left (x, y, w, h); false when no active UI element has that name.
EMSCRIPTEN_KEEPALIVE int ambrel_object_rect(const char* name, float* out) {
    eng::World& w = *g_app->world;
    eng::GameObject* o = w.Find(name);
    if (!o || !o->activeInHierarchy() || !o->GetComponent<eng::RectTransform>()) return 0;
    w.ui().Layout();
    eng::Rect r = w.ui().RectOf(*o);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.w;
    out[3] = r.h;
    return 1;
}

// The box round the waiting group's tiles, in canvas pixels with the origin at the bottom
// left (x0, y0, x1, y1); false when there is no group.
EMSCRIPTEN_KEEPALIVE int ambrel_group_box(float* out) {
    ambrel::HexGridManager* grid = Grid();
    eng::GameObject* o = grid ? grid->nextHexGroup.get() : nullptr;
    ambrel::HexGroup* g = o ? o->GetComponent<ambrel::HexGroup>() : nullptr;
    if (!g || !g->hexs || g->hexs->children().empty()) return 0;
    // A tile's half width and half height, world units: the cells' own spacing.
    const float hw = ambrel::HexGridManager::xStep / 1.5f, hh = ambrel::HexGridManager::yStepHalf;
    eng::Camera& cam = g_app->world->camera();
    bool first = true;
    for (eng::GameObject* t : g->hexs->children()) {
        eng::Vec3 p = t->position();
        for (float dx : {-hw, hw})
            for (float dy : {-hh, hh}) {
                eng::Vec3 sp = cam.WorldToScreenPoint({p.x + dx, p.y + dy, 0});
                if (first || sp.x < out[0]) out[0] = sp.x;
                if (first || sp.y < out[1]) out[1] = sp.y;
                if (first || sp.x > out[2]) out[2] = sp.x;
                if (first || sp.y > out[3]) out[3] = sp.y;
                first = false;
            }
    }
    return 1;
}

// The advert banner's height in canvas pixels, at the bottom edge; 0 when none is shown.
EMSCRIPTEN_KEEPALIVE double ambrel_banner_px() {
    const plat::web::WebRenderer& r = g_app->platform->Renderer();
    plat::sdk::OverlayUi ui(r.Width(), r.Height(), nullptr);
    return g_app->sdk->bannerHeight() * ui.scale();
}

// The game manager's state: 0 start (home), 1 play, 2 pause, 3 game over; -1 none.
EMSCRIPTEN_KEEPALIVE int ambrel_game_state() {
    ambrel::GameManager* gm = g_app && g_app->world ? ambrel::GameManager::InstanceIn(*g_app->world) : nullptr;
    return gm ? static_cast<int>(gm->State()) : -1;
}

// The world position of a board cell.
EMSCRIPTEN_KEEPALIVE void ambrel_cell_world(int column, int row, float* xy) {
    eng::Vec2 p = ambrel::HexGridManager::GetPosition({column, row});
    xy[0] = p.x;
    xy[1] = p.y;
}

// A world point in canvas pixels, origin at the bottom left.
EMSCRIPTEN_KEEPALIVE void ambrel_world_to_screen(float x, float y, float* out) {
    eng::Vec3 s = g_app->world->camera().WorldToScreenPoint({x, y, 0});
    out[0] = s.x;
    out[1] = s.y;
}

// Bytes the kept popup cards hold in memory (which > 0: in their textures).
EMSCRIPTEN_KEEPALIVE double ambrel_card_bytes(int which) {
    if (!g_app) return 0;
    const plat::web::WebRenderer& r = g_app->platform->Renderer();
    return static_cast<double>(which > 0 ? r.MovingTextureBytes() : r.MovingBytes());
}

EMSCRIPTEN_KEEPALIVE double ambrel_frames() { return static_cast<double>(g_app ? g_app->frames : 0); }

// Cost of the last frames that were drawn (a still frame is only compared), ms: 0 the mean
// of the whole frame, 1 the largest, 2 the mean of drawing into the buffer, 3 the mean of
// handing the picture to the browser; 4 how many of the last frames were drawn.
EMSCRIPTEN_KEEPALIVE double ambrel_frame_ms(int which) {
    if (!g_app || g_app->frames == 0 || which < 0 || which > 4) return 0;
    long n = std::min<long>(g_app->frames, WebApp::kKept);
    const double* series = which == 2 ? g_app->raster : which == 3 ? g_app->present : g_app->costs;
    double sum = 0, most = 0;
    int drawn = 0;
    for (long i = 0; i < n; ++i) {
        if (!g_app->drawn[i]) continue;
        ++drawn;
        sum += series[i];
        most = std::max(most, series[i]);
    }
    if (which == 4) return drawn;
    if (which == 1) return most;
    return drawn ? sum / drawn : 0;
}

// A share q (0..1) of the last drawn frames cost at most this, ms: series 0 the whole
// frame, 2 drawing into the buffer, 3 handing the picture over (as above).
EMSCRIPTEN_KEEPALIVE double ambrel_frame_share_ms(int which, double q) {
    if (!g_app || (which != 0 && which != 2 && which != 3) || !(q >= 0 && q <= 1)) return 0;
    long n = std::min<long>(g_app->frames, WebApp::kKept);
    const double* series = which == 2 ? g_app->raster : which == 3 ? g_app->present : g_app->costs;
    std::vector<double> drawn;
    for (long i = 0; i < n; ++i)
        if (g_app->drawn[i]) drawn.push_back(series[i]);
    if (drawn.empty()) return 0;
    std::sort(drawn.begin(), drawn.end());
    return drawn[std::min(drawn.size() - 1, static_cast<size_t>(q * static_cast<double>(drawn.size())))];
}

// Each of the next n drawn frames is drawn whole again and compared with the one drawn in
// parts; then 0 gives how many were compared, 1 how many differed.
EMSCRIPTEN_KEEPALIVE void ambrel_check_frames(int n) { g_app->platform->Renderer().CheckFrames(n); }
EMSCRIPTEN_KEEPALIVE int ambrel_frame_checks(int which) {
    const plat::web::WebRenderer& r = g_app->platform->Renderer();
    return which == 0 ? r.CheckedFrames() : r.MismatchedFrames();
}

// The worst frames since the last call, phase by phase (eng::FrameTrace::Json), and a
// fresh trace from here on; "[]" without ?trace=frames.
EMSCRIPTEN_KEEPALIVE const char* ambrel_frame_trace() {
    if (!g_app->trace) return "[]";
    g_app->traceJson = g_app->trace->Json();
    g_app->trace = std::make_unique<eng::FrameTrace>();
    eng::FrameTrace::SetCurrent(g_app->trace.get());
    return g_app->traceJson.c_str();
}

}  // extern "C"

int main() {
    g_app = new WebApp;
    g_app->platform = plat::web::Platform::Create();
    g_app->mute = plat::web::PageParameter("mute") == "1";
    if (plat::web::PageParameter("trace") == "frames") {
        g_app->trace = std::make_unique<eng::FrameTrace>();
        eng::FrameTrace::SetCurrent(g_app->trace.get());
    }
    eng::WorldServices ws;
    ws.settings = &g_app->platform->Settings();
    ws.sound = &g_app->platform->Sound();
    ws.device = &g_app->device;
    ws.analytics = &g_app->analytics;
    // The publishing stand-in's overlays, as on the desktop: ?ads= and ?store= choose how
    // adverts and purchases answer (the desktop's --ads and --store).
    std::string ads = plat::web::PageParameter("ads"), store = plat::web::PageParameter("store");
    auto adsMode = plat::sdk::ParseAdsMode(ads.empty() ? "simulated" : ads);
    auto storeMode = plat::sdk::ParseStoreMode(store);
    if (!adsMode) plat::web::ConsoleLine("ambrel: ?ads= must be instant, simulated or unavailable", true);
    if (!storeMode) plat::web::ConsoleLine("ambrel: ?store= must be succeed, cancel or fail", true);
    g_app->sdk = std::make_unique<plat::sdk::StandInSdk>(adsMode.value_or(plat::sdk::AdsMode::Simulated),
                                                         storeMode.value_or(plat::sdk::StoreMode::Player), ws.settings,
                                                         &g_app->device, nullptr);
    // The page has no analytics file: the stand-in's own lines go where the game's go.
    g_app->sdk->SetLineSink([](const std::string& line) { plat::web::LogAnalytics(line); });
    ws.sdk = g_app->sdk.get();
    std::string seed = plat::web::PageParameter("seed");
    char* end = nullptr;
    unsigned long long s = seed.empty() ? 0 : std::strtoull(seed.c_str(), &end, 10);
    ws.seed = !seed.empty() && end && *end == '\0' ? s : std::random_device{}();
    g_app->world = std::make_unique<eng::World>(ws);
    plat::web::WebRenderer& r = g_app->platform->Renderer();
    g_app->world->SetScreenSize(r.Width(), r.Height());
    g_app->world->SetSceneBuilder(ambrel::BuildScene);
    g_app->world->LoadScene();
    // clang-format off
    EM_ASM({ if (performance.mark) performance.mark("ambrel-world"); });
    // clang-format on
    g_app->step = std::make_unique<ambrel::app::FrameStep>(*g_app->world, *g_app->platform);
    if (!g_app->mute) g_app->step->SetSoundLoader(LoadSounds);
    g_app->platform->OnLife([](plat::web::Life life) {
        WebApp& app = *g_app;
        switch (life) {
            case plat::web::Life::Hidden: app.world->SendApplicationPause(true); break;
            case plat::web::Life::Shown:
                // Told after the next frame, whose real time covers the time away: a
                // hidden page gets no frames, and the game asks how long it was gone.
                app.resumePending = true;
                app.quit = false;  // back from the browser's page cache after a page hide
                break;
            case plat::web::Life::Leaving:
                // What the game saves on quit is in storage when this returns.
                if (!app.quit) app.world->SendApplicationQuit();
                app.quit = true;
                break;
        }
    });
    g_app->platform->StartFrames(Tick);
    return 0;
}
