#include "platform/raster/band_raster.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::raster {
namespace {

// Cells [floor(lo) - 1, ceil(hi) + 1) of [first, end) for a coordinate range; all of them
// when it is not finite or far outside.
void CoverRange(float lo, float hi, int first, int end, int* a, int* b) {
    if (!(lo <= hi) || !(lo > -1e8f) || !(hi < 1e8f)) {
        *a = first;
        *b = end;
        return;
    }
    *a = std::max(first, static_cast<int>(std::floor(lo)) - 1);
    *b = std::min(end, static_cast<int>(std::ceil(hi)) + 1);
}

Rect Cover(const PixelTarget& t, float x0, float y0, float x1, float y1) {
    Rect r;
    CoverRange(x0, x1, t.clipX0, t.clipX1, &r.x0, &r.x1);
    CoverRange(y0, y1, t.clipY0, t.clipY1, &r.y0, &r.y1);
    return r;
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint32_t Word(Rgba8 c) { return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// A 64-bit running hash over 32-bit words; each step is a bijection of the state.
inline uint64_t Mix(uint64_t h, uint32_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

bool SameRect(const Rect& a, const Rect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

bool Near(const Rect& a, const Rect& b, int gap) {
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
}

Rect Union(const Rect& a, const Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rectangles that touch or lie within gap of each other become one, until none do; the
// result never overlaps, so bands of different rectangles never share a pixel.
void MergeNear(std::vector<Rect>& r, int gap) {
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < r.size(); ++i)
            for (size_t j = i + 1; j < r.size();) {
                if (Near(r[i], r[j], gap)) {
                    r[i] = Union(r[i], r[j]);
                    r[j] = r.back();
                    r.pop_back();
                    again = true;
                } else {
                    ++j;
                }
            }
    }
}

// Close rectangles cost less drawn as one than walked twice over the frame's commands.
constexpr int kMergeGap = 16;
// Past this many changed commands, or this share of the clip, the whole frame is drawn.
constexpr size_t kMaxChangedOps = 512;
constexpr double kWholeShare = 0.6;
// Changes scattered this widely are cheaper drawn whole than merged pair by pair.
constexpr size_t kMaxScattered = 64;

}  // namespace

int UsableCores() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = std::min(cores > 0 ? cores : CPU_COUNT(&set), CPU_COUNT(&set));
#endif
    return std::max(cores, 1);
}

BandRaster::BandRaster(int threads) { SetThreads(threads); }

BandRaster::~BandRaster() { StopWorkers(); }

void BandRaster::SetThreads(int threads) {
    if (threads <= 0) threads = UsableCores();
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
    count -= count % 3;
    // One command is often many shapes, each on vertices of its own: a shape of its own
    // changes only its own pixels when it moves. A triangle on no vertex of the run so far
    // starts a new one.
    uint32_t start = 0, top = 0;
    for (uint32_t i = 0; i < count; i += 3) {
        uint32_t lo = std::min({idx[i], idx[i + 1], idx[i + 2]});
        uint32_t hi = std::max({idx[i], idx[i + 1], idx[i + 2]});
        if (i > start && lo > top) {
            AddTriangles(xy, colors, idx + start, i - start);
            start = i;
            top = 0;
        }
        top = std::max(top, hi);
    }
    if (count > start) AddTriangles(xy, colors, idx + start, count - start);
}

void BandRaster::AddTriangles(const float* xy, const Rgba8* colors, const uint32_t* idx, uint32_t count) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool nan = false;
    uint64_t key = Mix(1, count);
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = xy + 2 * idx[i];
        float x = p[0], y = p[1];
        nan |= x != x || y != y;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
        key = Mix(Mix(Mix(key, Bits(x)), Bits(y)), Word(colors[idx[i]]));
    }
    if (nan) x0 = x1 = y0 = y1 = NAN;
    Op op;
    op.xy = xy;
    op.colors = colors;
    op.idx = idx;
    op.count = count;
    op.key = key;
    op.box = Cover(target_, x0, y0, x1, y1);
    if (!op.box.Empty()) ops_.push_back(op);
}

void BandRaster::Image(const uint32_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
                       Rgba8 mod, uint64_t content) {
    if (!src) return;
    AddImage(src, nullptr, sw, sh, srcStride, dx, dy, dw, dh, mod, content);
}

void BandRaster::Coverage(const uint8_t* src, int sw, int sh, int srcStride, float dx, float dy, float dw, float dh,
                          Rgba8 color, uint64_t content) {
    if (!src) return;
    AddImage(nullptr, src, sw, sh, srcStride, dx, dy, dw, dh, color, content);
}

void BandRaster::AddImage(const uint32_t* src, const uint8_t* coverage, int sw, int sh, int srcStride, float dx,
                          float dy, float dw, float dh, Rgba8 mod, uint64_t content) {
    if (sw <= 0 || sh <= 0 || mod.a == 0) return;
    Op op;
    op.image = true;
    op.src = src;
    op.coverage = coverage;
    op.sw = sw, op.sh = sh, op.stride = srcStride;
    op.dx = dx, op.dy = dy, op.dw = dw, op.dh = dh;
    op.mod = mod;
    op.box = Cover(target_, dx, dy, dx + dw, dy + dh);
    if (content != 0) {
        // Coverage in one colour and an image modulated by it draw differently.
        uint64_t key =
            Mix(Mix(Mix(coverage ? 3 : 2, static_cast<uint32_t>(content)), static_cast<uint32_t>(content >> 32)),
                Word(mod));
        for (uint32_t w : {uint32_t(sw), uint32_t(sh), uint32_t(srcStride), Bits(dx), Bits(dy), Bits(dw), Bits(dh)})
            key = Mix(key, w);
        op.key = key;
    } else {
        op.unknown = true;
    }
    if (!op.box.Empty()) ops_.push_back(op);
}

void BandRaster::DrawTask(const Task& task) {
    const Rect& a = task.area;
    if (whole_) {
        Fill(target_, clear_, a.y0, a.y1);
    } else {
        PixelTarget part = target_;
        part.pixels += a.x0;
        part.w = a.x1 - a.x0;
        Fill(part, clear_, a.y0, a.y1);
    }
    PixelTarget t = target_;
    t.clipY0 = std::max(t.clipY0, a.y0);
    t.clipY1 = std::min(t.clipY1, a.y1);
    t.drawX0 = a.x0;
    t.drawX1 = a.x1;
    if (t.clipY0 >= t.clipY1 || t.clipX0 >= t.clipX1) return;
    for (int i : rectOps_[task.rect]) {
        const Op& op = ops_[i];
        if (op.box.y1 <= a.y0 || op.box.y0 >= a.y1) continue;
        if (op.image) {
            if (op.coverage)
                BlitCoverage(t, op.coverage, op.sw, op.sh, op.stride, op.dx, op.dy, op.dw, op.dh, op.mod);
            else
                Blit(t, op.src, op.sw, op.sh, op.stride, op.dx, op.dy, op.dw, op.dh, op.mod);
            continue;
        }
        for (uint32_t k = 0; k < op.count; k += 3) {
            uint32_t p = op.idx[k], q = op.idx[k + 1], r = op.idx[k + 2];
            FillTriangle(t, op.xy + 2 * p, op.xy + 2 * q, op.xy + 2 * r, op.colors[p], op.colors[q], op.colors[r]);
        }
    }
}

void BandRaster::RunTasks() {
    int done = 0;
    for (;;) {
        int task = next_.fetch_add(1);
        if (task >= count_.load()) break;
        DrawTask(tasks_[static_cast<size_t>(task)]);
        ++done;
    }
    if (done == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ += done;
    if (finished_ == count_.load()) done_.notify_all();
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
        RunTasks();
    }
}

void BandRaster::DrawRects(const std::vector<Rect>& rects, bool whole) {
    whole_ = whole;
    rects_ = rects;
    rectOps_.resize(rects_.size());
    tasks_.clear();
    for (size_t r = 0; r < rects_.size(); ++r) {
        const Rect& area = rects_[r];
        std::vector<int>& list = rectOps_[r];
        list.clear();
        for (size_t i = 0; i < ops_.size(); ++i)
            if (Near(ops_[i].box, area, -1)) list.push_back(static_cast<int>(i));
        // Bands of about the same number of pixels as a whole-width band: small enough to
        // stay in the cache, few enough that walking the list is cheap.
        int rows = kBandRows;
        if (!whole) rows = std::max(kBandRows, kBandRows * target_.w / std::max(1, area.x1 - area.x0));
        for (int y = area.y0; y < area.y1; y += rows)
            tasks_.push_back({{area.x0, y, area.x1, std::min(area.y1, y + rows)}, static_cast<int>(r)});
    }
    const int count = static_cast<int>(tasks_.size());
    if (workers_.empty() || count <= 1) {
        for (const Task& t : tasks_) DrawTask(t);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = 0;
        count_.store(count);
        next_.store(0);
        ++generation_;
    }
    wake_.notify_all();
    RunTasks();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == count; });
}

void BandRaster::Remember() {
    last_.clear();
    for (const Op& op : ops_) last_.push_back({op.key, op.box, op.unknown});
    lastTarget_ = target_;
    lastClear_ = clear_;
    lastValid_ = true;
}

void BandRaster::Cleared(const PixelTarget& target, Rgba8 clear) {
    Begin(target, clear);
    Remember();
}

void BandRaster::Finish() {
    if (!target_.pixels || target_.h <= 0) return;
    DrawRects({Rect{0, 0, target_.w, target_.h}}, true);
    Remember();
}

bool BandRaster::ChangedRects(std::vector<Rect>* out) {
    out->clear();
    const PixelTarget &a = target_, &b = lastTarget_;
    if (!lastValid_ || a.pixels != b.pixels || a.stride != b.stride || a.w != b.w || a.h != b.h ||
        a.clipX0 != b.clipX0 || a.clipY0 != b.clipY0 || a.clipX1 != b.clipX1 || a.clipY1 != b.clipY1 ||
        Word(clear_) != Word(lastClear_))
        return false;

    // A pixel's colour comes from the commands that cover it, in order. Where every one of
    // them, before and now, is a command kept from one frame to the next in the same order,
    // the pixel stands; so only the boxes of commands outside such an order-keeping match
    // are drawn again. The match: equal keys paired in turn, then their longest run in
    // order on both sides.
    const int n = static_cast<int>(ops_.size()), m = static_cast<int>(last_.size());
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(n)) slots <<= 1;
    constexpr int kEmpty = -2;
    slotKey_.assign(slots, 0);
    slotHead_.assign(slots, kEmpty);
    nextSame_.assign(static_cast<size_t>(n), -1);
    auto slotOf = [&](uint64_t key) {
        size_t s = static_cast<size_t>(key ^ (key >> 32)) & (slots - 1);
        while (slotHead_[s] != kEmpty && slotKey_[s] != key) s = (s + 1) & (slots - 1);
        return s;
    };
    for (int j = n - 1; j >= 0; --j) {  // backwards, so each chain runs forwards
        if (ops_[j].unknown) continue;
        size_t s = slotOf(ops_[j].key);
        if (slotHead_[s] == kEmpty) slotHead_[s] = -1;
        slotKey_[s] = ops_[j].key;
        nextSame_[j] = slotHead_[s];
        slotHead_[s] = j;
    }
    pairLast_.clear();
    pairNow_.clear();
    for (int i = 0; i < m; ++i) {
        if (last_[i].unknown) continue;
        size_t s = slotOf(last_[i].key);
        int j = slotHead_[s];
        if (j < 0 || !SameRect(ops_[j].box, last_[i].box)) continue;
        slotHead_[s] = nextSame_[j];
        pairLast_.push_back(i);
        pairNow_.push_back(j);
    }
    // Longest run of pairs whose now-positions rise (patience sorting).
    const int pairs = static_cast<int>(pairNow_.size());
    tails_.clear();
    prevInChain_.assign(static_cast<size_t>(pairs), -1);
    for (int p = 0; p < pairs; ++p) {
        auto at =
            std::lower_bound(tails_.begin(), tails_.end(), pairNow_[p], [&](int q, int j) { return pairNow_[q] < j; });
        if (at != tails_.begin()) prevInChain_[p] = *(at - 1);
        if (at == tails_.end())
            tails_.push_back(p);
        else
            *at = p;
    }
    keptLast_.assign(static_cast<size_t>(m), 0);
    keptNow_.assign(static_cast<size_t>(n), 0);
    for (int p = tails_.empty() ? -1 : tails_.back(); p >= 0; p = prevInChain_[p]) {
        keptLast_[pairLast_[p]] = 1;
        keptNow_[pairNow_[p]] = 1;
    }

    boxes_.clear();
    const double clipArea = static_cast<double>(a.clipX1 - a.clipX0) * (a.clipY1 - a.clipY0);
    double area = 0;
    for (int i = 0; i < m; ++i)
        if (!keptLast_[i]) boxes_.push_back(last_[i].box);
    for (int j = 0; j < n; ++j)
        if (!keptNow_[j]) boxes_.push_back(ops_[j].box);
    if (boxes_.size() > kMaxChangedOps) return false;
    for (const Rect& r : boxes_) area += static_cast<double>(r.Area());
    if (area > kWholeShare * clipArea * 4) return false;  // boxes overlap: a rough bound first

    MergeNear(boxes_, kMergeGap);
    if (boxes_.size() > kMaxScattered) return false;
    while (boxes_.size() > static_cast<size_t>(kMaxRects)) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < boxes_.size(); ++i)
            for (size_t j = i + 1; j < boxes_.size(); ++j) {
                long long grow = Union(boxes_[i], boxes_[j]).Area() - boxes_[i].Area() - boxes_[j].Area();
                if (best < 0 || grow < best) best = grow, bi = i, bj = j;
            }
        boxes_[bi] = Union(boxes_[bi], boxes_[bj]);
        boxes_[bj] = boxes_.back();
        boxes_.pop_back();
        MergeNear(boxes_, 0);
    }
    area = 0;
    for (const Rect& r : boxes_) area += static_cast<double>(r.Area());
    if (area > kWholeShare * clipArea) return false;
    *out = boxes_;
    return true;
}

void BandRaster::FinishChanged(std::vector<Rect>* changed) {
    changed->clear();
    if (!target_.pixels || target_.h <= 0) return;
    if (!ChangedRects(changed)) {
        Finish();
        changed->assign(1, Rect{0, 0, target_.w, target_.h});
        return;
    }
    if (!changed->empty()) DrawRects(*changed, false);
    Remember();
}

}  // namespace plat::raster
