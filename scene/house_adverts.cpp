#include "scene/house_adverts.h"

#include <cmath>
#include <iterator>

#include "engine/world.h"
#include "services/analytics_events.h"

namespace ambrel {

namespace {

using eng::Color;

float Channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
float Contrast(Color a, Color b) {
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Secondary text: the main ink softened toward the ground, as far as it stays readable.
Color SoftInk(Color ink, Color ground) {
    for (float t = 0.3f; t > 0; t -= 0.05f) {
        Color c = Color::Lerp(ink, ground, t);
        if (Contrast(c, ground) >= 4.5f) return c.WithAlpha(1);
    }
    return ink;
}

// What each skin's campaign says for itself, by the skin's place in the table.
constexpr const char* kPitch[] = {"Deep colours, easy on the eyes", "Bright, light colours for sunny days",
                                  "Strong colours, marked tiles"};

eng::HouseAdvert SkinAdvert(eng::World& w, const SkinData& other, int otherIndex) {
    const Palette& q = other.palette;
    eng::HouseAdvert a;
    a.title = "Try " + q.name;
    a.line = otherIndex >= 0 && otherIndex < static_cast<int>(std::size(kPitch)) ? kPitch[otherIndex]
                                                                                 : "The same game in new colours";
    a.action = "Switch to " + q.name;
    a.background = q.background;
    a.text = q.hud;
    a.muted = SoftInk(q.hud, q.background);
    a.accent = q.accent;
    a.accentText = InkOn(q.accent);
    for (int n = 2; n <= 5; ++n)
        a.tiles.push_back({n, q.tile[static_cast<size_t>(n - 1)], q.tileText[static_cast<size_t>(n - 1)]});
    eng::World* world = &w;
    a.onAction = [world] {
        SkinManager* m = SkinManager::InstanceIn(*world);
        if (!m) return;
        analytics::ButtonClick("HouseAdvert", m->NextSkinData().skinName);
        m->ChangeSkin();
    };
    return a;
}

}  // namespace

eng::OverlayLook OverlayLookOf(const Palette& p) {
    eng::OverlayLook l;
    l.panel = p.panel;
    l.band = p.background;
    // A title is large text: 3:1 is enough, and the accent keeps it the game's own.
    l.title = Contrast(p.accent, p.background) >= 3 ? p.accent : p.hud;
    l.text = p.hud;
    l.muted = SoftInk(p.hud, p.panel);
    l.accent = p.accent;
    l.accentText = InkOn(p.accent);
    l.button = p.button;
    l.buttonText = p.buttonText;
    return l;
}

std::vector<eng::HouseAdvert> HouseAdvertsFor(eng::World& w, const SkinManager& skins) {
    std::vector<eng::HouseAdvert> ads;
    // The next skin in the table, the one its button would switch to; the daily challenge
    // adds its row here once it exists.
    ads.push_back(SkinAdvert(w, skins.NextSkinData(), skins.NextSkinIndex()));
    return ads;
}

void SdkLook::OnSkin() {
    const SkinData* selected = Selected();
    SkinManager* skins = SkinManager::InstanceIn(world());
    if (!selected || !skins || skins->skinDatas.size() < 2) return;
    world().sdk().SetOverlayLook(OverlayLookOf(selected->palette));
    world().sdk().SetHouseAdverts(HouseAdvertsFor(world(), *skins));
}

void BuildSdkLook(eng::GameObject* canvas) { canvas->AddComponent<SdkLook>(); }

}  // namespace ambrel
