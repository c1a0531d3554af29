// Timed routines: C++20 coroutines owned by a component.
//
//   eng::Routine Fly() { while (t < 1) { ...; co_await eng::NextFrame(); } }
//   StartCoroutine(Fly());
//
// Starting one runs it at once up to its first wait; it resumes in the frame where the
// wait is over, after all Update calls.
#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "engine/coroutine.h"

namespace eng {

struct Wait {
    enum class Kind { None, Frame, GameTime, RealTime, EndOfFrame, Until };
    Kind kind = Kind::None;
    double until = 0;              // GameTime / RealTime deadline
    std::function<bool()> pred;    // Until
    long long sinceFrame = 0;      // frame in which the wait began
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// The awaitables. Each records its wait in the promise; the world's scheduler decides
// when the routine goes on.
namespace detail {
struct WaitAwaiter {
    Wait w;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Seconds of game time (scaled).
detail::WaitAwaiter Seconds(double s);
// Seconds of real time (unscaled).
detail::WaitAwaiter RealSeconds(double s);
// One frame.
detail::WaitAwaiter NextFrame();
// The end of this frame, after drawing.
detail::WaitAwaiter EndOfFrame();
// Until the condition holds (tested once per frame).
detail::WaitAwaiter Until(std::function<bool()> pred);

// Identifies one started routine, for StopCoroutine.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace eng
