// Reads the running thread's stack bounds once per thread and compares the current frame
// against them.
#include "base/stack_headroom.h"

#include <pthread.h>

#include <cstdint>

namespace tarn {
namespace {

// The lowest usable address of this thread's stack (stacks grow down on every target we
// build for), or 0 when unknown.
std::uintptr_t read_stack_low() noexcept {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  const int status = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (status != 0 || size == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(low);
}

}  // namespace

bool stack_nearly_exhausted() noexcept {
  thread_local const std::uintptr_t stack_low = read_stack_low();
  if (stack_low == 0) return false;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < stack_low + kStackReserveBytes;
}

}  // namespace tarn
