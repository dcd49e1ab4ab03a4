// How much machine stack the running thread has left.
//
// The recursive passes (parser, tree builder, evaluator, Python conversions) bound their depth
// with fixed limits measured on ordinary thread stacks. A Python program can start a thread with
// a much smaller stack (threading.stack_size), where those limits are still too deep; each pass
// therefore also asks this before it goes one level deeper, and ends with its orderly "too deep"
// error when the stack is nearly used up.
#pragma once

#include <cstddef>

namespace tarn {

// Kept free for the work done between two checks and for returning with an error. Sanitizer
// frames are several times larger, so that build keeps more.
#if defined(TARN_SANITIZE)
inline constexpr std::size_t kStackReserveBytes = 256u << 10;
#else
inline constexpr std::size_t kStackReserveBytes = 64u << 10;
#endif

// True when fewer than kStackReserveBytes remain below the caller's frame. False when the
// thread's stack bounds cannot be read (the fixed depth limits then stand alone).
bool stack_nearly_exhausted() noexcept;

// Per-level guards ask only at every kStackCheckInterval-th level, so shallow recursion (the
// common case, on hot paths) never reads the bounds; the reserve covers the levels in between.
inline constexpr std::size_t kStackCheckInterval = 8;

inline bool stack_nearly_exhausted_at(std::size_t depth) noexcept {
  return depth % kStackCheckInterval == kStackCheckInterval - 1 && stack_nearly_exhausted();
}

}  // namespace tarn
