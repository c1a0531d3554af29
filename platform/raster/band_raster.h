// A frame for the offscreen rasteriser, recorded first and then drawn in horizontal bands
// of rows: a band stays in the core's cache while every command is drawn into it, and
// bands go to a small pool of threads. Each band draws the whole list clipped to its rows,
// and rows do not depend on the clip, so the picture is the same for any thread count.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/raster/soft_raster.h"

namespace plat::raster {

class BandRaster {
public:
    // threads <= 0: one per core, at most kMaxThreads.
    explicit BandRaster(int threads = 0);
    ~BandRaster();
    BandRaster(const BandRaster&) = delete;
    BandRaster& operator=(const BandRaster&) = delete;

    static constexpr int kMaxThreads = 8;
    static constexpr int kBandRows = 32;

    void SetThreads(int threads);
    int Threads() const { return threads_; }

    // Starts a frame on target: every row is cleared to clear, and drawing stays inside
    // the target's clip rectangle.
    void Begin(const PixelTarget& target, Rgba8 clear);
    // Triangles idx[0, count) over vertices xy (x, y pairs) and colors. Indices must be in
    // range; the arrays are read in Finish, so they must outlive it.
    void Triangles(const float* xy, const Rgba8* colors, const uint32_t* idx, uint32_t count);
    // As Blit; the image is read in Finish.
    void Image(const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh, Rgba8 mod);
    // Draws what was recorded and returns when every band is done.
    void Finish();

private:
    struct Op {
        bool image = false;
        int row0 = 0, row1 = 0;  // rows it may touch, half-open (a safe over-estimate)
        // Triangles
        const float* xy = nullptr;
        const Rgba8* colors = nullptr;
        const uint32_t* idx = nullptr;
        uint32_t count = 0;
        // Image
        const uint32_t* src = nullptr;
        int sw = 0, sh = 0, stride = 0;
        float dx = 0, dy = 0, dw = 0, dh = 0;
        Rgba8 mod;
    };

    void DrawBand(int band);
    void RunBands();
    void Worker();
    void StopWorkers();

    int threads_ = 1;
    PixelTarget target_;
    Rgba8 clear_;
    std::vector<Op> ops_;

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    bool quit_ = false;
    int finished_ = 0;  // bands done this frame, under mutex_
    std::atomic<int> next_{0}, bands_{0};
};

}  // namespace plat::raster
