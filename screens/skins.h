// Skins: the two looks of the game, the manager that knows which one is selected, and
// the skin-aware components that re-apply it when it changes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace eng {
class Image;
class SpriteRenderer;
class Text;
}  // namespace eng

namespace ambrel {

// What a UI image shows: an icon or a plain shape, its tint and the size it is drawn at
// when nothing stretches it.
struct UiSprite {
    eng::Shape shape = eng::Shape::Icon;
    std::string icon;
    eng::Color color{1, 1, 1, 1};
    float corner = 0;
    eng::Vec2 nativeSize{100, 100};
};

// One skin's colours, as its table in scene/skin_tables.cpp writes them.
struct Palette {
    std::string name;
    eng::Color background;  // camera clear colour, the home screen
    eng::Color cell;        // an empty board cell and the launch pad
    eng::Color hud;         // HUD text
    eng::Color accent;      // HUD highlights, the combo banner
    eng::Color panel;       // popups and pills
    eng::Color gameOver;    // the game-over screen
    eng::Color button;      // in-game buttons
    eng::Color buttonText;  // text and icons on them
    eng::Color badge;       // quantity badges
    eng::Color badgeText;
    std::array<eng::Color, 10> tile;      // numbers 1..9, then the bomb
    std::array<eng::Color, 10> tileText;  // the number drawn on it
    bool tileMarks = false;               // dots on 5..9, so no tile is told by colour alone
};

// A colour of the palette, by its place in it.
enum class PaletteSlot {
    Background,
    Cell,
    Hud,
    Accent,
    Panel,
    GameOver,
    Button,
    ButtonText,
    Badge,
    BadgeText,
    Tile1,                   // .. Tile10 (the bomb) = Tile1 + 9
    TileText1 = Tile1 + 10,  // .. TileText10
    Count = TileText1 + 10,
};
eng::Color SlotColor(const Palette& p, PaletteSlot slot);

// The ink for text and icons drawn on a fill: the dark ink or white, whichever stands
// out more from it (WCAG contrast), so a label stays readable on either skin's colour.
constexpr unsigned kDarkInk = 0x2A2117;
eng::Color InkOn(eng::Color fill);

// Marks a text or icon drawn in InkOn of the fill it sits on, so that the ink is chosen
// again for the fill of every skin rather than kept as the colour it was built with.
class InkOnFill : public eng::Component {};

struct SkinData {
    std::string skinName;
    Palette palette;
    eng::Color baseColor;
    UiSprite logo;
    eng::Color gameOverColor;
    UiSprite skinChangeButton, playButton, settingsButton, rateButton, leaderboardButton, noAdsButton, shareButton,
        rv25CoinsButton, starterPackButton, retryButton, reviveButton;
    std::array<UiSprite, 6> number;  // number0 .. number5
    eng::Color gameplayButtonColor, powerUpQtyBgColor;
    eng::Color coinTextColor, bestScoreTextColor, gameplayTextColor, comboTextColor, starterPackTextColor,
        gameOverScoreTextColor, tapToContinueTextColor, powerUpQtyTextColor;
    eng::Color hexGridBgColor, hammerXColor, hammerAnimColor;
    std::array<eng::SpritePtr, 9> hex;  // hex1 .. hex9
    eng::SpritePtr hexBomb;
    std::array<eng::Color, 9> hexColor;       // hexColor1 .. hexColor9
    std::array<eng::SpritePtr, 9> hexShadow;  // hexShadow1 .. hexShadow9
    // Ours, beyond the tiles: the connectors 1 to 10 and the shadow of a resumed bomb.
    std::array<eng::SpritePtr, 10> connection;
    eng::SpritePtr hexShadowBomb;
};

class SkinBehaviour;

class SkinManager : public eng::Component {
public:
    static constexpr const char* PrefsSelectedSkinIndex = "SelectedSkinIndex";

    std::vector<const SkinData*> skinDatas;  // set in the scene from the skin table, at least two
    int selectedSkinIndex = 0;

    // The manager of that world: the one last created there, else the first found.
    static SkinManager* InstanceIn(eng::World& world);
    // Every live skin-aware component of the world, in registration order.
    static std::vector<SkinBehaviour*>& SkinBehaviours(eng::World& world);

    const SkinData& SelectedSkinData() const;
    // The skin a change goes to: the next in the table, the first after the last.
    int NextSkinIndex() const;
    const SkinData& NextSkinData() const;
    void ChangeSkin();

    void Awake() override;
    void OnDestroy() override;
};

// Base of the skin-aware components: registers at creation and applies the skin at once,
// so a copy made after a change shows the current skin from its first frame.
class SkinBehaviour : public eng::Component {
public:
    virtual void OnSkin() {}
    void Awake() override;
    void OnDestroy() override;

protected:
    // The selected skin of this world, or null before any manager exists.
    const SkinData* Selected() const;
};

enum class ImageType {
    Logo = 0,
    SkinChangeButton = 1,
    PlayButton = 2,
    SettingsButton = 3,
    RateButton = 4,
    LeaderboardButton = 5,
    NoAdsButton = 6,
    RV25CoinsButton = 7,
    PauseButton = 8,
    GamePlayButton = 9,
    UndoPrice = 10,
    StarterPackButton = 11,
    HomePanel = 12,
    GameOverPanel = 13,
    HammerAnim = 14,
    ReviveButton = 15,
    Number0 = 16,
    Number1 = 17,
    Number2 = 18,
    Number3 = 19,
    Number4 = 20,
    Number5 = 21,
    RetryButton = 22,
    ShareButton = 23,
    PowerUpQtyBg = 24,
};

enum class SpriteTypes {
    HexGridBg = 0,
    RotateControl = 1,
    Hex1 = 2,  // .. Hex9 = 10
    HexBomb = 11,
    HexColor1 = 12,   // .. HexColor9 = 20
    HexShadow1 = 21,  // .. HexShadow9 = 29
    HammerX = 30,
    ReplaceAnimBg = 31,
    Connection1 = 32,  // .. Connection10 = 41
    HexShadowBomb = 42,
};
inline SpriteTypes HexSprite(int number) {
    return static_cast<SpriteTypes>(static_cast<int>(SpriteTypes::Hex1) + number - 1);
}
inline SpriteTypes HexColorSprite(int number) {
    return static_cast<SpriteTypes>(static_cast<int>(SpriteTypes::HexColor1) + number - 1);
}
inline SpriteTypes HexShadowSprite(int number) {
    return number >= 10 ? SpriteTypes::HexShadowBomb
                        : static_cast<SpriteTypes>(static_cast<int>(SpriteTypes::HexShadow1) + number - 1);
}
inline SpriteTypes ConnectionSprite(int number) {
    return static_cast<SpriteTypes>(static_cast<int>(SpriteTypes::Connection1) + number - 1);
}

enum class TextTypes {
    CoinText = 0,
    BestScoreText = 1,
    GameplayText = 2,
    ComboText = 3,
    StarterPackText = 4,
    TapToContinueText = 5,
    GameOverScoreText = 6,
    PowerUpQtyText = 7,
};

class SkinImage : public SkinBehaviour {
public:
    ImageType imageType = ImageType::Logo;  // set in the scene
    // The native size of the image's own picture, for roles that only recolour it; a
    // plain panel has none and keeps the size its layout gives it.
    bool hasNativeSize = false;
    eng::Vec2 nativeSize{100, 100};
    void OnSkin() override;
};

class SkinSprite : public SkinBehaviour {
public:
    SpriteTypes spriteType = SpriteTypes::HexGridBg;  // set in the scene or template
    void OnSkin() override;
};

// Ours, for everything the role tables above do not name (popups, pills, captions): the
// image, text or sprite on its object takes one colour of the palette, keeping its own
// opacity; or, with `ink`, the ink that reads on that colour (a label on a button).
class SkinColor : public SkinBehaviour {
public:
    enum class Target { Image, Text, Sprite };
    PaletteSlot slot = PaletteSlot::Background;
    Target target = Target::Image;
    float alpha = 1;
    bool ink = false;
    void OnSkin() override;
};

class SkinText : public SkinBehaviour {
public:
    TextTypes textType = TextTypes::CoinText;  // set in the scene
    void OnSkin() override;
};

}  // namespace ambrel
