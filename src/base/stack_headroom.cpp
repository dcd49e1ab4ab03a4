// Finds the running thread's stack bounds once per thread, without opening any file.
//
// A thread the C library started knows its own stack block. The process's initial thread has
// none: the C library would read the kernel's memory map (a file) to find it, so its bounds are
// worked out here instead, from the stack limit and the top of the stack, which the kernel
// marks by placing the program's file name there (the auxiliary vector's AT_EXECFN).
#include "base/stack_headroom.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace tarn::stack_detail {

constinit thread_local std::uintptr_t floor = 0;

namespace {

constexpr std::uintptr_t kUnknown = 0;

std::uintptr_t here() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The low end of the initial thread's stack: its top less the stack limit, the most the kernel
// lets it grow to. Unknown when unlimited (then it grows until it meets another mapping) or when
// the running frame is not inside the range found (the thread runs on a stack of its own).
std::uintptr_t initial_thread_stack_low() noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
  const auto name = static_cast<std::uintptr_t>(getauxval(AT_EXECFN));
  if (name == 0) return kUnknown;
  // The name is the last thing the kernel copied in: the stack's top is one pointer above its
  // end, at the end of the page.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t name_end =
      name + std::strlen(reinterpret_cast<const char*>(name)) + 1 + sizeof(void*);
  const std::uintptr_t top = (name_end + page - 1) / page * page;
  const std::uintptr_t size = limit.rlim_cur;
  const std::uintptr_t frame = here();
  if (frame >= top || top - frame >= size) return kUnknown;
  return top - size;
}

// The low end of a thread's stack as the C library started it, guard pages included.
std::uintptr_t started_thread_stack_low() noexcept {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return kUnknown;
  void* low = nullptr;
  std::size_t size = 0;
  const int status = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (status != 0 || size == 0) return kUnknown;
  const auto begin = reinterpret_cast<std::uintptr_t>(low);
  const std::uintptr_t frame = here();
  if (frame < begin || frame - begin >= size) return kUnknown;
  return begin;
}

}  // namespace

std::uintptr_t find_floor() noexcept {
  const bool initial_thread = gettid() == getpid();
  const std::uintptr_t low =
      initial_thread ? initial_thread_stack_low() : started_thread_stack_low();
  floor = low == kUnknown ? 1 : low + kStackReserveBytes;
  return floor;
}

}  // namespace tarn::stack_detail
