// The coroutine library types under one name. The browser build's libc++ ships only the
// Coroutines TS header, with the same types one namespace deeper; its compiler looks the
// traits up there, so routines compile unchanged on both.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace eng::coro
#else
#include <experimental/coroutine>
namespace eng::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace eng::coro
#endif
