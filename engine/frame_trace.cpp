/*
 * Splits each frame's time among its phases and keeps the slowest frames. BeginFrame sets the
 * starting time, each Mark charges the time since the previous one to a phase, and EndFrame totals
 * the phases and files the frame. AddNested charges time straight to its own phase and remembers
 * it for the next Mark to subtract. Marks and nested times outside an open frame are dropped.
 */
#include "engine/frame_trace.h"

#include <algorithm>
#include <cstdio>

namespace eng {
namespace {

FrameTrace* g_current = nullptr;

// In the order of FramePhase, whose values index it; the assert below checks the count, not the
// order.
constexpr const char* kNames[] = {"events",  "sdk",          "input",   "update",   "routines",
                                  "sound",   "drawList",     "raster",  "text",     "icons",
                                  "present", "lateRoutines", "cleanup", "settings", "app"};
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(FramePhase::Count));

double Ms(FrameTrace::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

const char* FramePhaseName(FramePhase phase) {
    size_t i = static_cast<size_t>(phase);
    return i < static_cast<size_t>(FramePhase::Count) ? kNames[i] : "?";
}

FrameTrace* FrameTrace::Current() { return g_current; }
void FrameTrace::SetCurrent(FrameTrace* trace) { g_current = trace; }

void FrameTrace::BeginFrame(long index) {
    frame_ = Frame{};
    frame_.index = index;
    last_ = now_();
    nested_ = 0;
    open_ = true;
}

void FrameTrace::Mark(FramePhase phase) {
    if (!open_) return;
    Clock::time_point t = now_();
    // With 10 ms since the last mark and 4 of them nested, this phase gets 6. Nested time is
    // measured separately and may come out larger than the interval, hence the floor at 0.
    double ms = std::max(0.0, Ms(t - last_) - nested_);
    frame_.phases[static_cast<size_t>(phase)] += static_cast<float>(ms);
    last_ = t;
    nested_ = 0;
}

void FrameTrace::AddNested(FramePhase phase, double ms) {
    if (!open_ || !(ms > 0)) return;
    frame_.phases[static_cast<size_t>(phase)] += static_cast<float>(ms);
    nested_ += ms;
}

void FrameTrace::EndFrame() {
    if (!open_) return;
    open_ = false;
    frame_.ms = 0;
    // Summing the phases leaves out unnested time after the last mark.
    for (float ms : frame_.phases) frame_.ms += ms;
    if (kept_ < kKept) {
        worst_[kept_++] = frame_;
        return;
    }
    auto least =
        std::min_element(worst_.begin(), worst_.end(), [](const Frame& a, const Frame& b) { return a.ms < b.ms; });
    // On a tie the frame already kept stays.
    if (frame_.ms > least->ms) *least = frame_;
}

std::vector<FrameTrace::Frame> FrameTrace::Worst() const {
    std::vector<Frame> out(worst_.begin(), worst_.begin() + static_cast<long>(kept_));
    std::sort(out.begin(), out.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
    return out;
}

std::string FrameTrace::Json() const {
    std::string s = "[";
    char buf[64];
    bool firstFrame = true;
    for (const Frame& f : Worst()) {
        if (!firstFrame) s += ',';
        firstFrame = false;
        std::snprintf(buf, sizeof buf, "{\"frame\":%ld,\"ms\":%.3f,\"phases\":{", f.index, f.ms);
        s += buf;
        bool firstPhase = true;
        for (size_t i = 0; i < f.phases.size(); ++i) {
            // Skipped phases still count in the frame's "ms", so the listed ones may add up to
            // less.
            if (f.phases[i] < 0.05f) continue;
            std::snprintf(buf, sizeof buf, "%s\"%s\":%.3f", firstPhase ? "" : ",", kNames[i], f.phases[i]);
            s += buf;
            firstPhase = false;
        }
        s += "}}";
    }
    return s + "]";
}

}  // namespace eng
