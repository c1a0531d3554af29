/*
 * Turns a batch of text lines and SVG icons into SDL surfaces, sharing the work between the
 * calling thread and a few helper threads. Make publishes the batch under the mutex, wakes helpers
 * and joins in through RunTasks, where each thread takes the next task until none is left. MakeOne
 * does the drawing outside the lock, with fonts belonging to the thread that runs it. Make returns
 * once the finished count reaches the batch size, so the jobs must stay in place until then.
 */
#include "platform/sdl/image_maker.h"

#include "platform/sdl/sdl_libs.h"

#include <algorithm>
#include <chrono>

#include "platform/raster/band_raster.h"
#include "platform/raster/soft_raster.h"
#include "platform/raster/svg_raster.h"

namespace plat::sdl {

SDL_Surface* RasteriseSvg(std::string_view svg, int w, int h, std::string* error) {
    std::string why;
    std::unique_ptr<raster::SvgImage> picture = raster::SvgImage::Parse(svg, &why);
    int fw = 0, fh = 0;
    float scale = 0;
    if (!picture) {
        if (error) *error = "not an SVG picture: " + why;
        return nullptr;
    }
    if (!picture->FitSize(w, h, &fw, &fh, &scale)) {
        if (error) *error = "nothing to draw at " + std::to_string(w) + "x" + std::to_string(h);
        return nullptr;
    }
    // The surface has the fitted size fw x fh, which callers must read from it rather than assume
    // w x h.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // SDL gives the pitch in bytes, and a row may be padded; divided by 4 it is the row step in
    // 32-bit pixels.
    picture->Rasterise(scale, static_cast<uint32_t*>(s->pixels), fw, fh, s->pitch / 4);
    return s;
}

namespace {
// The format is the one SDL shares among all surfaces of it (see tools/tsan.supp).
bool IsArgb8888(const SDL_Surface& s) { return s.format->format == SDL_PIXELFORMAT_ARGB8888; }
}  // namespace

// The calling thread takes the remaining core: 1 usable core gives 0 helpers, 3 give 2, and 8 give
// 7, cut to 3.
int ImageMaker::DefaultHelpers() { return std::clamp(raster::UsableCores() - 1, 0, kMaxHelpers); }

ImageMaker::ImageMaker(FontFiles files, int helpers, std::vector<std::future<std::unique_ptr<FontSet>>> opening,
                       Start start)
    : files_(std::move(files)),
      helpers_(helpers < 0 ? DefaultHelpers() : std::clamp(helpers, 0, kMaxHelpers)),
      opening_(std::move(opening)) {
    if (start == Start::Now) StartHelpers();
}

void ImageMaker::StartHelpers() {
    if (!threads_.empty() || helpers_ == 0) return;
    // Places without a font set on the way get an empty future, which tells Helper to open its
    // own.
    opening_.resize(std::max(opening_.size(), static_cast<size_t>(helpers_)));
    for (int i = 0; i < helpers_; ++i)
        threads_.emplace_back([this, o = std::move(opening_[i])]() mutable { Helper(std::move(o)); });
    opening_.clear();
}

ImageMaker::~ImageMaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The join must happen here: the mutex and condition variables are declared after threads_, so
    // they would be destroyed before it while helpers still used them.
    threads_.clear();  // joins; each helper closes its fonts on the way out
}

void ImageMaker::MakeOne(ImageJob& job, FontSet& fonts, bool premultiply) {
    auto start = std::chrono::steady_clock::now();
    SDL_Surface* s = nullptr;
    if (job.kind == ImageJob::Kind::Text) {
        TTF_Font* font = job.exactFont ? fonts.GetExact(job.px, job.face) : fonts.Get(job.px, job.face);
        if (font && !job.line.empty())
            s = libs::ttf().RenderUTF8_Blended(font, job.line.c_str(), SDL_Color{255, 255, 255, 255});
    } else if (job.svg && job.w > 0 && job.h > 0) {
        s = RasteriseSvg(*job.svg, job.w, job.h, nullptr);  // drawing tries again, and says why
    }
    if (s && premultiply && job.kind == ImageJob::Kind::Icon) {
        // When the conversion fails, the first surface is still freed and the job ends with
        // nullptr.
        SDL_Surface* argb = IsArgb8888(*s) ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb != s) SDL_FreeSurface(s);
        s = argb;
        if (s) raster::Premultiply(static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4);
    }
    job.made = s;
    job.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ImageMaker::Make(std::vector<ImageJob>& jobs, FontSet& callerFonts, bool premultiply) {
    if (jobs.empty()) return;
    std::vector<Task> tasks;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ImageJob& j = jobs[i];
        // A 9-byte line at 20 px costs 10 * 20 * 20 = 4000, so a 64 x 64 icon, at 4096, goes
        // before it.
        size_t cost = j.kind == ImageJob::Kind::Text ? (j.line.size() + 1) * static_cast<size_t>(j.px) * j.px
                                                     : static_cast<size_t>(j.w) * j.h;
        tasks.push_back({i, cost});
    }
    // Longest first, so the last tasks taken are the short ones.
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.cost > b.cost; });
    {
        std::lock_guard lock(mutex_);
        tasks_ = std::move(tasks);
        jobs_ = &jobs;
        premultiply_ = premultiply;
        next_ = finished_ = 0;
    }
    // Only as many helpers as there are tasks beyond the caller's first are woken; one that
    // wakes late finds nothing left and sleeps on, and the caller never waits for it.
    size_t wake = std::min(tasks_.size() - 1, threads_.size());
    for (size_t i = 0; i < wake; ++i) wake_.notify_one();
    RunTasks(callerFonts);
    // The caller running out of tasks does not mean the batch is done, as helpers may still be
    // drawing theirs.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_ == tasks_.size(); });
    // With no batch set, a helper waking late goes back to sleep instead of reaching into the
    // caller's vector.
    jobs_ = nullptr;
    tasks_.clear();
    next_ = finished_ = 0;
}

void ImageMaker::RunTasks(FontSet& fonts) {
    std::unique_lock lock(mutex_);
    while (jobs_ && next_ < tasks_.size()) {
        ImageJob& job = (*jobs_)[tasks_[next_++].job];
        // Copied while the lock is held, since the job is made without it.
        bool premultiply = premultiply_;
        lock.unlock();
        MakeOne(job, fonts, premultiply);
        lock.lock();
        if (++finished_ == tasks_.size()) done_.notify_all();
    }
}

void ImageMaker::Helper(std::future<std::unique_ptr<FontSet>> opening) {
    // Opened while the caller builds its first frame, if not already on the way.
    std::unique_ptr<FontSet> own;
    if (opening.valid()) {
        own = opening.get();
    } else {
        own = std::make_unique<FontSet>(files_);
        own->OpenAll();
    }
    FontSet& fonts = *own;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (jobs_ && next_ < tasks_.size()); });
            if (stopping_) return;
        }
        RunTasks(fonts);
    }
}

}  // namespace plat::sdl
