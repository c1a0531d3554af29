#include "platform/sdl/image_maker.h"

#include "platform/sdl/sdl_libs.h"

#include <algorithm>
#include <chrono>

#include "platform/raster/soft_raster.h"

namespace plat::sdl {
namespace {

}  // namespace

ImageMaker::ImageMaker(FontFiles files, int helpers) : files_(std::move(files)) {
    if (helpers < 0) helpers = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    helpers = std::clamp(helpers, 0, kMaxHelpers);
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Helper(); });
}

ImageMaker::~ImageMaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins; each helper closes its fonts on the way out
}

void ImageMaker::MakeOne(ImageJob& job, FontSet& fonts, bool premultiply) {
    auto start = std::chrono::steady_clock::now();
    SDL_Surface* s = nullptr;
    if (job.kind == ImageJob::Kind::Text) {
        TTF_Font* font = job.exactFont ? fonts.GetExact(job.px, job.bold) : fonts.Get(job.px, job.bold);
        if (font && !job.line.empty()) s = libs::ttf().RenderUTF8_Blended(font, job.line.c_str(), job.color);
    } else if (job.svg && job.w > 0 && job.h > 0) {
        if (SDL_RWops* rw = SDL_RWFromConstMem(job.svg->data(), static_cast<int>(job.svg->size()))) {
            s = libs::img().LoadSizedSVG_RW(rw, job.w, job.h);
            SDL_RWclose(rw);
        }
    }
    if (s && premultiply) {
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb != s) SDL_FreeSurface(s);
        s = argb;
        if (s) raster::Premultiply(static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4);
    }
    job.made = s;
    job.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ImageMaker::Make(std::vector<ImageJob>& jobs, FontSet& callerFonts, bool premultiply) {
    if (jobs.empty()) return;
    tasks_.clear();
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ImageJob& j = jobs[i];
        size_t cost = j.kind == ImageJob::Kind::Text ? (j.line.size() + 1) * static_cast<size_t>(j.px) * j.px
                                                     : static_cast<size_t>(j.w) * j.h;
        tasks_.push_back({i, cost});
    }
    // Longest first, so the last tasks taken are the short ones.
    std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return a.cost > b.cost; });
    jobs_ = &jobs;
    premultiply_ = premultiply;
    nextTask_ = 0;
    if (tasks_.size() < 2 || threads_.empty()) {
        RunTasks(callerFonts);
        jobs_ = nullptr;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        working_ = static_cast<int>(threads_.size());
        ++batch_;
    }
    wake_.notify_all();
    RunTasks(callerFonts);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return working_ == 0; });
    jobs_ = nullptr;
}

void ImageMaker::RunTasks(FontSet& fonts) {
    for (size_t t; (t = nextTask_.fetch_add(1)) < tasks_.size();) {
        MakeOne((*jobs_)[tasks_[t].job], fonts, premultiply_);
    }
}

void ImageMaker::Helper() {
    FontSet fonts(files_);
    fonts.OpenAll();  // while the caller builds its first frame
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_) return;
            seen = batch_;
        }
        RunTasks(fonts);
        std::lock_guard lock(mutex_);
        if (--working_ == 0) done_.notify_one();
    }
}

}  // namespace plat::sdl
