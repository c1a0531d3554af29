// The scene as a player sees it: drawn offscreen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render.h"
#include "platform/sdl/sdl_platform.h"
#include "scene/art.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb ToRgb(eng::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}

class SceneRender : public ::testing::Test {
protected:
    static constexpr int kW = 540, kH = 960;
    void SetUp() override {
        plat::sdl::Options o;
        o.width = kW;
        o.height = kH;
        o.headless = true;
        o.audio = false;
        o.assetsDir = AMBREL_ASSETS;
        std::string err;
        platform = plat::sdl::Platform::Create(o, &err);
        ASSERT_TRUE(platform) << err;
        h.world->SetScreenSize(kW, kH);
    }
    void TearDown() override {
        if (image) SDL_FreeSurface(image);
        if (!path.empty()) std::remove(path.c_str());
    }
    void Shoot() {
        eng::DrawList list;
        eng::BuildDrawList(*h.world, list);
        platform->Renderer().Render(list);
        // Tests run in parallel processes: one file each.
        path = ::testing::TempDir() + "ambrel_scene_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(getpid()) + ".png";
        std::string err;
        ASSERT_TRUE(platform->Renderer().SaveScreenshot(path, &err)) << err;
        SDL_Surface* raw = IMG_Load(path.c_str());
        ASSERT_TRUE(raw) << IMG_GetError();
        image = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_EQ(image->w, kW);
        ASSERT_EQ(image->h, kH);
    }
    // The pixel at a world point.
    Rgb At(eng::Vec2 world) {
        eng::Vec3 s = h.world->camera().WorldToScreenPoint({world.x, world.y, 0});
        int x = static_cast<int>(s.x), y = kH - 1 - static_cast<int>(s.y);
        const Uint8* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    static eng::Vec2 Cell(int x, int y) { return {x * HexGridManager::xStep, y * HexGridManager::yStepHalf}; }

    Harness h{2};
    std::unique_ptr<plat::sdl::Platform> platform;
    SDL_Surface* image = nullptr;
    std::string path;
};

void ExpectNear(Rgb got, Rgb want, int tol, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

TEST_F(SceneRender, CellsShowTheCellColourAndTilesTheirNumbersColour) {
    h.SetBoard(Harness::Board({"2......", ".5.....", "..3.8.."}));  // (0,15)=2, (1,14)=5, (2,13)=3, (4,13)=8
    h.Step(30);                                           // faces have grown in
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
