#include "platform/raster/band_raster.h"

#include <algorithm>
#include <cmath>

namespace plat::raster {
namespace {

// Rows [floor(lo) - 1, ceil(hi) + 1) for a y range; everything when it is not finite.
void RowRange(float lo, float hi, int h, int* row0, int* row1) {
    if (!(lo <= hi) || !(lo > -1e8f) || !(hi < 1e8f)) {
        *row0 = 0;
        *row1 = h;
        return;
    }
    *row0 = std::max(0, static_cast<int>(std::floor(lo)) - 1);
    *row1 = std::min(h, static_cast<int>(std::ceil(hi)) + 1);
}

}  // namespace

BandRaster::BandRaster(int threads) { SetThreads(threads); }

BandRaster::~BandRaster() { StopWorkers(); }

void BandRaster::SetThreads(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kMaxThreads);
    if (threads == threads_ && static_cast<int>(workers_.size()) == threads - 1) return;
    StopWorkers();
    threads_ = threads;
    quit_ = false;
    // The calling thread draws bands too.
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { Worker(); });
}

void BandRaster::StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void BandRaster::Begin(const PixelTarget& target, Rgba8 clear) {
    target_ = target;
    clear_ = clear;
    ops_.clear();
}

void BandRaster::Triangles(const float* xy, const Rgba8* colors, const uint32_t* idx, uint32_t count) {
    if (count < 3) return;
    float lo = INFINITY, hi = -INFINITY;
    bool nan = false;
    for (uint32_t i = 0; i < count; ++i) {
        float y = xy[2 * idx[i] + 1];
        nan |= y != y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    Op op;
    op.xy = xy;
    op.colors = colors;
    op.idx = idx;
    op.count = count - count % 3;
    if (nan) lo = hi = NAN;
    RowRange(lo, hi, target_.h, &op.row0, &op.row1);
    if (op.row0 < op.row1) ops_.push_back(op);
}

void BandRaster::Image(const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
                       Rgba8 mod) {
    if (!src || sw <= 0 || sh <= 0 || mod.a == 0) return;
    Op op;
    op.image = true;
    op.src = src;
    op.sw = sw, op.sh = sh, op.stride = srcStride;
    op.dx = dx, op.dy = dy, op.dw = dw, op.dh = dh;
    op.mod = mod;
    RowRange(dy, dy + dh, target_.h, &op.row0, &op.row1);
    if (op.row0 < op.row1) ops_.push_back(op);
}

void BandRaster::DrawBand(int band) {
    const int r0 = band * kBandRows, r1 = std::min(target_.h, r0 + kBandRows);
    Fill(target_, clear_, r0, r1);
    PixelTarget t = target_;
    t.clipY0 = std::max(t.clipY0, r0);
    t.clipY1 = std::min(t.clipY1, r1);
    if (t.clipY0 >= t.clipY1 || t.clipX0 >= t.clipX1) return;
    for (const Op& op : ops_) {
        if (op.row1 <= r0 || op.row0 >= r1) continue;
        if (op.image) {
            Blit(t, op.src, op.sw, op.sh, op.stride, op.dx, op.dy, op.dw, op.dh, op.mod);
            continue;
        }
        for (uint32_t i = 0; i < op.count; i += 3) {
            uint32_t a = op.idx[i], b = op.idx[i + 1], c = op.idx[i + 2];
            FillTriangle(t, op.xy + 2 * a, op.xy + 2 * b, op.xy + 2 * c, op.colors[a], op.colors[b], op.colors[c]);
        }
    }
}

void BandRaster::RunBands() {
    int done = 0;
    for (;;) {
        int band = next_.fetch_add(1);
        if (band >= bands_.load()) break;
        DrawBand(band);
        ++done;
    }
    if (done == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ += done;
    if (finished_ == bands_.load()) done_.notify_all();
}

void BandRaster::Worker() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
        }
        RunBands();
    }
}

void BandRaster::Finish() {
    if (!target_.pixels || target_.h <= 0) return;
    const int bands = (target_.h + kBandRows - 1) / kBandRows;
    if (workers_.empty()) {
        for (int b = 0; b < bands; ++b) DrawBand(b);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = 0;
        bands_.store(bands);
        next_.store(0);
        ++generation_;
    }
    wake_.notify_all();
    RunBands();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == bands; });
}

}  // namespace plat::raster
