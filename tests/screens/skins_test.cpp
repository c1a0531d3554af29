// The skin manager and the skin-aware components, on a small world of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <utility>
#include <memory>
#include <string>

#include "board/scene_names.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "platform/headless/headless.h"
#include "scene/skins_scene.h"
#include "screens/skins.h"
#include "scene/art.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

// Checks how the skin choice is stored, loaded and spread to the camera, sprites, images and
// texts. Start builds a small world with a skin manager and must run before the helpers, each of
// which makes one object with a given role. Expected values come straight from SkinDataOf, so the
// tests hold no colours of their own. The settings live in the fixture and not in the world, which
// lets a test store an index and start again to see it loaded. The last test drives the full scene
// through the harness and compares it with PaletteOf.
class Skins : public ::testing::Test {
protected:
    // Declared before the world, so it is destroyed after it: the world is handed a pointer to
    // these settings.
    plat::MemorySettings settings;
    std::unique_ptr<eng::World> world;

    SkinManager* Start() {
        eng::WorldServices s;
        s.settings = &settings;
        // A second Start in the same test replaces the world, so managers and objects obtained
        // from the earlier one must not be used again.
        world = std::make_unique<eng::World>(s);
        return BuildSkinManager(*world);
    }
    // Objects are made inside a build, as the scene and templates make them, so their
    // roles are set before they first run.
    eng::SpriteRenderer* Sprite(SpriteTypes type) {
        world->BeginBuild();
        eng::GameObject* o = world->CreateObject("Sprite");
        auto* sr = o->AddComponent<eng::SpriteRenderer>();
        o->AddComponent<SkinSprite>()->spriteType = type;
        world->EndBuild();
        return sr;
    }
    eng::GameObject* ImageObject(ImageType type, const std::string& icon = "", bool nativeSize = false) {
        world->BeginBuild();
        eng::GameObject* o = world->CreateObject("Image");
        // The starting size differs from the native size set below, so a test can tell whether a
        // resize took place.
        o->AddComponent<eng::RectTransform>()->sizeDelta = {10, 10};
        o->AddComponent<eng::Image>()->icon = icon;
        auto* si = o->AddComponent<SkinImage>();
        si->imageType = type;
        si->hasNativeSize = nativeSize;
        si->nativeSize = {120, 120};
        world->EndBuild();
        return o;
    }
};

TEST_F(Skins, ChangesCycleThroughEverySkinAndPersist) {
    SkinManager* m = Start();
    ASSERT_GE(SkinCount(), 3);
    ASSERT_EQ(m->skinDatas.size(), static_cast<size_t>(SkinCount()));
    EXPECT_EQ(m->selectedSkinIndex, 0);
    EXPECT_EQ(world->camera().background, SkinDataOf(0).baseColor);
    // Every skin once, in table order, then back to the first.
    for (int step = 1; step <= SkinCount(); ++step) {
        const int want = step % SkinCount();
        EXPECT_EQ(m->NextSkinData().skinName, SkinDataOf(want).skinName) << step;
        m->ChangeSkin();
        EXPECT_EQ(world->settings().GetInt("SelectedSkinIndex", -1), want) << step;
        EXPECT_EQ(world->camera().background, SkinDataOf(want).baseColor) << step;
    }
}

// The stored index keeps its meaning: saves made when there were two skins show the same one.
TEST_F(Skins, StoredIndexIsReadAndAnIndexOutsideTheSkinsShowsTheFirst) {
    EXPECT_EQ(SkinDataOf(0).skinName, "Classic");
    EXPECT_EQ(SkinDataOf(1).skinName, "Candy");
    for (int i = 0; i < SkinCount(); ++i) {
        settings.SetInt("SelectedSkinIndex", i);
        EXPECT_EQ(Start()->SelectedSkinData().skinName, SkinDataOf(i).skinName) << i;
    }
    for (int bad : {SkinCount(), -1, 1000}) {
        settings.SetInt("SelectedSkinIndex", bad);
        SkinManager* m = Start();
        EXPECT_EQ(m->selectedSkinIndex, 0) << bad;
        m->ChangeSkin();
        EXPECT_EQ(m->selectedSkinIndex, 1) << bad;
    }
}

TEST_F(Skins, ABroadcastReachesLiveObjectsAndALaterTileTakesTheNewSkin) {
    SkinManager* m = Start();
    eng::SpriteRenderer* before = Sprite(SpriteTypes::Hex1);
    world->Frame(1.0 / 60);
    EXPECT_EQ(before->sprite, SkinDataOf(0).hex[0]);
    m->ChangeSkin();
    // No frame runs between the change and this check, so ChangeSkin has to update live objects
    // before it returns.
    EXPECT_EQ(before->sprite, SkinDataOf(1).hex[0]);

    // Tile numbers count from one and the arrays from zero, so tile 7 shows hex[6]. The sprite is
    // read with no frame run, so the role must already have been applied when the build ends.
    EXPECT_EQ(Sprite(HexSprite(7))->sprite, SkinDataOf(1).hex[6]);
}

TEST_F(Skins, SpriteRolesTakeTheirValues) {
    Start();
    const SkinData& s = SkinDataOf(0);
    struct Case {
        SpriteTypes type;
        eng::Color color;
    } colours[] = {
        {SpriteTypes::HexGridBg, s.hexGridBgColor},
        {SpriteTypes::RotateControl, s.hexGridBgColor},
        {SpriteTypes::ReplaceAnimBg, s.gameplayButtonColor},
        {SpriteTypes::HammerX, s.hammerXColor},
        {HexColorSprite(4), s.hexColor[3]},
    };
    // Each row gets a sprite of its own, so a colour left by one role cannot satisfy the next.
    for (const Case& c : colours) EXPECT_EQ(Sprite(c.type)->color, c.color) << static_cast<int>(c.type);
    EXPECT_EQ(Sprite(SpriteTypes::HexBomb)->sprite, s.hexBomb);
    EXPECT_EQ(Sprite(HexShadowSprite(9))->sprite, s.hexShadow[8]);
    // The tenth shadow is the bomb's and has a field of its own, while the tenth connection is
    // simply the last one read from its array, connection[9].
    EXPECT_EQ(Sprite(HexShadowSprite(10))->sprite, s.hexShadowBomb);
    EXPECT_EQ(Sprite(ConnectionSprite(10))->sprite, s.connection[9]);
    // A value that names no role changes nothing.
    eng::SpriteRenderer* none = Sprite(static_cast<SpriteTypes>(99));
    EXPECT_EQ(none->sprite, nullptr);
    EXPECT_EQ(none->color, eng::Color(1, 1, 1, 1));
}

TEST_F(Skins, ImageRolesRecolourOrResize) {
    Start();
    const SkinData& s = SkinDataOf(0);
    // A recoloured button keeps its own picture and takes that picture's size.
    eng::GameObject* pause = ImageObject(ImageType::PauseButton, "pause", true);
    EXPECT_EQ(pause->GetComponent<eng::Image>()->color, s.gameplayTextColor);
    EXPECT_EQ(pause->GetComponent<eng::Image>()->icon, "pause");
    // The object asked for its native size, so it grows from 10 by 10 to 120 by 120.
    EXPECT_EQ(pause->GetComponent<eng::RectTransform>()->sizeDelta, (eng::Vec2{120, 120}));

    eng::GameObject* play = ImageObject(ImageType::PlayButton);
    EXPECT_EQ(play->GetComponent<eng::Image>()->icon, s.playButton.icon);
    // This object was made without an icon and with hasNativeSize off, so both its picture and its
    // size can come only from the skin's play button.
    EXPECT_EQ(play->GetComponent<eng::RectTransform>()->sizeDelta, s.playButton.nativeSize);

    // A plain panel has no picture of its own: it is recoloured and keeps its layout.
    eng::GameObject* home = ImageObject(ImageType::HomePanel);
    EXPECT_EQ(home->GetComponent<eng::Image>()->color, s.baseColor);
    // ImageObject fills in 120 by 120 here as well, but with hasNativeSize off that value must be
    // ignored.
    EXPECT_EQ(home->GetComponent<eng::RectTransform>()->sizeDelta, (eng::Vec2{10, 10}));
}

TEST_F(Skins, TextRolesTakeTheirColours) {
    SkinManager* m = Start();
    world->BeginBuild();
    eng::GameObject* o = world->CreateObject("Combo");
    auto* text = o->AddComponent<eng::Text>();
    o->AddComponent<SkinText>()->textType = TextTypes::ComboText;
    world->EndBuild();
    EXPECT_EQ(text->color, SkinDataOf(0).comboTextColor);
    m->ChangeSkin();
    EXPECT_EQ(text->color, SkinDataOf(1).comboTextColor);
}

TEST_F(Skins, DestroyedComponentsLeaveTheRegistry) {
    Start();
    size_t before = SkinManager::SkinBehaviours(*world).size();
    eng::SpriteRenderer* sr = Sprite(SpriteTypes::Hex1);
    world->Frame(1.0 / 60);
    EXPECT_EQ(SkinManager::SkinBehaviours(*world).size(), before + 1);
    world->Destroy(&sr->gameObject());
    world->Frame(1.0 / 60);
    EXPECT_EQ(SkinManager::SkinBehaviours(*world).size(), before);
}

}  // namespace
}  // namespace ambrel

namespace ambrel {
namespace {

// The whole scene: one press of the HUD's skin button recolours the board, the HUD and
// every screen, and what is made afterwards comes in the new skin.
TEST(SkinChange, RecoloursTheWholeScene) {
    test::Harness h;
    auto image = [&](const std::string& name) {
        return h.world->Find(names::kCanvas)->GetComponentInChildren<eng::Image>(true) ? [&] {
            for (eng::Image* i : h.world->Find(names::kCanvas)->GetComponentsInChildren<eng::Image>(true))
                if (i->gameObject().name() == name) return i->color;
            return eng::Color(0, 0, 0, 0);
        }()
                                                                                   : eng::Color(0, 0, 0, 0);
    };
    const Palette &from = PaletteOf(0), &to = PaletteOf(1);
    ASSERT_EQ(image("HomePanel"), from.background);
    ASSERT_TRUE(h.ClickButton("ChangeSkinButton"));
    EXPECT_EQ(h.GetInt("SelectedSkinIndex"), 1);
    EXPECT_EQ(h.world->camera().background, to.background);
    EXPECT_EQ(image("HomePanel"), to.background);
    EXPECT_EQ(image("HudCoinButton"), to.button);
    // A popup opened after the change.
    h.world->Find(names::kCanvas)->GetComponent<PanelManager>()->ShowPausePanel();
    h.Step(20);
    EXPECT_EQ(h.world->Find(names::kPausePanel)->FindChild("Card")->GetComponent<eng::Image>()->color, to.panel);
    auto* score = h.world->Find(names::kScoreText)->GetComponent<eng::Text>();
    EXPECT_EQ(score->color.r, to.hud.r);
    auto* cell = h.world->Find(names::kCell)->GetComponent<eng::SpriteRenderer>();
    EXPECT_EQ(cell->color, to.cell);
    // A tile landed after the change shows the new skin's face.
    h.SetBoard(test::Harness::Board({"2......"}));
    h.Step(2);
    const SkinData& skin = SkinDataOf(1);
    bool found = false;
    for (eng::SpriteRenderer* sr :
         h.world->Find(names::kHexGridManager)->GetComponentsInChildren<eng::SpriteRenderer>(true))
        if (sr->sprite == skin.hex[1]) found = true;
    EXPECT_TRUE(found);
}

// Every colour the scene derived from its skin follows a switch: a scene switched to a
// skin shows, object for object, the colours of one built in it (inks on buttons, links,
// the close control and the popups' contents included).
std::string Path(const eng::GameObject& o) {
    std::string path = o.name();
    for (const eng::GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// What is shown, in hierarchy order: a hidden object takes the skin when first shown.
std::vector<std::pair<std::string, eng::Color>> ShownColours(const eng::GameObject& o) {
    std::vector<std::pair<std::string, eng::Color>> out;
    std::function<void(const eng::GameObject&)> walk = [&](const eng::GameObject& g) {
        if (!g.activeInHierarchy()) return;
        if (auto* i = g.GetComponent<eng::Image>()) out.emplace_back(Path(g) + " image", i->color);
        if (auto* t = g.GetComponent<eng::Text>()) out.emplace_back(Path(g) + " text", t->color);
        if (auto* s = g.GetComponent<eng::SpriteRenderer>()) out.emplace_back(Path(g) + " sprite", s->color);
        for (const eng::GameObject* c : g.children()) walk(*c);
    };
    walk(o);
    return out;
}

TEST(SkinChange, ASwitchedSceneShowsTheColoursOfOneBuiltInThatSkin) {
    struct View {
        const char* name;
        std::function<void(test::Harness&)> open;
    };
    const View views[] = {
        {"home", [](test::Harness&) {}},
        {"hud", [](test::Harness& h) { h.game().Play(); }},
        {"settings", [](test::Harness& h) { h.panels().ShowSettingsPanel(); }},
        {"pause",
         [](test::Harness& h) {
             h.game().Play();
             h.Step();
             h.panels().ShowPausePanel();
         }},
        {"shop", [](test::Harness& h) { h.panels().ShowShopPanel("Home", "Button"); }},
        {"game over",
         [](test::Harness& h) {
             h.game().Play();
             h.Step();
             h.EndGame(100);
         }},
    };
    // One harness at a time: the game's managers are the last one made.
    auto shown = [](int builtIn, bool switchFirst, const View& v) {
        test::Harness h(3, false);
        h.settings.SetInt(SkinManager::PrefsSelectedSkinIndex, builtIn);
        h.LoadScene(test::Harness::Begin::AsLaunched);
        if (switchFirst) SkinManager::InstanceIn(*h.world)->ChangeSkin();
        v.open(h);
        h.Step(40);
        return ShownColours(*h.world->Find(names::kCanvas));
    };
    for (int from = 0; from < SkinCount(); ++from)
        for (const View& v : views) {
            SCOPED_TRACE(testing::Message() << v.name << ", from " << PaletteOf(from).name);
            auto want = shown((from + 1) % SkinCount(), false, v), got = shown(from, true, v);
            ASSERT_EQ(got.size(), want.size());
            int differences = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const eng::Color &x = got[i].second, &y = want[i].second;
                ASSERT_EQ(got[i].first, want[i].first);
                if (std::fabs(x.r - y.r) + std::fabs(x.g - y.g) + std::fabs(x.b - y.b) + std::fabs(x.a - y.a) < 1e-3f)
                    continue;
                if (++differences <= 8)
                    ADD_FAILURE() << got[i].first << ": (" << x.r << "," << x.g << "," << x.b << "," << x.a
                                  << ") after the switch, (" << y.r << "," << y.g << "," << y.b << "," << y.a
                                  << ") built so";
            }
            EXPECT_EQ(differences, 0);
        }
}

// The ink on a fill is whichever of the two stands out more from it.
TEST(SkinChange, InkOnAFillIsTheOneThatStandsOut) {
    const eng::Color dark = eng::Color::Hex(kDarkInk), white(1, 1, 1, 1);
    struct Case {
        unsigned fill;
        bool darkInk;
    } cases[] = {{0xFFFFFF, true}, {0x000000, false}, {0xFFC94A, true},
                 {0xE07A2E, true}, {0x283042, false}, {0x7A5CFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(InkOn(eng::Color::Hex(c.fill)), c.darkInk ? dark : white) << std::hex << c.fill;
}

}  // namespace
}  // namespace ambrel
