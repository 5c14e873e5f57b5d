#pragma once
// The coroutine types of the standard library under one name, engine::coro: <coroutine> where
// the library has it, else <experimental/coroutine> (the WebAssembly toolchain's libc++), whose
// types the compiler's coroutine support uses just the same.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
