// The allocator's threshold for blocks of their own.
#include "lib/heap_threshold.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarn::py {

// Fixes glibc's mmap threshold at 262144 bytes through mallopt, which also switches off its
// dynamic growth, unless either environment variable already names one; without glibc the body is
// empty.
void pin_heap_threshold() {
#if defined(__GLIBC__)
  constexpr int kPinnedBytes = 256 * 1024;
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr) return;
  if (const char* tunables = std::getenv("GLIBC_TUNABLES");
      tunables != nullptr && std::strstr(tunables, "mmap_threshold") != nullptr) {
    return;
  }
  (void)mallopt(M_MMAP_THRESHOLD, kPinnedBytes);
#endif
}

}  // namespace tarn::py
