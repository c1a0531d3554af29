// Frames drawn through an SDL_Renderer: a window's GPU renderer (or SDL's software one
// where there is none), or SDL's software renderer of an offscreen surface in a format our
// rasteriser does not write. Images are its textures.
#pragma once

#include "platform/sdl/presenter.h"

namespace plat::sdl {

class TexturePresenter : public Presenter {
public:
    // target: the offscreen surface renderer draws into, else nullptr. Owns neither.
    TexturePresenter(SDL_Renderer* renderer, SDL_Surface* target);

    void DrawableSize(int* w, int* h) const override;
    ViewportRect Viewport() const override;
    bool KeepsFrame() const override { return target_ != nullptr; }
    bool Raster() const override { return false; }
    bool Software() const override { return software_; }
    SDL_Window* Window() const override { return SDL_RenderGetWindow(renderer_); }

    void BeginList(ViewportRect vp, SDL_Color clear, const Vertices& vertices) override;
    void Triangles(const uint32_t* idx, uint32_t count) override;
    void Image(const CachedImage& image, const SDL_FRect& dst, SDL_Color mod) override;
    void Finish(bool changedOnly) override;
    void Present() override { SDL_RenderPresent(renderer_); }
    bool ReadBack(ViewportRect vp, uint32_t* out, std::string* error) override;

private:
    void Draw(const uint32_t* idx, uint32_t count, SDL_BlendMode mode);

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    bool software_ = false;
    Vertices vertices_;
};

}  // namespace plat::sdl
