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

// A rectangle of pixels, half-open.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
};

// The cores this process may run on: fewer than the machine's when it is pinned to some
// (taskset, a container's cpuset), where a thread per core of the machine would only
// queue behind each other.
int UsableCores();

class BandRaster {
public:
    // threads <= 0: one per usable core, at most kMaxThreads.
    explicit BandRaster(int threads = 0);
    ~BandRaster();
    BandRaster(const BandRaster&) = delete;
    BandRaster& operator=(const BandRaster&) = delete;

    static constexpr int kMaxThreads = 8;
    static constexpr int kBandRows = 32;
    // More changed rectangles than this are merged: each one walks the frame's commands.
    static constexpr int kMaxRects = 8;

    void SetThreads(int threads);
    int Threads() const { return threads_; }

    // Starts a frame on target: every row is cleared to clear, and drawing stays inside
    // the target's clip rectangle.
    void Begin(const PixelTarget& target, Rgba8 clear);
    // Triangles idx[0, count) over vertices xy (x, y pairs) and colors. Indices must be in
    // range; the arrays are read in Finish, so they must outlive it.
    void Triangles(const float* xy, const Rgba8* colors, const uint32_t* idx, uint32_t count);
    // As Blit; the image is read in Finish. content names the image's pixels for
    // FinishChanged: the same number must mean the same pixels; 0 is an image of unknown
    // content, drawn again every frame.
    void Image(const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh, Rgba8 mod,
               uint64_t content = 0);
    // As BlitCoverage, in color; otherwise as Image.
    void Coverage(const uint8_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
                  Rgba8 color, uint64_t content = 0);
    // Draws what was recorded and returns when every band is done.
    void Finish();
    // As Finish, but where the target still holds the last frame drawn by this rasteriser
    // only the parts that can differ are drawn again, the picture the same as Finish's.
    // changed gets those rectangles (the whole clip when everything was drawn; none
    // when the picture stands as it was).
    void FinishChanged(std::vector<Rect>* changed);
    // The target's pixels no longer hold the last frame: the next frame is drawn whole.
    void Invalidate() { lastValid_ = false; }
    // The target moved to pixels, a buffer of the same shape, and whatever FinishChanged
    // leaves undrawn is kept elsewhere (a texture): the next frame still draws only what
    // changed.
    void Moved(uint32_t* pixels) { lastTarget_.pixels = pixels; }
    // The target holds clear in every pixel, as an empty frame leaves it (a buffer just
    // made): the next frame draws only its own commands' boxes.
    void Cleared(const PixelTarget& target, Rgba8 clear);

private:
    struct Op {
        bool image = false;
        Rect box;              // pixels it may touch (a safe over-estimate), inside the target
        uint64_t key = 0;      // what it draws and where; equal keys draw the same pixels
        bool unknown = false;  // an image of unknown content: never the same as before
        // Triangles
        const float* xy = nullptr;
        const Rgba8* colors = nullptr;
        const uint32_t* idx = nullptr;
        uint32_t count = 0;
        // Image
        const uint32_t* src = nullptr;
        const uint8_t* coverage = nullptr;  // instead of src: drawn in mod
        int sw = 0, sh = 0, stride = 0;
        float dx = 0, dy = 0, dw = 0, dh = 0;
        Rgba8 mod;
    };
    struct Task {
        Rect area;
        int rect;  // index into rects_, whose op list it draws
    };
    struct Drawn {
        uint64_t key;
        Rect box;
        bool unknown;
    };

    void AddImage(const uint32_t* src, const uint8_t* coverage, int sw, int sh, int srcStride, float dx, float dy,
                  float dw, float dh, Rgba8 mod, uint64_t content);
    void AddTriangles(const float* xy, const Rgba8* colors, const uint32_t* idx, uint32_t count);
    bool ChangedRects(std::vector<Rect>* out);
    void DrawRects(const std::vector<Rect>& rects, bool whole);
    void DrawTask(const Task& task);
    void RunTasks();
    void Worker();
    void StopWorkers();
    void Remember();

    int threads_ = 1;
    PixelTarget target_;
    Rgba8 clear_;
    std::vector<Op> ops_;
    bool whole_ = true;  // tasks clear whole rows, the full frame's way

    // The last frame drawn into the target, for FinishChanged.
    bool lastValid_ = false;
    PixelTarget lastTarget_;
    Rgba8 lastClear_;
    std::vector<Drawn> last_;
    // Scratch of the comparison, kept to spare allocations.
    std::vector<uint64_t> slotKey_;
    std::vector<int> slotHead_, nextSame_, pairLast_, pairNow_, tails_, prevInChain_;
    std::vector<char> keptLast_, keptNow_;
    std::vector<Rect> boxes_;

    std::vector<Rect> rects_;
    std::vector<std::vector<int>> rectOps_;
    std::vector<Task> tasks_;

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    bool quit_ = false;
    int finished_ = 0;  // tasks done this frame, under mutex_
    std::atomic<int> next_{0}, count_{0};
};

}  // namespace plat::raster
