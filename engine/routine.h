// Timed routines: C++20 coroutines owned by a component.
//
//   eng::Routine Fly() { while (t < 1) { ...; co_await eng::NextFrame(); } }
//   StartCoroutine(Fly());
//   eng::Routine Chain() { co_await Step(); co_await Step(); }  // awaits its children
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
    enum class Kind { None, Frame, GameTime, RealTime, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0;              // GameTime / RealTime deadline
    std::function<bool()> pred;    // Until
    long long sinceFrame = 0;      // frame in which the wait began
    unsigned long long child = 0;  // Child: the awaited routine's id
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        unsigned long long id = 0;  // of its entry in the world, once started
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

    // co_await Child(): the child starts at once, as StartCoroutine would, with the same
    // owner, and the awaiting routine goes on in the moment the child ends (at once, when
    // it ends before its first wait). Stopping the awaiting routine stops the child.
    struct ChildAwaiter {
        Routine& child;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{*this}; }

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
