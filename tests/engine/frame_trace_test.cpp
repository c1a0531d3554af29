// The frame trace tells which phase a slow frame lost its time in, and keeps only the
// worst frames however long the game runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/frame_trace.h"

namespace {

using eng::FramePhase;
using eng::FrameTrace;

// A clock the test moves by hand.
FrameTrace::Clock::time_point g_now{};
FrameTrace::Clock::time_point FakeNow() { return g_now; }
void Advance(double ms) {
    g_now += std::chrono::duration_cast<FrameTrace::Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

float Phase(const FrameTrace::Frame& f, FramePhase p) { return f.phases[static_cast<size_t>(p)]; }

// Makes the trace current for one test and always takes it back.
struct CurrentTrace {
    explicit CurrentTrace(FrameTrace* t) { FrameTrace::SetCurrent(t); }
    ~CurrentTrace() { FrameTrace::SetCurrent(nullptr); }
};

TEST(FrameTrace, NestedSettingsTimeIsTakenOutOfThePhaseThatCalledIt) {
    FrameTrace trace(&FakeNow);
    CurrentTrace current(&trace);
    trace.BeginFrame(7);
    Advance(1);
    trace.Mark(FramePhase::Events);
    Advance(2);
    {
        FrameTrace::Scope write(FramePhase::Settings);
        Advance(30);
        {
            FrameTrace::Scope inner(FramePhase::Settings);  // a write inside a sync counts once
            Advance(5);
        }
    }
    Advance(3);
    trace.Mark(FramePhase::Update);
    trace.AddNested(FramePhase::Present, 4);  // measured by the renderer
    Advance(10);
    trace.Mark(FramePhase::Raster);
    trace.EndFrame();

    auto worst = trace.Worst();
    ASSERT_EQ(worst.size(), 1u);
    const FrameTrace::Frame& f = worst[0];
    EXPECT_EQ(f.index, 7);
    EXPECT_NEAR(Phase(f, FramePhase::Events), 1, 1e-3);
    EXPECT_NEAR(Phase(f, FramePhase::Settings), 35, 1e-3);
    EXPECT_NEAR(Phase(f, FramePhase::Update), 5, 1e-3);
    EXPECT_NEAR(Phase(f, FramePhase::Present), 4, 1e-3);
    EXPECT_NEAR(Phase(f, FramePhase::Raster), 6, 1e-3);
    EXPECT_NEAR(f.ms, 51, 1e-3) << "the frame is its wall time, nothing counted twice";
}

TEST(FrameTrace, KeepsTheWorstFramesLongestFirst) {
    FrameTrace trace(&FakeNow);
    // Frame i takes ((i * 37) % 200) / 10 ms: every length from 0 to 19.9 once, in no order.
    auto length = [](long i) { return static_cast<double>((i * 37) % 200) / 10.0; };
    for (long i = 0; i < 200; ++i) {
        trace.BeginFrame(i);
        Advance(length(i));
        trace.Mark(FramePhase::Update);
        trace.EndFrame();
    }
    auto worst = trace.Worst();
    ASSERT_EQ(worst.size(), FrameTrace::kKept);
    for (size_t k = 0; k < worst.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(worst[k].ms, 19.9 - 0.1 * static_cast<double>(k), 1e-3);
        EXPECT_NEAR(length(worst[k].index), worst[k].ms, 1e-3) << "phases stay with their frame";
    }
}

TEST(FrameTrace, JsonNamesThePhasesThatTookTime) {
    FrameTrace trace(&FakeNow);
    EXPECT_EQ(trace.Json(), "[]");
    trace.BeginFrame(3);
    Advance(0.01);
    trace.Mark(FramePhase::Events);  // too small to name
    Advance(12.5);
    trace.Mark(FramePhase::Cleanup);
    trace.AddNested(FramePhase::Settings, 2);
    trace.Mark(FramePhase::LateRoutines);
    trace.EndFrame();
    EXPECT_EQ(trace.Json(), "[{\"frame\":3,\"ms\":14.510,\"phases\":{\"cleanup\":12.500,\"settings\":2.000}}]");
}

TEST(FrameTrace, MarksWithoutACurrentTraceOrOutsideAFrameCostNothing) {
    FrameTrace::SetCurrent(nullptr);
    eng::MarkFrame(FramePhase::Update);
    { FrameTrace::Scope s(FramePhase::Settings); }

    FrameTrace trace(&FakeNow);
    CurrentTrace current(&trace);
    Advance(50);
    eng::MarkFrame(FramePhase::Update);  // before any frame began
    trace.EndFrame();
    EXPECT_TRUE(trace.Worst().empty());
}

}  // namespace
