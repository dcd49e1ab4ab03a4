// Setting up each thread's runtime state on its first entry.
#include "lib/thread_state.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>
#include <new>

#include "base/stack_headroom.h"

namespace tarn::py {
namespace {

// Whether a thread is prepared is kept under a key of the thread library rather than in a
// thread-local: the first use of a thread-local is one of the allocations being prepared for.
// The first keys live in the thread's own descriptor, so setting one allocates nothing.
// Filled under the interpreter lock.
pthread_key_t prepared_key;
bool key_made = false;

// Address space reserved, and given back while a thread is prepared, so that preparing a thread
// that first enters once memory has run out still finds room. Never touched, so it costs no
// memory; under an address-space limit it is room the limit keeps free.
constexpr std::size_t kReserveBytes = std::size_t{4} << 20;
void* reserve = nullptr;

void hold_reserve() {
  if (reserve != nullptr) return;
  void* block =
      mmap(nullptr, kReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  reserve = block == MAP_FAILED ? nullptr : block;
}

void release_reserve() {
  if (reserve == nullptr) return;
  munmap(reserve, kReserveBytes);
  reserve = nullptr;
}

// Any thread-local of this module: the first use of one allocates the thread's block for all.
thread_local bool block_made = false;

[[gnu::noinline]] void set_up_state() {
  block_made = true;
  // Finding the thread's stack bounds asks the C library, which allocates for it.
  thread_stack_floor();
  try {
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void prepare_thread() noexcept {
  if (!key_made) {
    if (pthread_key_create(&prepared_key, nullptr) != 0) return;
    key_made = true;
  }
  if (pthread_getspecific(prepared_key) != nullptr) return;
  release_reserve();
  set_up_state();
  pthread_setspecific(prepared_key, &prepared_key);
  hold_reserve();
}

}  // namespace tarn::py
