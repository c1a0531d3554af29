// Where a frame's time went, phase by phase, for finding the rare frame that takes too long.
// The frame loop marks the end of each phase; code that can stall wherever it is called
// from (settings writes) times itself as a nested phase, which is taken out of the phase
// around it. Only the worst frames are kept, so a session of any length costs the same
// few hundred bytes. Off (a null check per mark) unless a trace is made current.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class FramePhase : uint8_t {
    Events,    // the platform's event queue
    Sdk,       // the publishing SDK's overlays and answers
    Input,     // the UI's pointer handling
    Update,    // starts, updates and invokes
    Routines,  // routines before drawing
    Sound,
    DrawList,      // building the draw list and comparing it with the last one
    Raster,        // drawing the list into pixels
    Text,          // rasterising new text (nested in raster)
    Icons,         // rasterising new icons (nested in raster)
    Present,       // handing the pixels to the screen
    LateRoutines,  // routines at the end of the frame
    Cleanup,       // destroyed objects, a scene reload
    Settings,      // nested: settings reads, writes and syncs, wherever they happen
    App,           // the app's own work: bot, records, music start
    Count
};

const char* FramePhaseName(FramePhase phase);

class FrameTrace {
public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();
    static constexpr size_t kKept = 8;

    explicit FrameTrace(Now now = &Clock::now) : now_(now) {}

    struct Frame {
        long index = 0;
        double ms = 0;  // the sum of its phases
        std::array<float, static_cast<size_t>(FramePhase::Count)> phases{};
    };

    // The trace marks go to; nullptr turns marking off.
    static FrameTrace* Current();
    static void SetCurrent(FrameTrace* trace);

    void BeginFrame(long index);
    // The time since the last mark, less nested time, goes to phase.
    void Mark(FramePhase phase);
    // Time measured elsewhere (another module, a nested call) that the next Mark must not
    // count again.
    void AddNested(FramePhase phase, double ms);
    // Ends the frame at the last mark; it is kept if it is among the worst.
    void EndFrame();

    // The worst frames, longest first.
    std::vector<Frame> Worst() const;
    // [{"frame":N,"ms":X,"phases":{"raster":..,...}},...], phases under 0.05 ms left out.
    std::string Json() const;

    // Times a nested phase on the current trace, if any; a scope inside another counts
    // only once, in the outer one.
    class Scope {
    public:
        explicit Scope(FramePhase phase) : trace_(Current()), phase_(phase) {
            if (trace_ && trace_->depth_++ == 0) start_ = trace_->now_();
        }
        ~Scope() {
            if (trace_ && --trace_->depth_ == 0)
                trace_->AddNested(phase_, std::chrono::duration<double, std::milli>(trace_->now_() - start_).count());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameTrace* trace_;
        FramePhase phase_;
        Clock::time_point start_{};
    };

private:
    Now now_;
    Frame frame_;
    Clock::time_point last_{};
    double nested_ = 0;
    int depth_ = 0;
    bool open_ = false;
    std::array<Frame, kKept> worst_{};
    size_t kept_ = 0;
};

// Marks the current trace, if any.
inline void MarkFrame(FramePhase phase) {
    if (FrameTrace* t = FrameTrace::Current()) t->Mark(phase);
}

}  // namespace eng
