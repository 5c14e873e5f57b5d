#pragma once
// Routines: C++20 coroutines that a component starts and the runtime resumes once per frame.
//   Routine Blink() { while (true) { light->SetEnabled(!light->enabled()); co_await Wait(0.5f); } }
//   StartRoutine(Blink());
// `co_await Wait(s)` waits s seconds of game time (frozen while the time scale is 0);
// `co_await NextFrame()` waits for the next frame (also while the time scale is 0).
#include "engine/core/coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

using RoutineId = uint64_t;

class Routine {
 public:
  struct promise_type {
    enum class WaitKind { None, Time, Frame, Until };
    WaitKind kind = WaitKind::None;
    double wakeAt = 0;                 // game time, for WaitKind::Time
    uint64_t suspendedFrame = 0;       // frame in which it last suspended
    std::function<bool()> condition;   // for WaitKind::Until
    std::exception_ptr error;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  /// Hands the coroutine over to the runtime.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

namespace detail {
double RoutineClockNow();       // game time
uint64_t RoutineFrameNow();     // frame counter
}  // namespace detail

struct Wait {
  constexpr explicit Wait(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.kind = Routine::promise_type::WaitKind::Time;
    p.wakeAt = detail::RoutineClockNow() + seconds;
    p.suspendedFrame = detail::RoutineFrameNow();
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.kind = Routine::promise_type::WaitKind::Frame;
    p.suspendedFrame = detail::RoutineFrameNow();
  }
  void await_resume() const noexcept {}
};

/// Waits until `condition` returns true, checked once per frame.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.kind = Routine::promise_type::WaitKind::Until;
    p.condition = condition;
    p.suspendedFrame = detail::RoutineFrameNow();
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
