// The stack-headroom check finds each thread's stack bounds (the initial thread's without the
// kernel's memory map) and fails once a frame reaches into the reserve, not later.
#include "base/stack_headroom.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tarn {
namespace {

// The widest frame the descent below makes, sanitizer redzones included. The check compares
// the frame it runs in: the caller's where it is inlined, its own below the caller's where not.
constexpr std::uintptr_t kFrameBound = 16u << 10;

// Recurses until the check fails; the frame address it failed at.
[[gnu::noinline]] std::uintptr_t descend_until_short(int depth) {
  volatile char padding[512];
  padding[0] = static_cast<char>(depth);
  if (stack_nearly_exhausted()) {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }
  const std::uintptr_t lowest = descend_until_short(depth + 1);
  asm volatile("" : : "r"(&padding[0]) : "memory");  // keeps the frame: no tail call
  return lowest;
}

struct Descent {
  std::uintptr_t floor = 0;
  std::uintptr_t lowest = 0;
};

Descent descend() {
  Descent descent;
  descent.lowest = descend_until_short(0);
  descent.floor = stack_detail::floor;
  return descent;
}

TEST(StackHeadroom, AStartedThreadStopsAtItsStackBlockPlusTheReserve) {
  constexpr std::size_t kStackBytes = 4u << 20;
  void* block = std::aligned_alloc(1u << 16, kStackBytes);
  ASSERT_NE(block, nullptr);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstack(&attributes, block, kStackBytes), 0);
  Descent descent;
  auto body = [](void* out) -> void* {
    *static_cast<Descent*>(out) = descend();
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &descent), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  const auto low = reinterpret_cast<std::uintptr_t>(block);
  std::free(block);

  EXPECT_EQ(descent.floor, low + kStackReserveBytes);
  EXPECT_LT(descent.lowest, descent.floor + kFrameBound);
  EXPECT_GT(descent.lowest, descent.floor - kFrameBound);
}

// The end of the kernel's "[stack]" mapping, read here only to check the engine's own finding.
std::uintptr_t mapped_stack_end() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with("[stack]")) {
      return std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
    }
  }
  return 0;
}

TEST(StackHeadroom, TheInitialThreadStopsAtItsStackLimitBelowTheTopOfItsStack) {
  // The test runner's tests run on the process's initial thread.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  const Descent descent = descend();
  if (limit.rlim_cur == RLIM_INFINITY) {
    // Unbounded: nothing to measure against, so the check never fails.
    EXPECT_EQ(descent.floor, 1u);
    return;
  }
  const std::uintptr_t top = mapped_stack_end();
  ASSERT_NE(top, 0u);
  EXPECT_EQ(descent.floor, top - limit.rlim_cur + kStackReserveBytes);
  EXPECT_LT(descent.lowest, descent.floor + kFrameBound);
  EXPECT_GT(descent.lowest, descent.floor - kFrameBound);
}

}  // namespace
}  // namespace tarn
