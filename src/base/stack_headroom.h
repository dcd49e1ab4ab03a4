// How much machine stack the running thread has left.
//
// The recursive passes (parser, tree builder, evaluator, subqueries, pattern matching, Python
// conversions) bound their depth with fixed limits measured on ordinary thread stacks. A Python
// program can start a thread with a much smaller stack (threading.stack_size) or lower the main
// thread's (ulimit -s), where those limits are still too deep; each pass therefore also asks
// this at every level it goes deeper, and ends with its orderly "too deep" error when the stack
// is nearly used up. A pass keeps the thread's floor (StackFloor), so that asking is one
// comparison with the address of the running frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// Kept free below the deepest check: for the frames one level makes before its next check
// (every level checks, so a level that uses much stack, an EXISTS with its query, clauses and
// expressions, is covered as well as a bracket), for the leaf work any level may do (compiling
// a regular expression, sorting, calling into Python) and for returning with an error.
// Sanitizer frames are several times larger, so that build keeps more.
#if defined(TARN_SANITIZE)
inline constexpr std::size_t kStackReserveBytes = 256u << 10;
#else
inline constexpr std::size_t kStackReserveBytes = 64u << 10;
#endif

namespace stack_detail {

// The lowest address this thread's frames may reach before the check fails: the low end of its
// stack plus the reserve. 0 until the thread first asks; 1 when its stack's bounds cannot be
// found, so that the check never fails and the fixed depth limits stand alone.
extern constinit thread_local std::uintptr_t floor;

// Finds the running thread's stack bounds (without reading any file) and sets `floor`.
std::uintptr_t find_floor() noexcept;

}  // namespace stack_detail

// The running thread's floor, found on its first call.
inline std::uintptr_t thread_stack_floor() noexcept {
  const std::uintptr_t floor = stack_detail::floor;
  return floor != 0 ? floor : stack_detail::find_floor();
}

[[gnu::always_inline]] inline std::uintptr_t current_frame_address() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The running thread's floor, read once where a pass starts, so that each of the pass's
// checks is one comparison without a thread-local read. A pass runs on the thread that made
// it from start to end (the engine starts no threads).
class StackFloor {
 public:
  StackFloor() noexcept : floor_(thread_stack_floor()) {}

  // True when fewer than kStackReserveBytes (and `deeper` bytes more) remain below the caller's
  // frame: `deeper` answers for frames the caller would make before its next check.
  [[nodiscard]] bool reached(std::size_t deeper = 0) const noexcept {
    return current_frame_address() < floor_ + deeper;
  }

 private:
  std::uintptr_t floor_;
};

// True when fewer than kStackReserveBytes remain below the caller's frame, for recursion
// that keeps no StackFloor of its own.
inline bool stack_nearly_exhausted() noexcept {
  return current_frame_address() < thread_stack_floor();
}

}  // namespace tarn
