// The replaceable global operator new and delete of this binary, over malloc and free.
#include "counting_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarn::testing {
namespace {

// Each replaceable form of new ends in allocate_or_throw or allocate_or_null, which ask
// should_fail first and only then go to allocate for real memory. A FailingAllocations scope
// resets and arms these variables, and its destructor disarms them. Being thread_local, they keep
// a scope to the thread that opened it, and being plain constants at start, they need no
// allocation of their own when operator new reads them.
thread_local bool armed = false;
thread_local std::uint64_t counted = 0;
thread_local std::uint64_t fail_at_count = 0;
thread_local bool fired = false;

// Whether this allocation is the one to fail.
bool should_fail() {
  if (!armed) return false;
  // The count rises before the comparison, so the first armed allocation is number 1 and a target
  // of 0 is not met. With a target of 3, calls 1 and 2 pass, call 3 fails, and call 4 passes again
  // because the test is for equality.
  ++counted;
  if (counted != fail_at_count) return false;
  fired = true;
  return true;
}

void* allocate(std::size_t size, std::size_t alignment) {
  // malloc(0) may return null, which allocate_or_throw would take for exhausted memory, while
  // operator new must give a usable pointer even for size 0.
  if (size == 0) size = 1;
  // malloc already meets alignments up to max_align_t. Blocks from posix_memalign may also go to
  // free, which is why the aligned and plain deletes below can share it.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* memory = nullptr;
  return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  if (should_fail()) throw std::bad_alloc();
  void* memory = allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  if (should_fail()) return nullptr;
  return allocate(size, alignment);
}

}  // namespace

FailingAllocations::FailingAllocations(std::uint64_t fail_at) {
  // There is one set of counters per thread, not per object, so scopes must not nest: an inner one
  // would restart the count and disarm the outer one when it ends.
  counted = 0;
  fail_at_count = fail_at;
  fired = false;
  armed = true;
}

FailingAllocations::~FailingAllocations() { armed = false; }

std::uint64_t FailingAllocations::count() const { return counted; }
bool FailingAllocations::failed() const { return fired; }

}  // namespace tarn::testing

using tarn::testing::allocate_or_null;
using tarn::testing::allocate_or_throw;

constexpr std::size_t kDefaultAlignment = alignof(std::max_align_t);

void* operator new(std::size_t size) { return allocate_or_throw(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, kDefaultAlignment); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
