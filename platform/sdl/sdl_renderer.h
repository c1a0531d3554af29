// eng::Renderer for a window (letterboxed 9:16 viewport) or an offscreen surface. It keeps
// the text and icon images and walks the draw list; where the frames go is one presenter,
// chosen once (presenter.h): our own rasteriser into the window's surface (no GPU context
// at all, the default) or into memory shared with the X server, an SDL_Renderer, or an
// offscreen surface. Internal to platform/sdl and its tests.
#pragma once

#include <SDL.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/platform.h"
#include "platform/raster/band_raster.h"
#include "platform/sdl/image_maker.h"
#include "platform/sdl/lru_cache.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/raster/soft_raster.h"
#include "platform/sdl/viewport.h"
#include "platform/sdl/x11_frame.h"

namespace plat::sdl {

using raster::BandRaster;
using raster::Blit;
using raster::Fill;
using raster::FillTriangle;
using raster::PixelTarget;
using raster::Premultiply;
using raster::Rgba8;

// The pixel size an SVG's root element states (width="64" height="64", "px" allowed);
// false when it states none in plain pixels.
bool SvgStatedSize(const std::string& svg, int* w, int* h);

class SdlRenderer : public eng::Renderer {
public:
    // Draws into renderer; target is the offscreen surface when headless (else nullptr).
    // Owns neither. opening: sets of the files already being opened for the drawing thread
    // and the image helpers; what it lacks is opened from here.
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, FontFiles fonts, std::string assetsDir,
                OpeningFonts opening = {});
    // Draws into the window's own surface with the band rasteriser and presents with
    // SDL_UpdateWindowSurface, or into memory shared with a local X server (x11_frame.h),
    // the first of it from earlyFrame when that has some. Owns not the window.
    SdlRenderer(SDL_Window* window, FontFiles fonts, std::string assetsDir, OpeningFonts opening = {},
                X11Frame::EarlySource earlyFrame = {});
    // The same, made before its window (on any thread), so that Prepare can start on the
    // first frame while the window opens: its viewport is fitted to plannedW x plannedH
    // until AttachWindow gives it the window.
    SdlRenderer(FontFiles fonts, std::string assetsDir, OpeningFonts opening, int plannedW, int plannedH);
    void AttachWindow(SDL_Window* window, X11Frame::EarlySource earlyFrame = {});
    ~SdlRenderer() override;

    int Width() const override { return Viewport().w; }
    int Height() const override { return Viewport().h; }
    void Render(const eng::DrawList& list) override;
    void Prepare(const eng::DrawList& list) override;
    // In a window: what the list shows at rest and no cache holds is queued behind the
    // frames (sdl_foresight.cpp).
    bool Foresee(const eng::DrawList& list) override;
    bool ForeseesImages() const override { return StandInsAllowed() && maker_ && fonts_; }
    // Whether images are being made behind the frames (or wait to be).
    bool MakingBehind() const { return behindMaking_.valid() || !behindQueue_.empty(); }
    bool WantsRedraw() const override { return settling_; }
    // The screen lost the window's pixels (exposed, shown again): the next frame is
    // presented whole, though only what changed is drawn.
    void ScreenLost() {
        if (presenter_) presenter_->ScreenLost();
    }
    RenderSplit LastRenderSplit() const override { return split_; }
    // Whether a frame was presented since the last call.
    bool TakePresented() { return std::exchange(presentedSinceAsked_, false); }
    bool SaveScreenshot(const std::string& path, std::string* error) override;

    // The viewport of the last presented frame as 0xAARRGGBB pixels, row by row.
    bool ReadViewport(std::vector<uint32_t>* pixels, int* w, int* h, std::string* error);
    ViewportRect Viewport() const;
    bool Software() const { return !presenter_ || presenter_->Software(); }
    // Frames go to the window surface (not through an SDL_Renderer).
    bool WindowSurface() const { return window_ != nullptr; }
    // ...and that surface is memory shared with the X server by us, not SDL's (x11_frame.h).
    bool SharedWithX() const;
    // The window drawn to, either way; nullptr offscreen.
    SDL_Window* Window() const { return presenter_ ? presenter_->Window() : nullptr; }
    // The drawable's size in pixels, which the viewport is fitted into.
    void DrawableSize(int* w, int* h) const;
    size_t CachedTexts() const { return texts_.Size(); }
    size_t CachedTextPixels() const { return texts_.Pixels(); }
    size_t CachedIconPixels() const { return icons_.Pixels(); }
    // Threads that draw an offscreen frame (<= 0: one per core); the picture is the same
    // for any count.
    void SetRasterThreads(int threads) { raster_.SetThreads(threads); }
    int RasterThreads() const { return raster_.Threads(); }
    // Threads besides the drawing one that make new text and icon images (< 0: one fewer
    // than the cores; at most ImageMaker::kMaxHelpers); the picture is the same for any count.
    void SetImageHelpers(int helpers) { maker_ = std::make_unique<ImageMaker>(fontFiles_, helpers); }
    // Milliseconds of new icon sizes a window frame rasterises before the rest stand in
    // at their last size for a frame or so.
    void SetIconBudgetMs(double ms) { iconBudgetMs_ = ms; }
    static double DefaultIconBudgetMs();

private:
    using Tex = CachedImage;
    struct Svg {
        std::string bytes;
        int w = 0, h = 0;  // natural size
    };

    // changedOnly: into a window surface that still holds the last frame, only what
    // changed is drawn (and later presented).
    void Draw(const eng::DrawList& list, bool changedOnly = false);
    void DrawTriangles(const eng::DrawList& list, const eng::DrawCmd& cmd);
    // Before a frame is drawn: every text line and icon it shows that no cache holds yet
    // is made at once, on the image maker's threads; drawing then finds them all cached.
    void MakeNewImages(const eng::DrawList& list);
    // The jobs for what the list shows that no cache holds, added to *jobs.
    void CollectNewImages(const eng::DrawList& list, std::vector<ImageJob>* jobs);
    // Made jobs into the caches.
    void KeepImages(std::vector<ImageJob>& jobs);
    void ShareOut(double wallMs, double textMs, double iconMs);
    // Behind the frames, on a thread with fonts of its own: the exact sizes of text and icons
    // that a size made before stands in for meanwhile, and faint ones over the frame's
    // budget. A Draw keeps what is done and starts what waits; none waits for it.
    void QueueBehind(ImageJob job);
    void TakeMadeBehind();
    // A size of the same line (weight, colour) or icon made before, near enough to px to
    // stand in for it scaled while its own is made; nullptr when none is.
    const Tex* TextStandIn(const std::string& family, float px, int* standPx) const;
    const Tex* IconStandIn(const std::string& name, int qw) const;
    // An icon image was kept: its size can stand in for the sizes near it.
    void NoteIconMade(const std::string& key);
    static std::string IconKey(const std::string& name, int w, int h);
    static SDL_Color ColorOf(const eng::Color& c);  // as drawing rounds it
    void NoteTextShown(const std::string& family, const std::string& key, int px);
    bool StandInsAllowed() const { return window_ && !exactPicture_; }
    // The viewport the list is drawn into, with the list's scale and offset set for it.
    ViewportRect FitList(const eng::DrawList& list);
    double IconGuessMs(int w, int h) const;
    double TextGuessMs(const ImageJob& job) const;
    void LearnTextCost(int w, int h, double ms);
    void LearnIconCost(int w, int h, double ms);
    // A text command's size on screen: px, the quantised size q and the exact one.
    bool TextSizes(const eng::DrawCmd& cmd, float* px, int* q, int* exact) const;
    // An icon command's size on screen (w x h) and the size it is rasterised at (qw x qh);
    // false when nothing is drawn.
    bool IconSizes(const eng::DrawCmd& cmd, const Svg& svg, float* w, float* h, int* qw, int* qh) const;
    // An icon command's image job (kind, key, its file, its size in whole pixels); false when
    // the icon has no file or no size.
    bool IconJob(const eng::DrawCmd& cmd, ImageJob* job);
    // A text command's lines, each given to each as an image job with its line and face
    // set, with the command's sizes (as TextSizes); none when the command draws nothing.
    void TextJobs(const eng::DrawCmd& cmd,
                  const std::function<void(ImageJob job, float px, int q, int exact)>& each) const;
    void DrawText(const eng::DrawCmd& cmd);
    void DrawIcon(const eng::DrawCmd& cmd);
    // Text images are made white and take their colour when drawn: the key has none.
    static std::string TextKey(const std::string& line, int px, int face);
    const Tex* TextLine(const std::string& key, const std::string& line, TTF_Font* font, bool passing = false);
    const Svg* LoadSvg(const std::string& name);
    Tex MakeTex(SDL_Surface* s);
    // A white text line's image (taken) as drawing keeps it: coverage for our rasteriser.
    Tex MakeTextTex(SDL_Surface* s);
    void DrawTex(const Tex& t, const SDL_FRect& dst, SDL_Color mod);
    void WarnOnce(const std::string& key, const std::string& message);
    void Release(Tex& t);

    SDL_Renderer* renderer_ = nullptr;  // the one textures are made for, when images are textures
    SDL_Window* window_ = nullptr;      // drawn by our rasteriser, into its surface
    int plannedW_ = 0, plannedH_ = 0;   // a window renderer's size before its window
    bool direct_ = false;               // images are ARGB surfaces for our own rasteriser, not textures
    FontFiles fontFiles_;
    // Opened (and their hinter warmed) on a thread of their own while the display starts
    // and the first frame is built; the first Draw takes them.
    std::unique_ptr<FontSet> fonts_;
    std::future<std::unique_ptr<FontSet>> fontsOpening_;
    std::unique_ptr<ImageMaker> maker_;
    std::vector<ImageJob> jobs_;
    // What Prepare started: made off the drawing thread, taken by the next Draw.
    std::vector<ImageJob> prepared_;
    std::future<void> preparing_;
    std::vector<ImageJob> behindQueue_, behind_;
    std::unordered_set<std::string> behindKeys_;  // queued or being made
    std::unique_ptr<FontSet> behindFonts_;        // opened on the thread, on its first batch
    std::future<void> behindMaking_;
    // The key and size each line of text (line, weight, colour) was drawn at last.
    struct TextShown {
        std::string key;
        int px = 0;
    };
    std::unordered_map<std::string, TextShown> textShown_;
    // Icon keys asked for this frame and the one before: an icon that keeps its size is made
    // behind the frames while another size stands in, one whose size animates is not.
    std::unordered_set<std::string> iconNow_, iconBefore_;
    std::string assetsDir_;
    LruCache<Tex> texts_;
    LruCache<Tex> icons_;
    size_t budgetScreen_ = 0;                                     // viewport pixels the caches' budgets were sized for
    std::unordered_map<std::string, std::unique_ptr<Svg>> svgs_;  // nullptr = missing
    std::unordered_map<std::string, std::string> iconShown_;      // icon name -> cache key drawn last
    // Icon name -> the keys of its sizes made (some maybe dropped since): one icon is drawn
    // at many sizes (the coin on the counter, in the shop, on the daily bonus), and the
    // nearest held stands in for a new one.
    std::unordered_map<std::string, std::vector<std::string>> iconSizes_;
    double iconBudgetMs_ = DefaultIconBudgetMs();
    double iconMsPerMpx_;        // learnt: milliseconds an icon takes per million pixels
    double textMsPerMpx_;        // and a text line
    bool exactPicture_ = false;  // a picture read back is drawn exactly, whatever the budget
    OnceWarnings warnings_;
    // Text keys at their exact size, asked for this frame and the one before: text that
    // keeps its size gets its own texture, text whose size animates uses the quantised one.
    std::unordered_set<std::string> exactNow_, exactBefore_;

    // Per frame: list space to target pixels.
    float scaleX_ = 1, scaleY_ = 1, offsetX_ = 0, offsetY_ = 0;
    std::vector<float> xy_;
    std::vector<SDL_Color> colors_;
    // Our rasteriser, lent to the presenters that draw with it. Its frames are recorded,
    // then drawn at the end of Draw: images dropped from a cache meanwhile are freed only
    // after that.
    BandRaster raster_;
    bool recording_ = false;
    std::vector<SDL_Surface*> retired_;
    std::vector<std::shared_ptr<uint8_t[]>> retiredCoverage_;
    // Where frames go: chosen once, when the target is known (a window: once it is attached).
    std::unique_ptr<Presenter> presenter_;

    // A window's back buffer is gone after present (and its surface after a resize), so a
    // screenshot draws the last list again; an offscreen surface keeps its pixels.
    eng::DrawList last_;
    bool presented_ = false;
    uint64_t nextTexId_ = 0;
    bool presentedSinceAsked_ = false;
    // The last frame drew text at a stand-in size that the next one would draw exactly.
    bool settling_ = false;
    RenderSplit split_;
};

}  // namespace plat::sdl
