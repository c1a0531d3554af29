// The real SDL backend drawing a scene offscreen, its frame read back as pixels from the
// PNG it writes (so the picture checked is the one a screenshot gives). With AMBREL_SHOTS
// set to a folder the pictures are kept there; with AMBREL_KEEP_SHOTS set they stay in the
// test's temporary folder. Either way each kept picture's path is printed.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render.h"
#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"

namespace ambrel::test {

struct Rgb {
    int r, g, b;
};

inline Rgb ToRgb(eng::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}

inline bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline void ExpectNear(Rgb got, Rgb want, int tol, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

// Where a world point lands on the screen, in pixels (origin bottom left).
inline eng::Vec2 ScreenOf(eng::World& world, eng::Vec2 p) {
    eng::Vec3 s = world.camera().WorldToScreenPoint({p.x, p.y, 0});
    return {s.x, s.y};
}

class Offscreen {
public:
    // `prefix` starts the name of every picture, so that suites do not overwrite each other.
    explicit Offscreen(std::string prefix) : prefix_(std::move(prefix)) {}
    ~Offscreen() { Close(); }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // A backend drawing at w x h; a fatal failure when there is none.
    void Open(int w, int h) {
        Close();
        plat::sdl::Options o;
        o.width = w;
        o.height = h;
        o.headless = true;
        o.audio = false;
        o.assetsDir = AMBREL_ASSETS;
        std::string err;
        platform_ = plat::sdl::Platform::Create(o, &err);
        ASSERT_TRUE(platform_) << err;
        w_ = w;
        h_ = h;
    }
    void Close() {
        if (image_) SDL_FreeSurface(image_);
        image_ = nullptr;
        platform_.reset();
    }

    void Draw(eng::World& world) {
        eng::DrawList list;
        eng::BuildDrawList(world, list);
        platform_->Renderer().Render(list);
    }
    bool Save(const std::string& path, std::string* err) { return platform_->Renderer().SaveScreenshot(path, err); }
    eng::Renderer& Renderer() { return platform_->Renderer(); }

    // Draws the world and reads the frame back; the pixel readers below see it.
    void Shoot(eng::World& world, const std::string& name) {
        if (image_) SDL_FreeSurface(image_);
        image_ = nullptr;
        Draw(world);
        const char* dir = std::getenv("AMBREL_SHOTS");
        const bool inDir = dir && *dir, keep = inDir || std::getenv("AMBREL_KEEP_SHOTS");
        // Tests run in parallel processes: a file each, unless a folder was asked for.
        std::string path =
            inDir ? std::string(dir) + "/" + prefix_ + "_" + name + ".png"
                  : ::testing::TempDir() + "ambrel_" + prefix_ + "_" + name + "_" + std::to_string(getpid()) + ".png";
        std::string err;
        ASSERT_TRUE(Save(path, &err)) << err;
        if (keep) std::printf("picture: %s\n", path.c_str());
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (!keep) std::remove(path.c_str());
        ASSERT_TRUE(raw) << IMG_GetError();
        image_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_TRUE(image_) << SDL_GetError();
        ASSERT_EQ(image_->w, w_);
        ASSERT_EQ(image_->h, h_);
    }

    // The pixel at a screen point (origin bottom left) of the last picture.
    Rgb At(eng::Vec2 s) const {
        int x = static_cast<int>(s.x), y = h_ - 1 - static_cast<int>(s.y);
        if (!image_ || x < 0 || y < 0 || x >= w_ || y >= h_) {
            ADD_FAILURE() << "no pixel at " << s.x << "," << s.y << (image_ ? "" : " (no picture)");
            return {-1, -1, -1};
        }
        const Uint8* p = static_cast<const Uint8*>(image_->pixels) + y * image_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    int Light(eng::Vec2 s) const {
        Rgb c = At(s);
        return (c.r + c.g + c.b) / 3;
    }

private:
    std::string prefix_;
    std::unique_ptr<plat::sdl::Platform> platform_;
    SDL_Surface* image_ = nullptr;
    int w_ = 0, h_ = 0;
};

}  // namespace ambrel::test
