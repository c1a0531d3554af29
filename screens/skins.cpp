/*
 * Carries the selected skin's colours and pictures from the skin table to the camera and to the
 * objects that show them. The current manager and the list of skin-aware components are kept per
 * world. A component registers and dresses itself at Awake; ChangeSkin then moves the index,
 * stores it, recolours the camera and calls OnSkin on the registered components. Each OnSkin looks
 * its value up by an enum role and writes it to another component of the same object, doing
 * nothing while no skin is available.
 */
#include "screens/skins.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"
#include "engine/world.h"

namespace ambrel {

// ------------------------------------------------------------------ manager

namespace {
struct SkinAware {
    std::vector<SkinBehaviour*> list;
};
}  // namespace

// The manager found by the search is kept in the world's slot, so later calls skip the search
// until the slot is empty again. Null when the world has no manager.
SkinManager* SkinManager::InstanceIn(eng::World& world) {
    auto& slot = world.Slot<SkinManager>();
    if (!slot) slot = world.FindObjectOfType<SkinManager>();
    return slot.get();
}

std::vector<SkinBehaviour*>& SkinManager::SkinBehaviours(eng::World& world) { return world.State<SkinAware>().list; }

// at() throws on an empty table or a bad index, so whoever sets selectedSkinIndex must keep it in
// range, as Awake and NextSkinIndex do.
const SkinData& SkinManager::SelectedSkinData() const { return *skinDatas.at(static_cast<size_t>(selectedSkinIndex)); }

const SkinData& SkinManager::NextSkinData() const { return *skinDatas.at(static_cast<size_t>(NextSkinIndex())); }

// With two skins, index 0 goes to 1 and index 1 to (1 + 1) % 2 = 0. The count test avoids a modulo
// by zero on an empty table.
int SkinManager::NextSkinIndex() const {
    const int count = static_cast<int>(skinDatas.size());
    return count > 0 ? (selectedSkinIndex + 1) % count : 0;
}

// Takes the slot over from any earlier manager. skinDatas has to be filled by now, since the last
// line already reads the selected entry. A stored index that is out of range is corrected in
// memory only; the setting is next written by ChangeSkin.
void SkinManager::Awake() {
    world().Slot<SkinManager>() = this;
    selectedSkinIndex = world().settings().GetInt(PrefsSelectedSkinIndex, 0);
    // An index that names no skin (an old build, a hand-edited store) shows the first one.
    if (selectedSkinIndex < 0 || selectedSkinIndex >= static_cast<int>(skinDatas.size())) selectedSkinIndex = 0;
    world().camera().background = SelectedSkinData().baseColor;
}

void SkinManager::OnDestroy() {
    auto& slot = world().Slot<SkinManager>();
    // A newer manager may hold the slot by now; clearing it unconditionally would unregister that
    // one.
    if (slot.get() == this) slot.reset();
}

// The index moves first because the camera colour here and every OnSkin read the skin through it.
void SkinManager::ChangeSkin() {
    selectedSkinIndex = NextSkinIndex();
    world().settings().SetInt(PrefsSelectedSkinIndex, selectedSkinIndex);
    world().camera().background = SelectedSkinData().baseColor;
    // A copy of the list: an OnSkin must not add or remove skin-aware components, but a
    // copy keeps the walk safe even if one does.
    std::vector<SkinBehaviour*> all = SkinBehaviours(world());
    for (SkinBehaviour* b : all) b->OnSkin();
}

// ------------------------------------------------------------------ behaviours

void SkinBehaviour::Awake() {
    // OnSkin is virtual, so the derived class's version runs here, with its role fields as they
    // stand at this moment. A subclass that overrides Awake must still call this one, or
    // ChangeSkin will not reach it.
    SkinManager::SkinBehaviours(world()).push_back(this);
    OnSkin();
}

void SkinBehaviour::OnDestroy() {
    auto& list = SkinManager::SkinBehaviours(world());
    // The list holds raw pointers, so a component has to leave it before it dies. The others keep
    // their order.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The empty-table test keeps SelectedSkinData from throwing. The pointer refers to the manager's
// table entry; the caller does not own it.
const SkinData* SkinBehaviour::Selected() const {
    SkinManager* m = SkinManager::InstanceIn(world());
    return m && !m->skinDatas.empty() ? &m->SelectedSkinData() : nullptr;
}

namespace {

// Null means the role has no picture of its own and is only recoloured; ImageColor covers exactly
// those roles.
const UiSprite* ImageSprite(const SkinData& s, ImageType t) {
    switch (t) {
        case ImageType::Logo: return &s.logo;
        case ImageType::SkinChangeButton: return &s.skinChangeButton;
        case ImageType::PlayButton: return &s.playButton;
        case ImageType::SettingsButton: return &s.settingsButton;
        case ImageType::RateButton: return &s.rateButton;
        case ImageType::LeaderboardButton: return &s.leaderboardButton;
        case ImageType::NoAdsButton: return &s.noAdsButton;
        case ImageType::RV25CoinsButton: return &s.rv25CoinsButton;
        case ImageType::StarterPackButton: return &s.starterPackButton;
        case ImageType::ReviveButton: return &s.reviveButton;
        case ImageType::RetryButton: return &s.retryButton;
        case ImageType::ShareButton: return &s.shareButton;
        case ImageType::Number0:
        case ImageType::Number1:
        case ImageType::Number2:
        case ImageType::Number3:
        case ImageType::Number4:
        case ImageType::Number5:
            // Relies on Number0 to Number5 being consecutive: Number3 is 19, and 19 - 16 gives
            // number[3].
            return &s.number[static_cast<size_t>(static_cast<int>(t) - static_cast<int>(ImageType::Number0))];
        default: return nullptr;
    }
}

const eng::Color* ImageColor(const SkinData& s, ImageType t) {
    switch (t) {
        case ImageType::PauseButton:
        case ImageType::UndoPrice: return &s.gameplayTextColor;
        case ImageType::GamePlayButton: return &s.gameplayButtonColor;
        case ImageType::HomePanel: return &s.baseColor;
        case ImageType::GameOverPanel: return &s.gameOverColor;
        case ImageType::HammerAnim: return &s.hammerAnimColor;
        case ImageType::PowerUpQtyBg: return &s.powerUpQtyBgColor;
        default: return nullptr;
    }
}

}  // namespace

void SkinImage::OnSkin() {
    const SkinData* s = Selected();
    auto* img = gameObject().GetComponent<eng::Image>();
    if (!s || !img) return;
    // A picture role replaces shape, icon, corner and tint together and takes on the picture's
    // size. A colour role changes the tint alone, so the image keeps its own shape.
    if (const UiSprite* sp = ImageSprite(*s, imageType)) {
        img->shape = sp->shape;
        img->icon = sp->icon;
        img->corner = sp->corner;
        img->color = sp->color;
        hasNativeSize = true;
        nativeSize = sp->nativeSize;
    } else if (const eng::Color* c = ImageColor(*s, imageType)) {
        img->color = *c;
    }
    // Colour roles get here too: with hasNativeSize set beforehand, their own nativeSize is
    // applied again on each change.
    if (!hasNativeSize) return;
    if (auto* rt = gameObject().GetComponent<eng::RectTransform>())
        rt->sizeDelta = nativeSize;
    else
        img->size = nativeSize;
}

void SkinSprite::OnSkin() {
    const SkinData* s = Selected();
    auto* sr = gameObject().GetComponent<eng::SpriteRenderer>();
    if (!s || !sr) return;
    int t = static_cast<int>(spriteType);
    // True when the role lies in a run of count consecutive enum values starting at first. The
    // counts must match the skin's arrays, as at() below does no range check.
    auto in = [t](SpriteTypes first, int count) {
        return t >= static_cast<int>(first) && t < static_cast<int>(first) + count;
    };
    // Position within a run: the third hex is 4, Hex1 is 2, so it reads hex[2].
    auto at = [t](SpriteTypes first) { return static_cast<size_t>(t - static_cast<int>(first)); };
    if (spriteType == SpriteTypes::HexGridBg || spriteType == SpriteTypes::RotateControl)
        sr->color = s->hexGridBgColor;
    else if (in(SpriteTypes::Hex1, 9))
        sr->sprite = s->hex[at(SpriteTypes::Hex1)];
    else if (spriteType == SpriteTypes::HexBomb)
        sr->sprite = s->hexBomb;
    else if (in(SpriteTypes::HexColor1, 9))
        sr->color = s->hexColor[at(SpriteTypes::HexColor1)];
    else if (in(SpriteTypes::HexShadow1, 9))
        sr->sprite = s->hexShadow[at(SpriteTypes::HexShadow1)];
    else if (spriteType == SpriteTypes::HammerX)
        sr->color = s->hammerXColor;
    else if (spriteType == SpriteTypes::ReplaceAnimBg)
        sr->color = s->gameplayButtonColor;
    else if (in(SpriteTypes::Connection1, 10))
        sr->sprite = s->connection[at(SpriteTypes::Connection1)];
    else if (spriteType == SpriteTypes::HexShadowBomb)
        sr->sprite = s->hexShadowBomb;
}

// The enum value serves as an index: Tile1 is 10 and TileText1 is 20, so slot 14 gives tile[4] and
// slot 24 gives tileText[4]. The text range is tested first because its values also pass the tile
// test.
eng::Color SlotColor(const Palette& p, PaletteSlot slot) {
    int i = static_cast<int>(slot);
    int tile = static_cast<int>(PaletteSlot::Tile1), text = static_cast<int>(PaletteSlot::TileText1);
    // The cap sends Count, which is 30, to the last entry instead of past the end.
    if (i >= text) return p.tileText[static_cast<size_t>(std::min(i - text, 9))];
    if (i >= tile) return p.tile[static_cast<size_t>(i - tile)];
    switch (slot) {
        case PaletteSlot::Background: return p.background;
        case PaletteSlot::Cell: return p.cell;
        case PaletteSlot::Hud: return p.hud;
        case PaletteSlot::Accent: return p.accent;
        case PaletteSlot::Panel: return p.panel;
        case PaletteSlot::GameOver: return p.gameOver;
        case PaletteSlot::Button: return p.button;
        case PaletteSlot::ButtonText: return p.buttonText;
        case PaletteSlot::Badge: return p.badge;
        // Only BadgeText is left here, as the tile slots have returned above.
        default: return p.badgeText;
    }
}

namespace {
// Undoes the sRGB curve, since luminance is a sum of linear light: 0.5 becomes about 0.214.
float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(eng::Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }
}  // namespace

// onDark is the contrast white ink would have, onLight that of the dark ink; a tie goes to dark.
// On a white fill white scores 1.05 / 1.05 = 1 and dark wins; on black it scores 1.05 / 0.05 = 21
// and white wins. The fill's opacity plays no part.
eng::Color InkOn(eng::Color fill) {
    const eng::Color dark = eng::Color::Hex(kDarkInk), white(1, 1, 1, 1);
    float f = Luminance(fill);
    float onDark = (Luminance(white) + 0.05f) / (f + 0.05f), onLight = (f + 0.05f) / (Luminance(dark) + 0.05f);
    return onLight >= onDark ? dark : white;
}

void SkinColor::OnSkin() {
    const SkinData* s = Selected();
    if (!s) return;
    eng::Color c = SlotColor(s->palette, slot);
    // Opacity is set last, so alpha replaces whatever the palette colour or the ink carried.
    c = (ink ? InkOn(c) : c).WithAlpha(alpha);
    switch (target) {
        case Target::Image:
            if (auto* img = gameObject().GetComponent<eng::Image>()) img->color = c;
            break;
        case Target::Text:
            if (auto* t = gameObject().GetComponent<eng::Text>()) t->color = c;
            break;
        case Target::Sprite:
            if (auto* sr = gameObject().GetComponent<eng::SpriteRenderer>()) sr->color = c;
            break;
    }
}

// Changes the colour alone; the wording and size of the text stay as they are.
void SkinText::OnSkin() {
    const SkinData* s = Selected();
    auto* text = gameObject().GetComponent<eng::Text>();
    if (!s || !text) return;
    switch (textType) {
        case TextTypes::CoinText: text->color = s->coinTextColor; break;
        case TextTypes::BestScoreText: text->color = s->bestScoreTextColor; break;
        case TextTypes::GameplayText: text->color = s->gameplayTextColor; break;
        case TextTypes::ComboText: text->color = s->comboTextColor; break;
        case TextTypes::StarterPackText: text->color = s->starterPackTextColor; break;
        case TextTypes::TapToContinueText: text->color = s->tapToContinueTextColor; break;
        case TextTypes::GameOverScoreText: text->color = s->gameOverScoreTextColor; break;
        case TextTypes::PowerUpQtyText: text->color = s->powerUpQtyTextColor; break;
    }
}

}  // namespace ambrel
