/*
 * Turns each palette into the sprites and colours the game's components take, and ties the colours
 * of a finished scene to palette slots. SkinDataOf builds the data of every skin on its first
 * call, and BuildSkinManager gives the manager pointers to it. FollowSkin walks the object tree,
 * matches each colour it finds against the palette the scene was built in, and records the slot in
 * a SkinColor component. The match is by value, so it has to run while the objects still wear that
 * palette's colours.
 */
#include "scene/skins_scene.h"

#include <cmath>
#include <memory>
#include <vector>

#include "board/scene_names.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "scene/art.h"

namespace ambrel {

namespace {

UiSprite Icon(const char* name, eng::Color tint, eng::Vec2 size) {
    UiSprite s;
    s.shape = eng::Shape::Icon;
    s.icon = name;
    s.color = tint;
    s.nativeSize = size;
    return s;
}

SkinData Build(const Palette& p) {
    SkinData s;
    s.skinName = p.name;
    s.palette = p;
    s.baseColor = p.background;
    s.logo = Icon("logo", eng::Color(1, 1, 1, 1), {760, 300});
    s.gameOverColor = p.gameOver;
    const eng::Vec2 round{150, 150};
    s.skinChangeButton = Icon("skin", p.buttonText, {110, 110});
    s.playButton = Icon("play", p.buttonText, {170, 170});
    s.settingsButton = Icon("settings", p.buttonText, round);
    s.rateButton = Icon("rate", p.buttonText, round);
    s.leaderboardButton = Icon("leaderboard", p.buttonText, round);
    s.noAdsButton = Icon("noads", p.buttonText, round);
    s.shareButton = Icon("share", p.buttonText, round);
    s.rv25CoinsButton = Icon("video_mono", p.buttonText, round);
    s.starterPackButton = Icon("gift", p.accent, round);
    s.retryButton = Icon("replay", p.buttonText, {170, 170});
    s.reviveButton = Icon("video_mono", p.buttonText, {170, 170});
    for (size_t i = 0; i < s.number.size(); ++i) {
        s.number[i].shape = eng::Shape::RoundRect;
        s.number[i].color = p.accent;
        s.number[i].corner = 20;
        s.number[i].nativeSize = {80, 100};
    }
    s.gameplayButtonColor = p.button;
    s.powerUpQtyBgColor = p.badge;
    s.coinTextColor = p.hud;
    s.bestScoreTextColor = p.accent;
    s.gameplayTextColor = p.hud;
    s.comboTextColor = p.accent;
    s.starterPackTextColor = p.hud;
    s.gameOverScoreTextColor = p.accent;
    s.tapToContinueTextColor = p.hud;
    s.powerUpQtyTextColor = p.badgeText;
    s.hexGridBgColor = p.cell;
    s.hammerXColor = p.accent;
    s.hammerAnimColor = p.accent;
    // Tile n sits at index n - 1. The bomb is drawn as face 10 and has fields of its own, except
    // among the connectors, where it takes the tenth place.
    for (int n = 1; n <= 9; ++n) {
        s.hex[static_cast<size_t>(n - 1)] = FaceSprite(p, n);
        s.hexColor[static_cast<size_t>(n - 1)] = ColorFaceColor(p, n);
        s.hexShadow[static_cast<size_t>(n - 1)] = ShadowSprite(p, n);
    }
    s.hexBomb = FaceSprite(p, 10);
    s.hexShadowBomb = ShadowSprite(p, 10);
    for (int n = 1; n <= 10; ++n) s.connection[static_cast<size_t>(n - 1)] = ConnectorSprite(p, n);
    return s;
}

}  // namespace

const SkinData& SkinDataOf(int index) {
    // Filled once and not changed afterwards, so the references returned here and the pointers
    // BuildSkinManager keeps stay valid. An index out of range gives skin 0, as in PaletteOf.
    static const std::vector<SkinData> skins = [] {
        std::vector<SkinData> all;
        for (int i = 0; i < SkinCount(); ++i) all.push_back(Build(PaletteOf(i)));
        return all;
    }();
    return skins[index >= 0 && index < SkinCount() ? static_cast<size_t>(index) : 0];
}

namespace {

// Alpha is left out, so a see-through tint of a palette colour still matches. The tolerance is far
// below one 8-bit step (about 0.0039), so neighbouring colours stay distinct.
bool SameRgb(eng::Color a, eng::Color b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

// When slots share a colour the first in enum order wins; *out is untouched if none matches.
bool FindSlot(const Palette& p, eng::Color c, PaletteSlot* out) {
    for (int i = 0; i < static_cast<int>(PaletteSlot::Count); ++i)
        if (SameRgb(SlotColor(p, static_cast<PaletteSlot>(i)), c)) {
            *out = static_cast<PaletteSlot>(i);
            return true;
        }
    return false;
}

// The ink a fill's own table pairs with it.
bool PairedInk(PaletteSlot fill, PaletteSlot* ink) {
    // Relies on the ten tile slots and the ten tile text slots running in the same order without
    // gaps: the fill two past Tile1 gets the ink two past TileText1.
    int f = static_cast<int>(fill), tile = static_cast<int>(PaletteSlot::Tile1);
    if (f >= tile && f < tile + 10) {
        *ink = static_cast<PaletteSlot>(static_cast<int>(PaletteSlot::TileText1) + f - tile);
        return true;
    }
    if (fill == PaletteSlot::Button)
        *ink = PaletteSlot::ButtonText;
    else if (fill == PaletteSlot::Badge)
        *ink = PaletteSlot::BadgeText;
    else
        return false;
    return true;
}

// `behind` is the palette colour of the nearest fill under the object, if any. A colour
// that two slots share is read as the one paired with that fill (a tile's number on its
// tile), and a text or icon marked InkOnFill follows as the ink of that fill.
void Attach(eng::GameObject& o, const Palette& p, const PaletteSlot* behind) {
    // Tries the fill's ink, then its paired slot, then any slot. Classic shows why the pair comes
    // before the search: tiles 1 and 2 share the dark text, so a plain search would tie the 2 to
    // tile 1's text, which is white in Candy where tile 2 needs dark.
    auto add = [&](SkinColor::Target target, eng::Color c) {
        PaletteSlot slot;
        bool ink = behind && o.GetComponent<InkOnFill>() && SameRgb(InkOn(SlotColor(p, *behind)), c);
        if (ink)
            slot = *behind;
        else if (!(behind && PairedInk(*behind, &slot) && SameRgb(SlotColor(p, slot), c)) && !FindSlot(p, c, &slot))
            return;
        auto* sc = o.AddComponent<SkinColor>();
        sc->slot = slot;
        sc->target = target;
        // The slot match ignored alpha, so the object's own is kept here.
        sc->alpha = c.a;
        sc->ink = ink;
    };
    // Worked out before the first add, which itself attaches a SkinColor; an object with both an
    // image and a text can so get one for each. Children of an object with a role are still
    // visited.
    bool roled = o.GetComponent<SkinImage>() || o.GetComponent<SkinText>() || o.GetComponent<SkinSprite>() ||
                 o.GetComponent<SkinColor>();
    if (!roled) {
        if (auto* img = o.GetComponent<eng::Image>()) add(SkinColor::Target::Image, img->color);
        if (auto* t = o.GetComponent<eng::Text>()) add(SkinColor::Target::Text, t->color);
        if (auto* sr = o.GetComponent<eng::SpriteRenderer>()) add(SkinColor::Target::Sprite, sr->color);
    }
    // A visible shape in a palette colour is what its children are drawn on.
    PaletteSlot fill;
    // An icon, a shape at half alpha or less, or a colour outside the palette leaves the children
    // with the fill from further up. The consent panel's glow, at 0.18, is such a shape.
    const PaletteSlot* under = behind;
    if (auto* img = o.GetComponent<eng::Image>();
        img && img->shape != eng::Shape::Icon && img->color.a > 0.5f && FindSlot(p, img->color, &fill))
        under = &fill;
    for (eng::GameObject* c : o.children()) Attach(*c, p, under);
}

}  // namespace

void FollowSkin(eng::World& world, const Palette& built) {
    for (eng::GameObject* root : world.roots()) Attach(*root, built, nullptr);
}

SkinManager* BuildSkinManager(eng::World& world) {
    world.BeginBuild();
    eng::GameObject* cam = world.CreateObject(names::kMainCamera);
    auto* skins = cam->AddComponent<SkinManager>();
    // Added in palette order, so a place in this list is the same index PaletteOf and SkinDataOf
    // take.
    for (int i = 0; i < SkinCount(); ++i) skins->skinDatas.push_back(&SkinDataOf(i));
    world.EndBuild();
    return skins;
}

}  // namespace ambrel
