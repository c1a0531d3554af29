/*
 * Turns one frame's draw list into SDL_Renderer calls. BeginList clears the target, sets the
 * viewport and keeps the vertex arrays that later Triangles calls index, so it has to run first.
 * Triangles and Image then draw in call order, and Finish lifts the viewport again. A software
 * renderer gets its triangles split by opacity.
 */
#include "platform/sdl/texture_presenter.h"

namespace plat::sdl {

// If the renderer cannot be queried, software_ stays false and every triangle is blended.
TexturePresenter::TexturePresenter(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), target_(target) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void TexturePresenter::DrawableSize(int* w, int* h) const {
    if (target_) {
        *w = target_->w;
        *h = target_->h;
    } else if (SDL_GetRendererOutputSize(renderer_, w, h) != 0) {
        *w = *h = 0;
    }
}

ViewportRect TexturePresenter::Viewport() const {
    if (target_) return {0, 0, target_->w, target_->h};
    return Presenter::Viewport();
}

void TexturePresenter::BeginList(ViewportRect vp, SDL_Color clear, const Vertices& vertices) {
    // The clear fills the letterbox too; drawing is then confined to the viewport, which
    // offsets what is drawn by itself.
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect view{vp.x, vp.y, vp.w, vp.h};
    SDL_RenderSetViewport(renderer_, &view);
    // Draw and Triangles read through this until the list ends, so the arrays behind it must live
    // that long.
    vertices_ = vertices;
}

void TexturePresenter::Draw(const uint32_t* idx, uint32_t count, SDL_BlendMode mode) {
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_RenderGeometryRaw(renderer_, nullptr, vertices_.xy, 2 * sizeof(float), vertices_.colors, sizeof(SDL_Color),
                          nullptr, 0, vertices_.count, idx, static_cast<int>(count), 4);
}

void TexturePresenter::Triangles(const uint32_t* idx, uint32_t count) {
    if (!software_) {
        Draw(idx, count, SDL_BLENDMODE_BLEND);
        return;
    }
    // The software rasteriser blends through a temporary surface per triangle; opaque
    // runs skip that, which is most of a board's area.
    const SDL_Color* colors = vertices_.colors;
    uint32_t runStart = 0;
    bool runOpaque = false;
    // Runs keep the list's order, so overlaps come out the same. With triangles opaque, opaque,
    // translucent, opaque (count 12), indices 0-5 go unblended, 6-8 blended and 9-11 unblended,
    // the last by the call after the loop.
    for (uint32_t t = 0; t < count; t += 3) {
        bool opaque = colors[idx[t]].a == 255 && colors[idx[t + 1]].a == 255 && colors[idx[t + 2]].a == 255;
        if (t == 0) {
            runOpaque = opaque;
        } else if (opaque != runOpaque) {
            Draw(idx + runStart, t - runStart, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            runStart = t;
            runOpaque = opaque;
        }
    }
    Draw(idx + runStart, count - runStart, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void TexturePresenter::Image(const CachedImage& t, const SDL_FRect& dst, SDL_Color mod) {
    if (!t.tex) return;
    // Mods stay on the texture between draws, so both are set each time.
    SDL_SetTextureColorMod(t.tex, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t.tex, mod.a);
    SDL_RenderCopyF(renderer_, t.tex, nullptr, &dst);
}

void TexturePresenter::Finish(bool) { SDL_RenderSetViewport(renderer_, nullptr); }

bool TexturePresenter::ReadBack(ViewportRect vp, uint32_t* out, std::string* error) {
    SDL_Rect rect{vp.x, vp.y, vp.w, vp.h};
    // The pitch is in bytes: a 1080 pixel wide viewport gives 4320, and out must hold vp.w * vp.h
    // words.
    if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_ARGB8888, out, vp.w * 4) == 0) return true;
    if (error) *error = std::string("cannot read the frame back: ") + SDL_GetError();
    return false;
}

}  // namespace plat::sdl
