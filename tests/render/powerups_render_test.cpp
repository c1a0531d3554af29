// The power-up controls, the armed hammer, the surprise-box popup and the prize card as a
// player sees them, drawn offscreen at 720x1280.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/scene_names.h"
#include "powerups/powerups.h"
#include "resolution/score_manager.h"
#include "scene/art.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

// Every test starts from the same scene, drawn by a backend opened at the size the world is given,
// because a picture of another size fails the check in Offscreen::Shoot. Pixels come from the last
// picture taken, so a reading of Light needs a Shoot before it and shows nothing that changed
// since.
class PowerUpsRender : public ::testing::Test {
protected:
    static constexpr int kW = 720, kH = 1280;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(shots.Open(kW, kH));
        h.world->SetScreenSize(kW, kH);
        h.SetBoard(Harness::Board({"2.4.1.3", ".5.6.2.", "3.1.4.5", ".2.3.1.", "..5.6.."}));
        // The undo count and the coins are set before the three Refresh calls below, so that the
        // controls are refreshed with these values in place.
        h.settings.SetInt("undo", 3);
        h.coins().Coin(60);
        h.world->FindObjectOfType<HammerController>(true)->Refresh();
        h.world->FindObjectOfType<TrashController>(true)->Refresh();
        h.world->FindObjectOfType<UndoController>(true)->Refresh();
        h.Step(30);
    }
    void Shoot(const std::string& name) { shots.Shoot(*h.world, name); }
    // Brightness of the pixel at a screen point (origin bottom left).
    int Light(eng::Vec2 s) const { return shots.Light(s); }
    eng::Vec2 Centre(const char* name) {
        // Laid out first, so that the rectangle belongs to the present state of the scene. The
        // name must exist in it, as the result of Find is dereferenced unchecked.
        h.world->ui().Layout();
        return h.world->ui().RectOf(*h.world->Find(name)).Center();
    }
    eng::Vec2 Screen(eng::Vec2 world) { return ScreenOf(*h.world, world); }

    Harness h{4};
    Offscreen shots{"powerups"};
};

TEST_F(PowerUpsRender, TheFourControlsStandAroundThePad) {
    ASSERT_NO_FATAL_FAILURE(Shoot("hud"));
    // Each control draws its round back over the background and its icon in the middle.
    for (const char* name : {"HammerButton", "ReplaceButton", "UndoButton", "SurpriseBoxButton"}) {
        eng::Vec2 c = Centre(name);
        EXPECT_GT(c.x, 0);
        // Screen y grows upwards, so a control below the board has a small y: here under 0.3 *
        // 1280 = 384.
        EXPECT_LT(c.y, kH * 0.3f) << name << " stands below the board";
    }
    EXPECT_GT(Light(Centre("HammerIcon")), 120) << "the hammer's icon is drawn";
}

TEST_F(PowerUpsRender, TheCanOpensOnTheReplaceButtonAboveItsDisc) {
    h.world->ui().Layout();
    eng::Rect body = h.world->ui().RectOf(*h.world->Find(names::kCanBody));
    // A solid part of the can, in its bottom band, and the disc beside it.
    const eng::Vec2 solid{body.x + body.w * 0.5f, body.y + body.h * 0.14f};
    const eng::Vec2 disc{body.x + body.w * 0.08f, body.y + body.h * 0.5f};
    ASSERT_NO_FATAL_FAILURE(Shoot("replace_before"));
    // The gap of more than 40 gives the last check its meaning. With a can at 200 and a disc at
    // 150, a can that vanished would move the reading by 50, beyond the 30 allowed there.
    const int canLight = Light(solid), discLight = Light(disc);
    ASSERT_GT(std::abs(canLight - discLight), 40) << "the can stands out from its disc";
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    ASSERT_TRUE(h.world->Find(std::string(names::kTrashAnim) + "(Clone)"));
    ASSERT_NO_FATAL_FAILURE(Shoot("replace_discarding"));
    EXPECT_LT(std::abs(Light(solid) - canLight), 30) << "the opening can is drawn where the button's can was";
}

TEST_F(PowerUpsRender, TheArmedHammerMarksEveryTile) {
    ASSERT_NO_FATAL_FAILURE(Shoot("before_armed"));
    // Column 0, row 15 holds the board's first tile, and the point lies 22 pixels above its
    // centre. The same point is read again once the hammer is armed.
    const int plain = Light(Screen({0, 15 * HexGridManager::yStepHalf}) + eng::Vec2{0, 22});
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    ASSERT_TRUE(h.world->FindObjectOfType<HammerController>(true)->IsArmed());
    // Step to a bright moment of the pulse.
    auto* x = h.world->FindObjectOfType<HammerController>(true)->Markers()[0]->GetComponent<HammerXController>();
    // A picture taken while the marker is nearly transparent could leave the pixel unchanged, so
    // the test waits for an alpha above 0.6 and fails if the wait runs out.
    ASSERT_TRUE(h.RunUntil([&] { return x->Alpha() > 0.6f; }, 200));
    ASSERT_NO_FATAL_FAILURE(Shoot("hammer_armed"));
    EXPECT_NE(Light(Screen({0, 15 * HexGridManager::yStepHalf}) + eng::Vec2{0, 22}), plain)
        << "the marker's ring crosses the tile";
}

TEST_F(PowerUpsRender, TheSurpriseBoxPopupAndItsPrizeCard) {
    auto& box = *h.world->FindObjectOfType<SurpriseBoxController>(true);
    h.score().Score(600);
    box.Refresh(600);
    h.Step(20);
    ASSERT_NO_FATAL_FAILURE(Shoot("box_full"));
    ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
    h.Step(2);
    ASSERT_NO_FATAL_FAILURE(Shoot("box_popup"));
    // The point is at the left edge, halfway up the 1280 pixels.
    EXPECT_LT(Light({20, 640}), 40) << "the popup dims what is behind it";
    ASSERT_TRUE(h.ClickButton("OpenButton"));
    h.Step(3);
    ASSERT_NO_FATAL_FAILURE(Shoot("box_prize"));
    ASSERT_TRUE(h.ClickButton("GetButton"));
    // Few steps, so that the picture catches the card on its way.
    h.Step(10);
    ASSERT_NO_FATAL_FAILURE(Shoot("box_card_flying"));
}

}  // namespace
}  // namespace ambrel::test
