#include "platform/sdl/sdl_renderer.h"

#include "platform/sdl/sdl_libs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>
#include <cmath>
#include <cstdio>

#include "engine/startup_trace.h"
#include "platform/raster/icon_name.h"
#include "platform/raster/svg_raster.h"
#include "platform/sdl/offscreen_presenter.h"
#include "platform/sdl/texture_presenter.h"
#include "platform/sdl/x11_presenter.h"

namespace plat::sdl {
namespace {

// Rasterised text and icons are budgeted in screens: 0.4 of a screen of text pixels holds
// every label the screens and popups rest with (in every colour: a line's image is its
// coverage, coloured as drawn), and the sizes animations pass through are the first to
// go; memory follows the screen (0.8 MB of text coverage at 1080x1920) instead of the
// length of the session.
constexpr size_t kMaxTexts = 256;
constexpr size_t kMaxIcons = 128;
constexpr double kTextScreens = 0.4;
// Every icon a session shows, at every size it rests at, fits in 0.4 of a screen (0.76
// million pixels at 1080x1920, all popups opened, the sizes animations pass through
// included): none is rasterised twice.
constexpr double kIconScreens = 0.4;
constexpr size_t kMinBudgetPixels = 256u << 10;  // tiny windows still hold a screen's labels
// New icon sizes rasterised in one frame, in milliseconds, before the others wait a frame
// behind the last size drawn (a growing popup asks for a new size of each icon on it every
// frame; at 1080x1920 those cost a frame).
constexpr double kIconMsPerFrame = 3.0;
// Guessing an icon's cost before making it: a fixed part (parsing the SVG) and a part per
// pixel, learnt from the icons made so far (the start value is this machine's order).
constexpr double kIconFixedMs = 0.2;
constexpr double kIconStartMsPerMpx = 25.0;
// Text the same way, its size guessed from the line's length (a glyph is about 0.55 by 1.2
// of the font's size).
constexpr double kTextFixedMs = 0.02;
constexpr double kTextStartMsPerMpx = 20.0;
// New images that do not fit the frame's budget and have nothing to stand in for them are
// made behind the frames: drawn a frame or two later, unseen when faint (a popup fading
// in). Opaque ones wait only once the frame has made one, so a new screen shows at once.
constexpr Uint8 kFaintAlpha = 128;
// How far another size of a text line or icon may be scaled to stand in for one not made
// yet: a popup's opening grows it from 86 %.
constexpr double kStandInMin = 0.7, kStandInMax = 1.45;
bool NearSize(double want, double have) { return have > 0 && want >= have * kStandInMin && want <= have * kStandInMax; }
}  // namespace

double SdlRenderer::DefaultIconBudgetMs() { return kIconMsPerFrame; }

std::string SdlRenderer::IconKey(const std::string& name, int w, int h) {
    return name + '\x1f' + std::to_string(w) + 'x' + std::to_string(h);
}

namespace {

Uint8 Channel(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<Uint8>(v * 255.0f + 0.5f);  // v * 255 rounded; no libm call per vertex
}

SDL_Color ToSdl(const eng::Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void DestroyTex(auto& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    if (t.surf) SDL_FreeSurface(t.surf);
    t.tex = nullptr;
    t.surf = nullptr;
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

SDL_Color SdlRenderer::ColorOf(const eng::Color& c) { return ToSdl(c); }

bool SvgStatedSize(const std::string& svg, int* w, int* h) {
    size_t open = svg.find("<svg");
    if (open == std::string::npos) return false;
    size_t close = svg.find('>', open);
    if (close == std::string::npos) return false;
    const std::string tag = svg.substr(open, close - open);
    // A plain number of pixels ("64" or "64px"), whole and sane; anything else (percent,
    // other units, no attribute) is left to the SVG library.
    auto read = [&](const char* attr, int* out) {
        const std::string key = std::string(" ") + attr + "=\"";
        size_t at = tag.find(key);
        if (at == std::string::npos) return false;
        size_t from = at + key.size(), end = tag.find('"', from);
        if (end == std::string::npos) return false;
        std::string value = tag.substr(from, end - from);
        if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0) value.resize(value.size() - 2);
        if (value.empty() || value.size() > 5) return false;
        int v = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v <= 0) return false;
        *out = v;
        return true;
    };
    int sw = 0, sh = 0;
    if (!read("width", &sw) || !read("height", &sh)) return false;
    *w = sw;
    *h = sh;
    return true;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, FontFiles fonts, std::string assetsDir,
                         OpeningFonts opening)
    : renderer_(renderer),
      fontFiles_(std::move(fonts)),
      fontsOpening_(opening.drawing.valid() ? std::move(opening.drawing) : OpenFontSet(fontFiles_)),
      // A window's helpers start once its first frame is out: starting them and opening
      // their fonts beside the display's start slowed that start by more than they saved.
      maker_(std::make_unique<ImageMaker>(fontFiles_, -1, std::move(opening.helpers),
                                          target ? ImageMaker::Start::Now : ImageMaker::Start::Later)),
      assetsDir_(std::move(assetsDir)),
      texts_(kMaxTexts, kMinBudgetPixels, [this](Tex& t) { Release(t); }),
      icons_(kMaxIcons, kMinBudgetPixels, [this](Tex& t) { Release(t); }),
      iconMsPerMpx_(kIconStartMsPerMpx),
      textMsPerMpx_(kTextStartMsPerMpx) {
    // Our rasteriser writes an offscreen surface of its own format straight; anything else
    // goes through the SDL_Renderer. A window's presenter comes with the window.
    if (OffscreenPresenter::Suits(target))
        presenter_ = std::make_unique<OffscreenPresenter>(target, raster_);
    else if (renderer)
        presenter_ = std::make_unique<TexturePresenter>(renderer, target);
    direct_ = presenter_ && presenter_->Raster();
}

SdlRenderer::SdlRenderer(SDL_Window* window, FontFiles fonts, std::string assetsDir, OpeningFonts opening,
                         X11Frame::EarlySource earlyFrame)
    : SdlRenderer(std::move(fonts), std::move(assetsDir), std::move(opening), 0, 0) {
    AttachWindow(window, std::move(earlyFrame));
}

SdlRenderer::SdlRenderer(FontFiles fonts, std::string assetsDir, OpeningFonts opening, int plannedW, int plannedH)
    : SdlRenderer(nullptr, nullptr, std::move(fonts), std::move(assetsDir), std::move(opening)) {
    direct_ = true;
    plannedW_ = plannedW;
    plannedH_ = plannedH;
}

void SdlRenderer::AttachWindow(SDL_Window* window, X11Frame::EarlySource earlyFrame) {
    window_ = window;
    if (auto shared = X11Frame::Make(window, std::move(earlyFrame)))
        presenter_ = std::make_unique<X11Presenter>(window, std::move(shared), raster_, warnings_);
    else
        presenter_ = std::make_unique<WindowSurfacePresenter>(window, raster_, warnings_);
    // The surface now, so its pages are ready by the first frame.
    presenter_->BeginFrame();
}

bool SdlRenderer::SharedWithX() const {
    auto* x11 = dynamic_cast<const X11Presenter*>(presenter_.get());
    return x11 && x11->Shared();
}

void SdlRenderer::Release(Tex& t) {
    if (recording_ && t.surf) {
        retired_.push_back(t.surf);
        t.surf = nullptr;
    }
    if (recording_ && t.coverage) retiredCoverage_.push_back(std::move(t.coverage));
    t.coverage.reset();
    DestroyTex(t);
}

SdlRenderer::Tex SdlRenderer::MakeTex(SDL_Surface* s) {
    Tex t;
    if (!s) return t;
    t.w = s->w;
    t.h = s->h;
    t.id = ++nextTexId_;
    if (direct_) {
        t.surf = s->format->format == SDL_PIXELFORMAT_ARGB8888
                     ? s
                     : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (t.surf) Premultiply(static_cast<uint32_t*>(t.surf->pixels), t.w, t.h, t.surf->pitch / 4);
        if (t.surf == s) return t;  // kept, not freed
    } else {
        t.tex = SDL_CreateTextureFromSurface(renderer_, s);
        if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(s);
    return t;
}

SdlRenderer::Tex SdlRenderer::MakeTextTex(SDL_Surface* s) {
    if (!direct_) return MakeTex(s);  // white, coloured by the texture's colour mod
    Tex t;
    if (!s) return t;
    SDL_Surface* argb =
        s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        // White text's alpha is its coverage.
        t.w = argb->w;
        t.h = argb->h;
        t.id = ++nextTexId_;
        t.coverage = std::make_shared_for_overwrite<uint8_t[]>(static_cast<size_t>(t.w) * t.h);
        for (int y = 0; y < t.h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<size_t>(y) * argb->pitch);
            uint8_t* out = t.coverage.get() + static_cast<size_t>(y) * t.w;
            for (int x = 0; x < t.w; ++x) out[x] = static_cast<uint8_t>(row[x] >> 24);
        }
        if (argb != s) SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(s);
    return t;
}

void SdlRenderer::DrawTex(const Tex& t, const SDL_FRect& dst, SDL_Color mod) { presenter_->Image(t, dst, mod); }

SdlRenderer::~SdlRenderer() {
    if (preparing_.valid()) preparing_.wait();
    for (ImageJob& job : prepared_)
        if (job.made) SDL_FreeSurface(job.made);
    if (behindMaking_.valid()) behindMaking_.wait();
    for (ImageJob& job : behind_)
        if (job.made) SDL_FreeSurface(job.made);
    if (fontsOpening_.valid()) fontsOpening_.wait();
    presenter_.reset();
    texts_.Clear();
    icons_.Clear();
}

void SdlRenderer::DrawableSize(int* w, int* h) const {
    *w = *h = 0;
    if (presenter_) presenter_->DrawableSize(w, h);
}

ViewportRect SdlRenderer::Viewport() const { return presenter_ ? presenter_->Viewport() : FitPortrait(0, 0); }

void SdlRenderer::WarnOnce(const std::string& key, const std::string& message) { warnings_.Warn(key, message); }

void SdlRenderer::Render(const eng::DrawList& list) {
    // A window's surface still holds the last frame: only what changed is drawn.
    if (!presenter_ || !presenter_->BeginFrame()) return;
    Draw(list, window_ != nullptr);
    Clock::time_point presenting = Clock::now();
    presenter_->Present();
    split_.presentMs = MsSince(presenting);
    if (!presented_) {
        eng::startup::Mark("first-present");
        maker_->StartHelpers();
    }
    presented_ = true;
    presentedSinceAsked_ = true;
    if (!presenter_->KeepsFrame()) last_ = list;
}

ViewportRect SdlRenderer::FitList(const eng::DrawList& list) {
    ViewportRect vp = presenter_      ? presenter_->FrameViewport()
                      : plannedW_ > 0 ? FitPortrait(plannedW_, plannedH_)
                                      : Viewport();
    size_t screen = static_cast<size_t>(std::max(vp.w, 0)) * static_cast<size_t>(std::max(vp.h, 0));
    if (screen != budgetScreen_) {
        budgetScreen_ = screen;
        texts_.SetBudget(kMaxTexts, std::max(kMinBudgetPixels, static_cast<size_t>(screen * kTextScreens)));
        icons_.SetBudget(kMaxIcons, std::max(kMinBudgetPixels, static_cast<size_t>(screen * kIconScreens)));
    }
    // A list built for another size (the window was just resized) is stretched to fit.
    float lw = list.width > 0 ? static_cast<float>(list.width) : static_cast<float>(vp.w);
    float lh = list.height > 0 ? static_cast<float>(list.height) : static_cast<float>(vp.h);
    scaleX_ = vp.w / std::max(lw, 1.0f);
    scaleY_ = vp.h / std::max(lh, 1.0f);
    // SDL's renderers offset by the viewport themselves; only our own rasteriser needs it.
    offsetX_ = direct_ ? static_cast<float>(vp.x) : 0.0f;
    offsetY_ = direct_ ? static_cast<float>(vp.y) : 0.0f;
    return vp;
}

void SdlRenderer::Prepare(const eng::DrawList& list) {
    if (preparing_.valid() || !maker_) return;
    FitList(list);
    prepared_.clear();
    CollectNewImages(list, &prepared_);
    if (prepared_.empty()) return;
    // Drawing takes the result before it touches the fonts or the caches.
    preparing_ = std::async(std::launch::async, [this] {
        if (fontsOpening_.valid()) fonts_ = fontsOpening_.get();
        maker_->Make(prepared_, *fonts_, direct_);
    });
}

void SdlRenderer::QueueBehind(ImageJob job) {
    if (behindKeys_.insert(job.key).second) behindQueue_.push_back(std::move(job));
}

void SdlRenderer::TakeMadeBehind() {
    if (behindMaking_.valid()) {
        if (behindMaking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        behindMaking_.get();
        for (ImageJob& job : behind_) {
            behindKeys_.erase(job.key);
            if (!job.made) {
                // Kept as a failure, as drawing keeps its own: asked again, it is not made again.
                LruCache<Tex>& cache = job.kind == ImageJob::Kind::Text ? texts_ : icons_;
                if (!cache.Contains(job.key)) cache.Insert(job.key, Tex{}, 0);
                continue;
            }
            // What was made ahead stands in at once for the sizes near it.
            if (job.kind == ImageJob::Kind::Text) {
                std::string family = TextKey(job.line, 0, job.face);
                auto shown = textShown_.find(family);
                if (shown == textShown_.end() || !texts_.Contains(shown->second.key))
                    NoteTextShown(family, job.key, job.px);
            } else if (!job.line.empty()) {
                auto shown = iconShown_.find(job.line);
                if (shown == iconShown_.end() || !icons_.Contains(shown->second)) iconShown_[job.line] = job.key;
            }
        }
        KeepImages(behind_);
    }
    if (behindQueue_.empty() || !fonts_) return;
    behind_ = std::move(behindQueue_);
    behindQueue_.clear();
    behindMaking_ = std::async(std::launch::async, [this] {
        if (!behindFonts_) {
            behindFonts_ = std::make_unique<FontSet>(fontFiles_);
            behindFonts_->OpenAll();
        }
        for (ImageJob& job : behind_) ImageMaker::MakeOne(job, *behindFonts_, direct_);
    });
}

const SdlRenderer::Tex* SdlRenderer::TextStandIn(const std::string& family, float px, int* standPx) const {
    if (!StandInsAllowed()) return nullptr;
    auto shown = textShown_.find(family);
    if (shown == textShown_.end() || !NearSize(px, shown->second.px)) return nullptr;
    const Tex* t = texts_.Peek(shown->second.key);
    if (!t || !t->Ok()) return nullptr;
    *standPx = shown->second.px;
    return t;
}

const SdlRenderer::Tex* SdlRenderer::IconStandIn(const std::string& name, int qw) const {
    if (!StandInsAllowed()) return nullptr;
    auto sizes = iconSizes_.find(name);
    if (sizes == iconSizes_.end()) return nullptr;
    const Tex* best = nullptr;
    for (const std::string& key : sizes->second) {
        const Tex* t = icons_.Peek(key);
        if (!t || !t->Ok() || !NearSize(qw, t->w)) continue;
        if (!best ||
            std::abs(std::log(static_cast<double>(qw) / t->w)) < std::abs(std::log(static_cast<double>(qw) / best->w)))
            best = t;
    }
    return best;
}

void SdlRenderer::NoteIconMade(const std::string& key) {
    std::vector<std::string>& keys = iconSizes_[key.substr(0, key.find('\x1f'))];
    std::erase_if(keys, [&](const std::string& k) { return !icons_.Contains(k); });
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void SdlRenderer::NoteTextShown(const std::string& family, const std::string& key, int px) {
    TextShown& shown = textShown_[family];
    if (shown.key != key) shown = {key, px};
    // Lines come and go (a score per move): those whose image is gone are forgotten.
    if (textShown_.size() > 4 * kMaxTexts)
        std::erase_if(textShown_, [&](const auto& entry) { return !texts_.Contains(entry.second.key); });
}

void SdlRenderer::Draw(const eng::DrawList& list, bool changedOnly) {
    split_ = {};
    TakeMadeBehind();
    if (preparing_.valid()) {
        Clock::time_point start = Clock::now();
        preparing_.get();
        double textMs = 0, iconMs = 0;
        for (const ImageJob& job : prepared_) (job.kind == ImageJob::Kind::Text ? textMs : iconMs) += job.ms;
        KeepImages(prepared_);
        ShareOut(MsSince(start), textMs, iconMs);
    }
    if (fontsOpening_.valid()) fonts_ = fontsOpening_.get();
    std::swap(exactBefore_, exactNow_);
    exactNow_.clear();
    std::swap(iconBefore_, iconNow_);
    iconNow_.clear();
    settling_ = false;
    ViewportRect vp = FitList(list);
    MakeNewImages(list);

    xy_.resize(list.vertices.size() * 2);
    colors_.resize(list.vertices.size());
    for (size_t i = 0; i < list.vertices.size(); ++i) {
        const eng::Vertex& v = list.vertices[i];
        xy_[2 * i] = v.x * scaleX_ + offsetX_;
        xy_[2 * i + 1] = v.y * scaleY_ + offsetY_;
        colors_[i] = ToSdl(v.color);
    }
    presenter_->BeginList(vp, ToSdl(list.clear), {xy_.data(), colors_.data(), static_cast<int>(colors_.size())});
    recording_ = true;

    for (const eng::DrawCmd& cmd : list.cmds) {
        switch (cmd.kind) {
            case eng::DrawCmd::Kind::Triangles: DrawTriangles(list, cmd); break;
            case eng::DrawCmd::Kind::Text: DrawText(cmd); break;
            case eng::DrawCmd::Kind::Icon: DrawIcon(cmd); break;
        }
    }
    presenter_->Finish(changedOnly);
    recording_ = false;
    for (SDL_Surface* s : retired_) SDL_FreeSurface(s);
    retired_.clear();
    retiredCoverage_.clear();
}

void SdlRenderer::DrawTriangles(const eng::DrawList& list, const eng::DrawCmd& cmd) {
    if (cmd.count == 0) return;
    uint64_t end = static_cast<uint64_t>(cmd.first) + cmd.count;
    if (end > list.indices.size() || cmd.count % 3 != 0) {
        WarnOnce("tri-range", "draw list: a triangle command's index range is out of bounds; skipped");
        return;
    }
    const uint32_t* idx = list.indices.data() + cmd.first;
    int nv = static_cast<int>(list.vertices.size());
    for (uint32_t i = 0; i < cmd.count; ++i) {
        if (idx[i] >= static_cast<uint32_t>(nv)) {
            WarnOnce("tri-index", "draw list: a triangle index points past the vertices; skipped");
            return;
        }
    }
    presenter_->Triangles(idx, cmd.count);
}

std::string SdlRenderer::TextKey(const std::string& line, int px, int face) {
    std::string key;
    key.reserve(line.size() + 8);
    key += line;
    key += '\x1f';
    key += std::to_string(px);
    key += "rbd"[face];
    return key;
}

const SdlRenderer::Tex* SdlRenderer::TextLine(const std::string& key, const std::string& line, TTF_Font* font,
                                              bool passing) {
    if (Tex* t = texts_.Find(key)) return t->Ok() ? t : nullptr;
    if (!font) return nullptr;
    Clock::time_point start = Clock::now();
    Tex t;
    if (SDL_Surface* s = libs::ttf().RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255})) {
        t = MakeTextTex(s);
    } else {
        WarnOnce("text-render", std::string("cannot render text: ") + TTF_GetError());
    }
    split_.textMs += MsSince(start);
    // Failures are cached too, so a bad string costs one attempt, not one per frame.
    Tex& stored = texts_.Insert(key, t, static_cast<size_t>(t.w) * t.h, passing);
    return stored.Ok() ? &stored : nullptr;
}

bool SdlRenderer::TextSizes(const eng::DrawCmd& cmd, float* px, int* q, int* exact) const {
    if (cmd.text.empty()) return false;
    *px = cmd.fontPx * std::min(scaleX_, scaleY_);
    if (!(*px >= 1.0f) || *px > 4096) return false;
    *q = QuantisedSize(*px);
    *exact = std::max(1, static_cast<int>(std::lround(*px)));
    return true;
}

bool SdlRenderer::IconSizes(const eng::DrawCmd& cmd, const Svg& svg, float* w, float* h, int* qw, int* qh) const {
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    if (!(rw >= 1 && rh >= 1) || rw > 8192 || rh > 8192) return false;
    float fit = std::min(rw / svg.w, rh / svg.h);
    *w = svg.w * fit;
    *h = svg.h * fit;
    // Rasterised at the quantised width; the height keeps the icon's own proportions.
    *qw = QuantisedSize(*w);
    *qh = std::max(1, static_cast<int>(std::lround(static_cast<double>(*qw) * svg.h / svg.w)));
    return true;
}

void SdlRenderer::TextJobs(const eng::DrawCmd& cmd,
                           const std::function<void(ImageJob job, float px, int q, int exact)>& each) const {
    float px = 0;
    int q = 0, exact = 0;
    if (!TextSizes(cmd, &px, &q, &exact) || ToSdl(cmd.color).a == 0) return;
    const int face = FaceOf(cmd.bold, cmd.display);
    for (size_t from = 0; from <= cmd.text.size();) {
        size_t nl = std::min(cmd.text.find('\n', from), cmd.text.size());
        ImageJob job;
        job.line = cmd.text.substr(from, nl - from);
        from = nl + 1;
        if (job.line.empty()) continue;
        job.face = face;
        each(std::move(job), px, q, exact);
    }
}

bool SdlRenderer::IconJob(const eng::DrawCmd& cmd, ImageJob* job) {
    const Svg* svg = LoadSvg(cmd.text);
    float w = 0, h = 0;
    if (!svg || !IconSizes(cmd, *svg, &w, &h, &job->w, &job->h)) return false;
    job->kind = ImageJob::Kind::Icon;
    job->key = IconKey(cmd.text, job->w, job->h);
    job->svg = &svg->bytes;
    return true;
}

double SdlRenderer::IconGuessMs(int w, int h) const {
    return kIconFixedMs + iconMsPerMpx_ * static_cast<double>(w) * h / 1e6;
}

double SdlRenderer::TextGuessMs(const ImageJob& job) const {
    double px = job.px;
    return kTextFixedMs + textMsPerMpx_ * static_cast<double>(job.line.size()) * 0.66 * px * px / 1e6;
}

void SdlRenderer::LearnTextCost(int w, int h, double ms) {
    double mpx = static_cast<double>(w) * h / 1e6;
    if (mpx < 0.005) return;
    textMsPerMpx_ += (std::max(0.0, ms - kTextFixedMs) / mpx - textMsPerMpx_) * 0.25;
}

void SdlRenderer::LearnIconCost(int w, int h, double ms) {
    double mpx = static_cast<double>(w) * h / 1e6;
    if (mpx < 0.01) return;  // small ones are mostly the fixed part
    iconMsPerMpx_ += (std::max(0.0, ms - kIconFixedMs) / mpx - iconMsPerMpx_) * 0.25;
}

void SdlRenderer::MakeNewImages(const eng::DrawList& list) {
    Clock::time_point start = Clock::now();
    jobs_.clear();
    CollectNewImages(list, &jobs_);
    TakeMadeBehind();  // starts what the list queued behind the frames
    if (jobs_.empty()) return;
    maker_->Make(jobs_, *fonts_, direct_);
    double textMs = 0, iconMs = 0;
    for (const ImageJob& job : jobs_) (job.kind == ImageJob::Kind::Text ? textMs : iconMs) += job.ms;
    KeepImages(jobs_);
    ShareOut(MsSince(start), textMs, iconMs);
}

void SdlRenderer::ShareOut(double wallMs, double textMs, double iconMs) {
    // The batch's wall time, shared out as the work was.
    double work = textMs + iconMs;
    if (work > 0) {
        split_.textMs += wallMs * textMs / work;
        split_.iconMs += wallMs * iconMs / work;
    }
}

void SdlRenderer::CollectNewImages(const eng::DrawList& list, std::vector<ImageJob>* jobs) {
    std::unordered_set<std::string> asked;
    for (const ImageJob& job : *jobs) asked.insert(job.key);
    auto ask = [&](ImageJob job) {
        if (asked.insert(job.key).second) jobs->push_back(std::move(job));
    };
    // Guessed milliseconds of what this frame makes; past the budget, images with nothing
    // to stand in for them wait behind the frames.
    double optionalMs = 0;
    auto later = [&](double guess, Uint8 alpha) {
        if (!StandInsAllowed()) return false;
        double budget = iconBudgetMs_ * (maker_->Helpers() + 1);
        // A faint one waits whenever it does not fit; an opaque one once the frame has
        // made something already (a screen's first image is never left out).
        if (optionalMs + guess > budget && (alpha < kFaintAlpha || optionalMs > 0)) return true;
        optionalMs += guess;
        return false;
    };
    for (const eng::DrawCmd& cmd : list.cmds) {
        if (cmd.kind == eng::DrawCmd::Kind::Text) {
            const Uint8 alpha = ToSdl(cmd.color).a;
            TextJobs(cmd, [&](ImageJob job, float px, int q, int exact) {
                // The choice DrawText makes: the exact size when it is steady (or the
                // quantised size is exact), else the quantised one unless the exact is held.
                std::string exactKey = TextKey(job.line, exact, job.face);
                bool steady = exact == q || exactBefore_.count(exactKey);
                if (texts_.Contains(exactKey)) return;
                if (steady) {
                    job.px = exact;
                    job.exactFont = exact != q;
                    job.key = std::move(exactKey);
                } else {
                    job.px = q;
                    job.passing = true;
                    job.key = TextKey(job.line, q, job.face);
                    if (texts_.Contains(job.key)) return;
                }
                // Another size near it stands in: a steady line is made behind the frames,
                // one whose size animates is not made at all.
                int standPx = 0;
                if (TextStandIn(TextKey(job.line, 0, job.face), px, &standPx)) {
                    if (steady && !asked.count(job.key)) QueueBehind(std::move(job));
                    return;
                }
                if (!asked.count(job.key) && later(TextGuessMs(job), alpha)) {
                    QueueBehind(std::move(job));
                    return;
                }
                ask(std::move(job));
            });
        } else if (cmd.kind == eng::DrawCmd::Kind::Icon) {
            ImageJob job;
            if (!IconJob(cmd, &job)) continue;
            const int qw = job.w, qh = job.h;
            if (icons_.Contains(job.key)) continue;
            // A size near it stands in: one that keeps its size is made behind the frames.
            if (IconStandIn(cmd.text, qw)) {
                if (iconNow_.insert(job.key).second && iconBefore_.count(job.key) && !asked.count(job.key)) {
                    job.line = cmd.text;
                    QueueBehind(std::move(job));
                }
                continue;
            }
            // One with a size to stand in for it (a growing popup asks for a new size every
            // frame) joins the batch only while the batch's guessed cost fits the icon budget
            // spread over the threads; the rest stand in, or are made as they are drawn.
            auto shown = iconShown_.find(cmd.text);
            if (window_ && !exactPicture_ && shown != iconShown_.end() && icons_.Contains(shown->second)) {
                double guess = IconGuessMs(qw, qh);
                if (optionalMs + guess > iconBudgetMs_ * (maker_->Helpers() + 1)) continue;
                optionalMs += guess;
            }
            if (!asked.count(job.key) && later(IconGuessMs(qw, qh), ToSdl(cmd.color).a)) {
                job.line = cmd.text;
                QueueBehind(std::move(job));
                continue;
            }
            ask(std::move(job));
        }
    }
}

void SdlRenderer::KeepImages(std::vector<ImageJob>& jobs) {
    for (ImageJob& job : jobs) {
        if (job.kind == ImageJob::Kind::Icon && job.made) LearnIconCost(job.w, job.h, job.ms);
        if (job.kind == ImageJob::Kind::Text && job.made) LearnTextCost(job.made->w, job.made->h, job.ms);
        if (!job.made) continue;  // drawing tries again, and says why
        Tex t;
        if (job.kind == ImageJob::Kind::Text) {
            t = MakeTextTex(job.made);
        } else {
            t.w = job.made->w;
            t.h = job.made->h;
            t.id = ++nextTexId_;
            if (direct_) {
                t.surf = job.made;
            } else {
                t.tex = SDL_CreateTextureFromSurface(renderer_, job.made);
                if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
                SDL_FreeSurface(job.made);
            }
        }
        job.made = nullptr;
        LruCache<Tex>& cache = job.kind == ImageJob::Kind::Text ? texts_ : icons_;
        if (!t.Ok()) continue;
        if (cache.Contains(job.key)) {
            Release(t);
            continue;
        }
        cache.Insert(job.key, t, static_cast<size_t>(t.w) * t.h, job.passing);
        if (job.kind == ImageJob::Kind::Icon) NoteIconMade(job.key);
    }
    jobs.clear();
}

void SdlRenderer::DrawText(const eng::DrawCmd& cmd) {
    float px = 0;
    int q = 0, exact = 0;
    if (!TextSizes(cmd, &px, &q, &exact)) return;
    const int face = FaceOf(cmd.bold, cmd.display);
    TTF_Font* font = fonts_->Get(q, face);
    if (!font) return;
    float k = px / q;
    SDL_Color color = ToSdl(cmd.color);
    if (color.a == 0) return;

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = cmd.text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(cmd.text.substr(start, nl - start));
    lines.push_back(cmd.text.substr(start));

    float lineH = libs::ttf().FontHeight(font) * k;
    float skip = libs::ttf().FontLineSkip(font) * k;
    float total = lineH + skip * (static_cast<float>(lines.size()) - 1);
    float rx = cmd.rect.x * scaleX_ + offsetX_, ry = cmd.rect.y * scaleY_ + offsetY_;
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    float y = ry;
    if (cmd.valign == eng::VAlign::Middle) y = ry + (rh - total) * 0.5f;
    if (cmd.valign == eng::VAlign::Bottom) y = ry + rh - total;

    for (const std::string& line : lines) {
        if (!line.empty()) {
            std::string exactKey = TextKey(line, exact, face);
            const Tex* t = nullptr;
            float w = 0, h = 0;
            bool steady = exactBefore_.count(exactKey) > 0;
            exactNow_.insert(exactKey);
            bool useExact = exact == q || steady || texts_.Find(exactKey);
            std::string quantisedKey = useExact ? std::string() : TextKey(line, q, face);
            std::string family = TextKey(line, 0, face);
            int standPx = 0;
            if (!texts_.Contains(useExact ? exactKey : quantisedKey)) {
                // Not made yet: a size near it is drawn scaled meanwhile, and its own soon.
                if ((t = TextStandIn(family, px, &standPx))) {
                    float f = px / static_cast<float>(standPx);
                    w = t->w * f, h = t->h * f;
                    settling_ = true;
                }
            }
            // Waiting behind the frames: drawn once made.
            bool waits = !t && StandInsAllowed() && behindKeys_.count(useExact ? exactKey : quantisedKey);
            if (waits) settling_ = true;
            if (!t && !waits && useExact) {
                t = TextLine(exactKey, line, exact == q ? font : fonts_->GetExact(exact, face));
                if (t) w = static_cast<float>(t->w), h = static_cast<float>(t->h);
                if (t) NoteTextShown(family, exactKey, exact);
            }
            if (!t && !waits) {
                if (!steady) settling_ = true;
                if (quantisedKey.empty()) quantisedKey = TextKey(line, q, face);
                // Drawn at the exact size once it holds still.
                t = TextLine(quantisedKey, line, font, exact != q);
                if (t) w = t->w * k, h = t->h * k;
                if (t) NoteTextShown(family, quantisedKey, q);
            }
            if (t) {
                float x = rx;
                if (cmd.halign == eng::HAlign::Center) x = rx + (rw - w) * 0.5f;
                if (cmd.halign == eng::HAlign::Right) x = rx + rw - w;
                // Whole pixels keep unscaled text crisp.
                float ty = y;
                if (w == static_cast<float>(t->w)) x = std::round(x), ty = std::round(y);
                DrawTex(*t, {x, ty, w, h}, color);
            }
        }
        y += skip;
    }
}

const SdlRenderer::Svg* SdlRenderer::LoadSvg(const std::string& name) {
    auto it = svgs_.find(name);
    if (it != svgs_.end()) return it->second.get();
    std::unique_ptr<Svg> svg;
    std::string path = assetsDir_.empty() ? "icons/" + name + ".svg" : assetsDir_ + "/icons/" + name + ".svg";
    if (!plat::raster::ValidIconName(name)) {
        WarnOnce("icon:" + name, "icon name '" + name + "' is not a plain file name; drawing nothing");
    } else if (std::FILE* in = std::fopen(path.c_str(), "rb"); !in) {
        WarnOnce("icon:" + name, "icon '" + name + "' not found at " + path + "; drawing nothing");
    } else {
        // Plain stdio: streams would link the runtime's whole locale machinery in.
        auto s = std::make_unique<Svg>();
        char buf[8192];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) s->bytes.append(buf, n);
        std::fclose(in);
        // The size its root element states saves reading the whole picture to learn it.
        if (!SvgStatedSize(s->bytes, &s->w, &s->h)) {
            if (auto picture = raster::SvgImage::Parse(s->bytes, nullptr)) {
                s->w = static_cast<int>(std::ceil(picture->Width() - 1e-3f));
                s->h = static_cast<int>(std::ceil(picture->Height() - 1e-3f));
            }
        }
        if (s->w > 0 && s->h > 0)
            svg = std::move(s);
        else
            WarnOnce("icon:" + name, "icon '" + name + "' at " + path + " is not a readable SVG; drawing nothing");
    }
    const Svg* result = svg.get();
    svgs_[name] = std::move(svg);
    return result;
}

void SdlRenderer::DrawIcon(const eng::DrawCmd& cmd) {
    Clock::time_point start = Clock::now();
    bool fresh = svgs_.find(cmd.text) == svgs_.end();
    const Svg* svg = LoadSvg(cmd.text);
    if (!svg) return;
    float w = 0, h = 0;
    int qw = 0, qh = 0;
    if (!IconSizes(cmd, *svg, &w, &h, &qw, &qh)) return;
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    std::string key = IconKey(cmd.text, qw, qh);
    Tex* t = icons_.Find(key);
    std::string& shownKey = iconShown_[cmd.text];
    bool standIn = false;
    // Not made yet, and a size near it was: that one stands in while this one is made.
    if (!t && (t = const_cast<Tex*>(IconStandIn(cmd.text, qw)))) {
        standIn = true;
        settling_ = true;
    }
    // Waiting behind the frames: drawn once made.
    if (!t && StandInsAllowed() && behindKeys_.count(key)) {
        settling_ = true;
        return;
    }
    // Past this frame's budget once made (a window's frame; pictures are always exact):
    // the size drawn last stands in, scaled, while the exact one is made behind the frames.
    if (!t && window_ && !exactPicture_ && split_.iconMs + IconGuessMs(qw, qh) > iconBudgetMs_ && !shownKey.empty() &&
        (t = icons_.Find(shownKey))) {
        standIn = true;
        settling_ = true;
        ImageJob job;
        job.kind = ImageJob::Kind::Icon;
        job.key = key;
        job.line = cmd.text;
        job.svg = &svg->bytes;
        job.w = qw;
        job.h = qh;
        QueueBehind(std::move(job));
    }
    if (!t) {
        fresh = true;
        Tex made;
        std::string why;
        if (SDL_Surface* s = RasteriseSvg(svg->bytes, qw, qh, &why)) {
            made = MakeTex(s);
        } else {
            WarnOnce("icon-raster:" + cmd.text, "icon '" + cmd.text + "' could not be rasterised: " + why);
        }
        t = &icons_.Insert(key, made, static_cast<size_t>(made.w) * made.h);
        if (t->Ok()) NoteIconMade(key);
    }
    if (fresh) split_.iconMs += MsSince(start);
    if (!t->Ok()) return;
    if (!standIn) shownKey = key;
    float x = cmd.rect.x * scaleX_ + offsetX_ + (rw - w) * 0.5f;
    float y = cmd.rect.y * scaleY_ + offsetY_ + (rh - h) * 0.5f;
    DrawTex(*t, {x, y, w, h}, ToSdl(cmd.color));
}

bool SdlRenderer::ReadViewport(std::vector<uint32_t>* pixels, int* w, int* h, std::string* error) {
    if (!presented_) {
        if (error) *error = "no frame has been presented yet";
        return false;
    }
    if (!presenter_->KeepsFrame()) {  // redrawn into the back buffer, not presented
        if (!presenter_->BeginFrame()) {
            if (error) *error = std::string("cannot get the window surface: ") + SDL_GetError();
            return false;
        }
        exactPicture_ = true;
        Draw(last_);
        exactPicture_ = false;
    }
    ViewportRect vp = presenter_->FrameViewport();
    if (vp.w <= 0 || vp.h <= 0) {
        if (error) *error = "the viewport is empty";
        return false;
    }
    pixels->assign(static_cast<size_t>(vp.w) * vp.h, 0);
    if (!presenter_->ReadBack(vp, pixels->data(), error)) return false;
    *w = vp.w;
    *h = vp.h;
    return true;
}

namespace {

size_t SDLCALL AppendToVector(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
    const auto* from = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), from, from + size * count);
    return count;
}

Sint64 SDLCALL NoSize(SDL_RWops*) { return -1; }
Sint64 SDLCALL NoSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t SDLCALL NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int SDLCALL NoClose(SDL_RWops*) { return 0; }

bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A file that is there whole or not at all: a plain file is written beside its name and
// renamed over it, so a full disk leaves the old picture (or none), never a cut one.
// Anything else (a device, a pipe) is written in place.
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* why) {
    struct stat st {};
    const bool inPlace = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const std::string target = inPlace ? path : path + ".part-" + std::to_string(getpid());
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !inPlace && rename(target.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        *why = std::strerror(err);
        if (!inPlace) unlink(target.c_str());
    }
    return ok;
}

}  // namespace

bool SdlRenderer::SaveScreenshot(const std::string& path, std::string* error) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadViewport(&pixels, &w, &h, error)) return false;
    // A screenshot is opaque whatever alpha the back buffer holds.
    for (uint32_t& p : pixels) p |= 0xff000000u;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    if (!s) {
        if (error) *error = std::string("cannot make the screenshot surface: ") + SDL_GetError();
        return false;
    }
    // Encoded in memory and written by us: the library's own file writing loses the error
    // of a write that fails on close.
    std::vector<unsigned char> png;
    SDL_RWops* sink = SDL_AllocRW();
    int rc = -1;
    if (sink) {
        sink->type = SDL_RWOPS_UNKNOWN;
        sink->write = AppendToVector;
        sink->size = NoSize;
        sink->seek = NoSeek;
        sink->read = NoRead;
        sink->close = NoClose;
        sink->hidden.unknown.data1 = &png;
        std::string noImages;
        if (libs::LoadImages(&noImages)) {
            rc = libs::img().SavePNG_RW(s, sink, 0);
        } else {
            SDL_SetError("%s", noImages.c_str());
        }
        SDL_FreeRW(sink);
    }
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = "cannot encode screenshot " + path + ": " + IMG_GetError();
        return false;
    }
    std::string why;
    if (!WriteWholeFile(path, png, &why)) {
        if (error) *error = "cannot write screenshot " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace plat::sdl
