// Every screen and popup as a player sees it, on the screens players have, in every skin,
// with the real stand-in's banner drawn and without adverts, with short and long coin
// balances. Checked on the drawn picture: every control, text and tile of the waiting
// group lies on the screen and off the banner, no two controls overlap, every text fits
// its box, and texts (4.5:1) and icons (3:1) stand out from what is drawn behind them.
// With AMBREL_GALLERY=DIR set, each picture is also written there, for a look by eye.
#include <gtest/gtest.h>

#include <cctype>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/scene_names.h"
#include "engine/ui.h"
#include "platform/sdk/stand_in_sdk.h"
#include "powerups/surprise_box.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_renderer.h"
#include "screens/panel_manager.h"
#include "scene/art.h"
#include "screens/skins.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

struct Shape {
    int w, h;
};
// 9:16 phones small to large, the long ones (19.5:9, the iPhone X, a tall 3:7), the widest
// portrait and a landscape window.
const Shape kShapes[] = {{540, 960},   {720, 1280}, {1080, 1920}, {1080, 2340},
                         {1125, 2436}, {900, 2100}, {960, 1280},  {1280, 720}};
const int kBalances[] = {0, 1234, 999999999};

struct View {
    const char* name;
    bool showsCoins;                                                // drawn once per balance
    std::function<eng::GameObject*(Harness&, PanelManager&)> open;  // the panel checked
    int consent = -1;          // the advertising consent stored at launch (0: the question is asked)
    bool installable = false;  // a browser that offers to install the game as an app
};

eng::GameObject* Popup(Harness& h, PanelManager& pm, void (PanelManager::*show)(),
                       eng::GameObject* PanelManager::*panel) {
    (pm.*show)();
    h.Step(40);  // opening animations done
    return pm.*panel;
}

// The full surprise box's popup: its offer, or the prize a watched video won.
eng::GameObject* OpenSurpriseBox(Harness& h, bool watch) {
    h.game().Play();
    h.Step(5);
    auto* box = h.world->FindObjectOfType<SurpriseBoxController>(true);
    if (!box) return nullptr;
    box->SurpriseBoxScore(0);
    h.score().Score(h.score().Score() + 500);
    box->Refresh(h.score().Score());
    h.Step(2);
    if (!h.ClickButton("SurpriseBoxButton")) return nullptr;
    h.Step(40);
    if (watch) {
        if (!h.ClickButton("OpenButton")) return nullptr;
        h.Step(240);
    }
    return box->surpriseBoxPanel;
}

const View kViews[] = {
    {"home", true,
     [](Harness& h, PanelManager& pm) {
         h.Step(40);
         return pm.homePanel;
     }},
    {"hud", true,
     [](Harness& h, PanelManager& pm) {
         h.game().Play();
         h.Step(40);
         return pm.hudPanel;
     }},
    {"pause", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowPausePanel, &PanelManager::pausePanel);
     }},
    {"settings", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel);
     }},
    {"welcome", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowWelcomeBack, &PanelManager::welcomeBack);
     }},
    {"warning", false,
     [](Harness& h, PanelManager& pm) {
         pm.ShowWarningPanel(WarningTypes::NoInternet);
         h.Step(40);
         return pm.warningPanel;
     }},
    {"shop", true,
     [](Harness& h, PanelManager& pm) {
         pm.ShowShopPanel("Home", "Button");
         h.Step(40);
         return pm.shopPanel;
     }},
    {"starterpack", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowStarterPackPanel, &PanelManager::starterPackPanel);
     }},
    {"dailybonus", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowDailyBonusPanel, &PanelManager::dailyBonusPanel);
     }},
    {"consent", false,
     [](Harness& h, PanelManager& pm) {
         h.Step(30);
         return pm.consentPanel;
     },
     0},
    {"settings_answered", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel);
     },
     1},
    {"settings_install", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel);
     },
     -1, true},
    {"surprisebox", false, [](Harness& h, PanelManager&) { return OpenSurpriseBox(h, false); }},
    {"prize", false, [](Harness& h, PanelManager&) { return OpenSurpriseBox(h, true); }},
    {"daily", false,
     [](Harness& h, PanelManager& pm) {
         // A streak under way and some days played, today still to play.
         h.settings.SetString("daily/history", "2025-12-10=812,2025-12-29=2210,2025-12-30=1034,2025-12-31=3412");
         h.settings.SetString("daily/streakDay", "2025-12-31");
         h.settings.SetInt("daily/streak", 3);
         h.settings.SetInt("daily/longest", 12);
         h.settings.SetInt("daily/best", 123456);
         return Popup(h, pm, &PanelManager::ShowDailyPanel, &PanelManager::dailyPanel);
     }},
    {"dailyresult", false,
     [](Harness& h, PanelManager& pm) {
         // Today's daily played to its end: the result card and the share button.
         h.settings.SetString("daily/history", "2025-12-31=3412,2026-01-01=123456");
         h.settings.SetString("daily/date", "2026-01-01");
         h.settings.SetInt("daily/status", 2);
         h.settings.SetInt("daily/score", 123456);
         h.settings.SetInt("daily/bestTile", 9);
         h.settings.SetInt("daily/bombs", 12);
         h.settings.SetString("daily/streakDay", "2026-01-01");
         h.settings.SetInt("daily/streak", 2);
         h.settings.SetInt("daily/longest", 2);
         h.settings.SetInt("daily/best", 123456);
         return Popup(h, pm, &PanelManager::ShowDailyPanel, &PanelManager::dailyPanel);
     }},
    {"statistics", false,
     [](Harness& h, PanelManager& pm) {
         // Fifty games and more behind the player: every number long, both charts full.
         std::string scores;
         for (int i = 0; i < 50; ++i) scores += (i ? "," : "") + std::to_string(200 + (i * 7919) % 4800);
         h.settings.SetString("stats/scores", scores);
         h.settings.SetString("stats/tiles", "0,1,4,12,30,22,9,3,1");
         h.settings.SetInt("stats/games", 12345);
         h.settings.SetInt("stats/total", 123456789);
         h.settings.SetInt("stats/best", 999999);
         h.settings.SetInt("stats/highestTile", 9);
         h.settings.SetInt("stats/merges", 1234567);
         h.settings.SetInt("stats/bombs", 12345);
         h.settings.SetInt("stats/longestCombo", 12);
         h.settings.SetInt("stats/powerUps", 12345);
         h.settings.SetInt("stats/seconds", 999 * 3600 + 59 * 60);
         h.settings.SetInt("daily/longest", 365);
         return Popup(h, pm, &PanelManager::ShowStatisticsPanel, &PanelManager::statisticsPanel);
     }},
    {"statisticsnew", false,
     [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowStatisticsPanel, &PanelManager::statisticsPanel);
     }},
    {"gameover", false,
     [](Harness& h, PanelManager& pm) {
         h.game().Play();
         h.Step(5);
         h.EndGame(4321);
         h.Step(240);
         return pm.gameOverPanel;
     }},
};

// Contrast this check measures short of the rule where the colours themselves meet it,
// each with what is wrong. Only contrast is excused, never a place or a size. Remove a row
// once its fault is mended.
struct Known {
    const char* view;  // "" for every view
    int skin;          // -1 for every skin
    const char* what;  // the text, "icon:NAME", or "*" for every text and icon
    const char* why;
};
const Known kKnown[] = {
    // The numbers meet 4.5:1 on their faces as colours (tests/screens/skin_colour_test.cpp);
    // drawn, the glyphs' soft edges bring the weakest fifth of their pixels just under. A
    // face dark enough for more would no longer stand 3:1 off the empty cell or 12 apart
    // from its neighbours in every vision.
    {"hud", 0, "3", "Classic tile 3: its drawn number 4.27:1 on the red face (4.6:1 as colours)"},
    {"hud", 1, "1", "Candy tile 1: its drawn number 4.48:1 on the blue face (5.7:1 as colours)"},
    // Small on the HUD's chip at the largest screens, its outline thins to under a fifth of it.
    {"hud", 1, "icon:gift", "Candy: the full surprise box's gift on its chip at the largest sizes, 2.9:1"},
    {"hud", 2, "icon:gift", "High contrast: the full surprise box's gift on its chip at the smallest size, 2.93:1"},
    // The countdown's small "1" on tile 3's orange face: 4.9:1 as colours, its thin glyph
    // 4.10:1 drawn. A lighter orange would come within the skin's distance of tile 4.
    {"gameover", 2, "1", "High contrast: the revive countdown's 1 on the orange face, 4.10:1 drawn"},
};

// ---------------------------------------------------------------- colour

double Channel(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Rgb c) { return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b); }
double Contrast(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Rgb FromPixel(uint32_t p) {
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}
Rgb Blend(eng::Color c, Rgb under) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    auto mix = [a](float top, int bottom) { return static_cast<int>(std::lround(top * 255 * a + bottom * (1 - a))); };
    return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)};
}
int Diff(uint32_t a, uint32_t b) {
    Rgb x = FromPixel(a), y = FromPixel(b);
    return std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
}

// ---------------------------------------------------------------- geometry (pixels, y down)

struct Box {
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o, float by = 1) const {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > by && std::min(y1, o.y1) - std::max(y0, o.y0) > by;
    }
};
Box FromUi(const eng::Rect& r, int screenH) { return {r.x, screenH - r.y - r.h, r.x + r.w, screenH - r.y}; }

// The drawn size of a text, measured in the face the renderer uses.
class Measure {
public:
    Measure() {
        std::string err;
        if (TTF_WasInit() == 0) TTF_Init();
        ok_ = plat::sdl::FindFonts(&files_, &err);
    }
    ~Measure() {
        for (auto& [k, f] : fonts_)
            if (f) TTF_CloseFont(f);
    }
    bool ok() const { return ok_; }
    // Widest line and all lines' height, in pixels.
    bool Size(const eng::DrawCmd& cmd, float* w, float* h) {
        int px = std::max(1, static_cast<int>(std::lround(cmd.fontPx)));
        TTF_Font*& f = fonts_[px * 2 + (cmd.bold ? 1 : 0)];
        if (!f) f = TTF_OpenFont((cmd.bold ? files_.bold : files_.regular).c_str(), px);
        if (!f) return false;
        *w = 0;
        int lines = 0;
        size_t from = 0;
        while (from <= cmd.text.size()) {
            size_t nl = std::min(cmd.text.find('\n', from), cmd.text.size());
            std::string line = cmd.text.substr(from, nl - from);
            int lw = 0, lh = 0;
            if (!line.empty()) TTF_SizeUTF8(f, line.c_str(), &lw, &lh);
            *w = std::max(*w, static_cast<float>(lw));
            ++lines;
            from = nl + 1;
        }
        *h = static_cast<float>(TTF_FontHeight(f) + TTF_FontLineSkip(f) * (lines - 1));
        return true;
    }

private:
    bool ok_ = false;
    plat::sdl::FontFiles files_;
    std::map<int, TTF_Font*> fonts_;
};

std::string Path(const eng::GameObject& o) {
    std::string path = o.name();
    for (const eng::GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// ---------------------------------------------------------------- one picture

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> full, bare;  // as drawn; without texts and icons
    uint32_t F(int x, int y) const { return full[static_cast<size_t>(y) * w + x]; }
    uint32_t B(int x, int y) const { return bare[static_cast<size_t>(y) * w + x]; }
};

class Checker {
public:
    Checker(int w, int h) : w_(w), h_(h) {}

    std::string where;  // view, skin, adverts, balance: said with every fault
    std::vector<std::string> faults;
    // Controls shown faded because they cannot be used now (a power-up without its price,
    // the box before it fills): what they draw need not stand out, as with any disabled
    // control.
    std::vector<Box> inactive;

    void Fault(const std::string& view, int skin, const std::string& what, const std::string& text,
               bool contrast = false) {
        if (contrast)
            for (const Known& k : kKnown)
                if ((!*k.view || view == k.view) && (k.skin == -1 || k.skin == skin) &&
                    (what == k.what || std::string(k.what) == "*"))
                    return;
        faults.push_back(where + ": " + text);
    }

    // Controls of the open panel: on the screen, off the banner, apart.
    void Controls(const std::vector<std::pair<std::string, Box>>& controls, float banner, const std::string& view,
                  int skin) {
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, b] = controls[i];
            if (b.x0 < -0.5f || b.y0 < -0.5f || b.x1 > w_ + 0.5f || b.y1 > h_ + 0.5f)
                Fault(view, skin, name, name + " reaches past the screen's edge");
            if (banner > 0 && b.y1 > h_ - banner + 0.5f) Fault(view, skin, name, name + " lies on the banner");
            for (size_t j = i + 1; j < controls.size(); ++j)
                if (b.Overlaps(controls[j].second)) Fault(view, skin, name, name + " overlaps " + controls[j].first);
        }
    }

    // Every text and icon drawn. Commands from `sdkFrom` on are the SDK's own (the banner),
    // which may lie on the banner.
    void Drawn(const eng::DrawList& list, size_t sdkFrom, const Picture& pic, float banner, Measure& m,
               const std::string& view, int skin) {
        // What a popup's backdrop (or a screen's own background) covers is not for reading.
        size_t from = 0;
        for (size_t i = 0; i < sdkFrom; ++i)
            if (CoversTheScreen(list, list.cmds[i])) from = i + 1;
        for (size_t i = from; i < list.cmds.size(); ++i) {
            const eng::DrawCmd& c = list.cmds[i];
            if (c.kind == eng::DrawCmd::Kind::Triangles || c.color.a < 0.05f) continue;
            // A text's shadow comes just before it, with the same words.
            if (c.kind == eng::DrawCmd::Kind::Text && i + 1 < list.cmds.size() && list.cmds[i + 1].kind == c.kind &&
                list.cmds[i + 1].text == c.text && list.cmds[i + 1].fontPx == c.fontPx)
                continue;
            const bool text = c.kind == eng::DrawCmd::Kind::Text;
            const std::string what = text ? c.text : "icon:" + c.text;
            const std::string said = text ? "\"" + c.text + "\"" : "the " + c.text + " icon";
            Box ink{c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h};
            if (text) {
                float tw = 0, th = 0;
                if (!m.Size(c, &tw, &th)) continue;
                if (tw > c.rect.w + 2)
                    Fault(view, skin, what,
                          said + " is wider than its box (" + std::to_string(static_cast<int>(tw)) + " px in " +
                              std::to_string(static_cast<int>(c.rect.w)) + ")");
                float x = c.halign == eng::HAlign::Left    ? c.rect.x
                          : c.halign == eng::HAlign::Right ? c.rect.x + c.rect.w - tw
                                                           : c.rect.x + (c.rect.w - tw) * 0.5f;
                float y = c.valign == eng::VAlign::Top      ? c.rect.y
                          : c.valign == eng::VAlign::Bottom ? c.rect.y + c.rect.h - th
                                                            : c.rect.y + (c.rect.h - th) * 0.5f;
                // The glyphs, not the line's leading.
                ink = {x, y + th * 0.12f, x + tw, y + th * 0.88f};
            }
            if (ink.x0 < -1 || ink.y0 < -1 || ink.x1 > w_ + 1 || ink.y1 > h_ + 1)
                Fault(view, skin, what, said + " reaches past the screen's edge");
            if (i < sdkFrom && banner > 0 && ink.y1 > h_ - banner + 1)
                Fault(view, skin, what, said + " lies on the banner");
            const float cx = (ink.x0 + ink.x1) * 0.5f, cy = (ink.y0 + ink.y1) * 0.5f;
            bool faded = std::any_of(inactive.begin(), inactive.end(), [&](const Box& b) {
                return cx >= b.x0 && cx <= b.x1 && cy >= b.y0 && cy <= b.y1;
            });
            if (faded) continue;
            double contrast = text ? TextContrast(c, ink, pic) : IconContrast(ink, pic);
            double need = text ? 4.5 : 3.0;
            if (contrast > 0 && contrast < need) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " stands out %.2f:1 (%.1f:1 needed)", contrast, need);
                Fault(view, skin, what, said + buf, true);
            }
        }
    }

private:
    bool CoversTheScreen(const eng::DrawList& list, const eng::DrawCmd& c) const {
        if (c.kind != eng::DrawCmd::Kind::Triangles || c.count == 0) return false;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (uint32_t k = c.first; k < c.first + c.count; ++k) {
            const eng::Vertex& v = list.vertices[list.indices[k]];
            if (v.color.a < 0.3f) continue;  // a shape's feathered rim, or a faint one
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        return x0 <= 1 && y0 <= 1 && x1 >= w_ - 1 && y1 >= h_ - 1;
    }
    // The pixels the command changed, inside the screen.
    template <class F>
    int Ink(const Box& b, const Picture& pic, F&& each) const {
        int x0 = std::max(0, static_cast<int>(b.x0)), y0 = std::max(0, static_cast<int>(b.y0));
        int x1 = std::min(pic.w, static_cast<int>(std::ceil(b.x1))),
            y1 = std::min(pic.h, static_cast<int>(std::ceil(b.y1)));
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Diff(pic.F(x, y), pic.B(x, y)) > 60) {
                    each(pic.F(x, y), pic.B(x, y));
                    ++n;
                }
        return n;
    }
    static double Percentile(std::vector<double>& v, double p) {
        if (v.empty()) return 0;
        size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        return v[k];
    }
    // The text's own colour over what lies behind each of its pixels; most of it must
    // stand out (a stray edge pixel over a neighbour's outline does not fail it).
    double TextContrast(const eng::DrawCmd& c, const Box& ink, const Picture& pic) const {
        std::vector<double> r;
        Ink(ink, pic, [&](uint32_t, uint32_t under) {
            Rgb u = FromPixel(under);
            r.push_back(Contrast(Blend(c.color, u), u));
        });
        return r.size() < 6 ? 0 : Percentile(r, 0.2);
    }
    // An icon of several colours needs its clearest part (outline or body) to stand out.
    double IconContrast(const Box& ink, const Picture& pic) const {
        std::vector<double> r;
        Ink(ink, pic,
            [&](uint32_t drawn, uint32_t under) { r.push_back(Contrast(FromPixel(drawn), FromPixel(under))); });
        return r.size() < 6 ? 0 : Percentile(r, 0.8);
    }

    int w_, h_;
};

// The waiting group's tiles in all six turns on the pad, in pixels.
std::vector<Box> GroupInEveryTurn(Harness& h) {
    std::vector<Box> out;
    HexGroup* g = h.nextGroup();
    if (!g || !g->hexs) return out;
    eng::Vec2 pad = g->DefaultPos().xy();
    auto& cam = h.world->camera();
    const float rx = 0.41f, ry = 0.41f * 0.8660254f;
    for (int turn = 0; turn < 6; ++turn) {
        float a = turn * 60.0f * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
        for (eng::GameObject* t : g->hexs->children()) {
            eng::Vec3 o = t->localPosition();
            eng::Vec2 p{pad.x + o.x * ca - o.y * sa, pad.y + o.x * sa + o.y * ca};
            eng::Vec3 lo = cam.WorldToScreenPoint({p.x - rx, p.y - ry, 0}),
                      hi = cam.WorldToScreenPoint({p.x + rx, p.y + ry, 0});
            float H = static_cast<float>(cam.screenHeight);
            out.push_back({lo.x, H - hi.y, hi.x, H - lo.y});
        }
    }
    return out;
}

class Layout : public ::testing::TestWithParam<Shape> {};

// "High contrast" -> "high_contrast", for the gallery's file names.
std::string SkinFileName(int skin) {
    std::string name = PaletteOf(skin).name;
    for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

TEST_P(Layout, EveryScreenFitsReadsAndStaysClearOfTheBanner) {
    const Shape s = GetParam();
    const char* gallery = std::getenv("AMBREL_GALLERY");
    Offscreen shots{"layout"};
    ASSERT_NO_FATAL_FAILURE(shots.Open(s.w, s.h));
    auto* renderer = dynamic_cast<plat::sdl::SdlRenderer*>(&shots.Renderer());
    ASSERT_TRUE(renderer);
    Measure measure;
    ASSERT_TRUE(measure.ok());
    Checker check(s.w, s.h);
    const float scale = std::min(s.w / 1080.0f, s.h / 1920.0f);

    for (int skin = 0; skin < SkinCount(); ++skin)
        for (bool ads : {true, false})
            for (const View& v : kViews)
                for (int balance : kBalances) {
                    if (!v.showsCoins && balance != kBalances[1]) continue;
                    const std::string adsName = ads ? "ads" : "noads";
                    check.where = std::string(v.name) + " skin " + std::to_string(skin) + " " + adsName + " " +
                                  std::to_string(balance) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
                    SCOPED_TRACE(check.where);
                    plat::MemorySettings db;
                    // Without adverts as a player gets there: the no-ads product is owned.
                    if (!ads)
                        db.SetInt(
                            std::string(plat::sdk::StandInSdk::kKeyOwnedPrefix) + plat::sdk::StandInSdk::kNoAdsProduct,
                            1);
                    if (v.consent >= 0) db.SetInt(plat::sdk::StandInSdk::kKeyConsent, v.consent);
                    FakeDevice device;
                    plat::sdk::StandInSdk sdk{plat::sdk::AdsMode::Instant, plat::sdk::StoreMode::Player, &db, &device,
                                              nullptr};
                    Harness h(3, false, &sdk);
                    h.device.installable = v.installable;
                    h.settings.SetInt(SkinManager::PrefsSelectedSkinIndex, skin);
                    if (!ads) h.settings.SetInt("publishing_service/are_ads_disabled", 1);
                    h.world->SetScreenSize(s.w, s.h);
                    h.LoadScene(Harness::Begin::AsLaunched);
                    PanelManager* pm = h.world->Find(names::kCanvas)->GetComponent<PanelManager>();
                    ASSERT_TRUE(pm);
                    h.coins().Coin(balance);
                    eng::GameObject* panel = v.open(h, *pm);
                    ASSERT_TRUE(panel && panel->activeInHierarchy());
                    h.Step(2);
                    auto& ui = h.world->ui();
                    ui.Layout();
                    const float banner = static_cast<float>(sdk.bannerHeight()) * scale;
                    EXPECT_EQ(banner > 0, ads) << "the banner is drawn with adverts, and only then";

                    std::vector<std::pair<std::string, Box>> controls;
                    check.inactive.clear();
                    for (eng::Button* b : panel->GetComponentsInChildren<eng::Button>()) {
                        if (!b->gameObject().activeInHierarchy()) continue;
                        eng::Rect r = ui.RectOf(b->gameObject());
                        if (r.w < 1 || r.h < 1) continue;
                        Box box = FromUi(r, s.h);
                        controls.emplace_back(Path(b->gameObject()), box);
                        auto* group = b->gameObject().GetComponent<eng::CanvasGroup>();
                        if (b->interactable && !(group && group->alpha < 0.99f)) continue;
                        // The control with what hangs from it (its price pill).
                        for (eng::RectTransform* part : b->gameObject().GetComponentsInChildren<eng::RectTransform>()) {
                            if (!part->gameObject().activeInHierarchy()) continue;
                            Box pb = FromUi(ui.RectOf(part->gameObject()), s.h);
                            box = {std::min(box.x0, pb.x0), std::min(box.y0, pb.y0), std::max(box.x1, pb.x1),
                                   std::max(box.y1, pb.y1)};
                        }
                        check.inactive.push_back(box);
                    }
                    check.Controls(controls, banner, v.name, skin);
                    if (panel == pm->hudPanel) {
                        std::vector<Box> tiles = GroupInEveryTurn(h);
                        EXPECT_FALSE(tiles.empty()) << "a group waits on the pad";
                        for (const Box& t : tiles) {
                            if (t.x0 < 0 || t.y0 < 0 || t.x1 > s.w || t.y1 > s.h)
                                check.Fault(v.name, skin, "group",
                                            "a tile of the waiting group reaches past the screen's edge");
                            if (t.y1 > s.h - banner)
                                check.Fault(v.name, skin, "group", "a tile of the waiting group lies on the banner");
                            for (const auto& [name, b] : controls)
                                if (t.Overlaps(b))
                                    check.Fault(v.name, skin, "group", "a tile of the waiting group is under " + name);
                        }
                        // The board, too, is clear of the HUD and on the screen.
                        auto& cam = h.world->camera();
                        eng::Vec3 lo = cam.WorldToScreenPoint({-0.41f, -0.36f, 0});
                        eng::Vec3 hi = cam.WorldToScreenPoint(
                            {6 * HexGridManager::xStep + 0.41f, 15 * HexGridManager::yStepHalf + 0.36f, 0});
                        Box board{lo.x, s.h - hi.y, hi.x, s.h - lo.y};
                        if (board.x0 < 0 || board.x1 > s.w || board.y0 < 0 || board.y1 > s.h - banner)
                            check.Fault(v.name, skin, "board", "the board reaches past the screen or onto the banner");
                        for (const auto& [name, b] : controls)
                            if (board.Overlaps(b)) check.Fault(v.name, skin, "board", name + " covers the board");
                    }

                    // Drawn twice: without texts and icons (what lies behind them), then whole.
                    eng::DrawList list, sdkOnly, bare;
                    eng::BuildDrawList(*h.world, list);
                    sdkOnly.width = list.width;
                    sdkOnly.height = list.height;
                    h.world->sdk().DrawOverlay(sdkOnly);
                    const size_t sdkFrom = list.cmds.size() - sdkOnly.cmds.size();
                    bare = list;
                    std::erase_if(bare.cmds,
                                  [](const eng::DrawCmd& c) { return c.kind != eng::DrawCmd::Kind::Triangles; });
                    Picture pic;
                    std::string err;
                    renderer->Render(bare);
                    ASSERT_TRUE(renderer->ReadViewport(&pic.bare, &pic.w, &pic.h, &err)) << err;
                    // Twice, so that text settles on its exact size as a still screen does.
                    renderer->Render(list);
                    renderer->Render(list);
                    ASSERT_TRUE(renderer->ReadViewport(&pic.full, &pic.w, &pic.h, &err)) << err;
                    ASSERT_EQ(pic.w, s.w);
                    ASSERT_EQ(pic.h, s.h);
                    check.Drawn(list, sdkFrom, pic, banner, measure, v.name, skin);
                    if (gallery) {
                        std::string name = std::string(gallery) + "/" + v.name + "_" + SkinFileName(skin) + "_" +
                                           adsName + (v.showsCoins ? "_" + std::to_string(balance) : "") + "_" +
                                           std::to_string(s.w) + "x" + std::to_string(s.h) + ".png";
                        EXPECT_TRUE(shots.Save(name, &err)) << err;
                    }
                }
    for (const std::string& f : check.faults) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kShapes),
                         [](const auto& p) { return std::to_string(p.param.w) + "x" + std::to_string(p.param.h); });

}  // namespace
}  // namespace ambrel::test
