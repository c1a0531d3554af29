// Where SdlRenderer's frames go: one presenter per target (an SDL_Renderer, an offscreen
// surface, SDL's window surface, memory shared with the X server). The renderer keeps the
// text and icon images and walks the draw list; a presenter draws what it is handed into
// its target, presents it and reads it back. Internal to platform/sdl and its tests.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/sdl/viewport.h"

namespace plat::sdl {

// A text line or icon made for drawing: a texture of the presenter's SDL_Renderer, or
// for our own rasteriser premultiplied ARGB8888 pixels (icons) or coverage, a byte a
// pixel, w per row (text, whose colour comes with each draw, so one image serves all).
struct CachedImage {
    SDL_Texture* tex = nullptr;
    SDL_Surface* surf = nullptr;
    std::shared_ptr<uint8_t[]> coverage;
    int w = 0, h = 0;
    uint64_t id = 0;  // names the pixels, for drawing only what changed
    bool Ok() const { return tex || surf || coverage; }
};

// Each warning once a run: a frame that cannot be drawn would say so 60 times a second.
class OnceWarnings {
public:
    void Warn(const std::string& key, const std::string& message);

private:
    std::unordered_set<std::string> warned_;
};

class Presenter {
public:
    // A list's vertices in target pixels.
    struct Vertices {
        const float* xy = nullptr;  // x, y pairs
        const SDL_Color* colors = nullptr;
        int count = 0;
    };

    virtual ~Presenter() = default;

    // The drawable's size in pixels, which the viewport is fitted into.
    virtual void DrawableSize(int* w, int* h) const = 0;
    // Where the game is drawn: the drawable's portrait fit (an offscreen target: all of it).
    virtual ViewportRect Viewport() const;
    // The viewport of the frame begun: a window's surface keeps the size it had then,
    // which may lag the window's after a resize.
    virtual ViewportRect FrameViewport() const { return Viewport(); }
    // Whether the target holds a presented frame's pixels until the next one; a window's
    // back buffer does not, so a read-back draws the last list again.
    virtual bool KeepsFrame() const = 0;
    // Whether images are drawn as ARGB pixels by our rasteriser (else as textures).
    virtual bool Raster() const { return true; }
    // Whether drawing goes through software (any but a GPU renderer's).
    virtual bool Software() const { return true; }
    // The window drawn to; nullptr offscreen.
    virtual SDL_Window* Window() const { return nullptr; }
    // The screen lost the window's pixels: the next frame is presented whole.
    virtual void ScreenLost() {}

    // Gets the pixels this frame is drawn into (a window's surface is asked for anew each
    // frame); false when there are none.
    virtual bool BeginFrame() { return true; }
    // Starts drawing a list into vp, the letterbox cleared too; the vertices stay valid
    // until Finish.
    virtual void BeginList(ViewportRect vp, SDL_Color clear, const Vertices& vertices) = 0;
    // Triangles idx[0, count) over the list's vertices, every index in range.
    virtual void Triangles(const uint32_t* idx, uint32_t count) = 0;
    virtual void Image(const CachedImage& image, const SDL_FRect& dst, SDL_Color mod) = 0;
    // changedOnly: the target still holds the last frame and only what changed is drawn
    // (and then presented).
    virtual void Finish(bool changedOnly) = 0;
    virtual void Present() = 0;
    // vp of the frame drawn (FrameViewport's) as 0xAARRGGBB pixels, row by row, into out,
    // which holds vp.w * vp.h.
    virtual bool ReadBack(ViewportRect vp, uint32_t* out, std::string* error) = 0;
};

}  // namespace plat::sdl
