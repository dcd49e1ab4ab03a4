// A global allocator for this test binary that counts the allocations made while armed and
// fails a chosen one, so a test can make every allocation of a piece of work fail in turn.
#pragma once

#include <cstdint>

namespace tarn::testing {

// Arms the allocator for the scope: the allocations this thread makes in it are counted, and
// the `fail_at`-th (1-based; 0 fails none) throws std::bad_alloc (or returns null for the
// nothrow forms). Allocations outside every scope, the test framework's among them, are
// neither counted nor failed.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::uint64_t fail_at);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations counted so far in this scope.
  std::uint64_t count() const;
  // Whether the chosen allocation was reached and failed.
  bool failed() const;
};

}  // namespace tarn::testing
