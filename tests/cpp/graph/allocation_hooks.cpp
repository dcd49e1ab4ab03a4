// The graph test binary's global operator new: counts allocations and fails one when armed.
#include "allocation_hooks.h"

#include <cstdlib>
#include <new>

namespace {
// The counter is per thread, so arming one thread leaves allocations on the others alone.
thread_local long allocations_before_failure = -1;  // -1: never fail
thread_local long allocations_made = 0;
}  // namespace

long allocations_so_far() { return allocations_made; }
void fail_allocation_after(long n) { allocations_before_failure = n; }

void* operator new(std::size_t size) {
  ++allocations_made;
  // After fail_allocation_after(2), two allocations succeed, taking the count from 2 to 0, and the
  // third throws. Disarming before the throw lets allocations made during handling or a retry
  // succeed.
  if (allocations_before_failure == 0) {
    allocations_before_failure = -1;
    throw std::bad_alloc();
  }
  if (allocations_before_failure > 0) --allocations_before_failure;
  // malloc(0) may return null, which would read as exhaustion, so an empty request asks for one
  // byte.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Goes through the throwing form, so these allocations are counted and can be made to fail too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
