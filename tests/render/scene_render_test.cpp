// The scene as a player sees it: drawn offscreen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "scene/art.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

class SceneRender : public ::testing::Test {
protected:
    static constexpr int kW = 540, kH = 960;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(shots.Open(kW, kH));
        h.world->SetScreenSize(kW, kH);
    }
    void Shoot() { shots.Shoot(*h.world, ::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // The pixel at a world point.
    Rgb At(eng::Vec2 world) { return shots.At(ScreenOf(*h.world, world)); }
    static eng::Vec2 Cell(int x, int y) { return {x * HexGridManager::xStep, y * HexGridManager::yStepHalf}; }

    Harness h{2};
    Offscreen shots{"scene"};
};

TEST_F(SceneRender, CellsShowTheCellColourAndTilesTheirNumbersColour) {
    h.SetBoard(Harness::Board({"2......", ".5.....", "..3.8.."}));  // (0,15)=2, (1,14)=5, (2,13)=3, (4,13)=8
    h.Step(30);                                                     // faces have grown in
    ASSERT_NO_FATAL_FAILURE(Shoot());
    const Palette& skin = PaletteOf(0);
    // Every one of the 56 cells that holds no tile shows the cell colour at its centre.
    for (int x = 0; x < 7; ++x)
        for (int y = (x % 2 == 0) ? 1 : 0; y < 16; y += 2) {
            if (h.number(x, y)) continue;
            ExpectNear(At(Cell(x, y)), ToRgb(skin.cell), 3, "cell " + std::to_string(x) + "," + std::to_string(y));
        }
    // Beside the number, a tile shows its number's colour (the face's soft highlight).
    auto face = [&](int n) {
        eng::Color c = skin.tile[static_cast<size_t>(n - 1)];
        return ToRgb({c.r + (1 - c.r) * 0.12f, c.g + (1 - c.g) * 0.12f, c.b + (1 - c.b) * 0.12f, 1});
    };
    for (auto [x, y, n] : {std::array<int, 3>{0, 15, 2}, {1, 14, 5}, {2, 13, 3}, {4, 13, 8}}) {
        eng::Vec2 beside = Cell(x, y) + eng::Vec2{-0.27f, 0};
        ExpectNear(At(beside), face(n), 4, "tile " + std::to_string(n));
    }
    // Outside the board: the background.
    ExpectNear(At({-0.8f, 2.0f}), ToRgb(skin.background), 3, "background");
}

TEST_F(SceneRender, TheOtherSkinRepaintsTheBoard) {
    h.settings.SetInt("SelectedSkinIndex", 1);
    h.world->ReloadScene();
    h.Step(2);
    h.game().Play();  // the reload shows the home screen; the board is under it
    h.Step();
    ASSERT_NO_FATAL_FAILURE(Shoot());
    ExpectNear(At(Cell(3, 8)), ToRgb(PaletteOf(1).cell), 3, "cell in the second skin");
    ExpectNear(At({-0.8f, 2.0f}), ToRgb(PaletteOf(1).background), 3, "background in the second skin");
}

}  // namespace
}  // namespace ambrel::test
