// CollectorPause: the interpreter's cyclic garbage collector held off while the module makes a
// run of result rows. Every object a row's conversion makes is new and reachable from that row
// alone, so no collection could free any of them; yet each dict counts toward the collector's
// thresholds, and the allocations of 100,000 rows start some 140 young collections and, in a
// program that keeps a large heap, a full one that walks every tracked object it holds (some
// 30 ms over a caller's million tuples). Paused, the rows start none: the count they add stays,
// so the first allocation after the pause starts the collection they were due, once.
#pragma once

#include <cstddef>

#include "lib/py_error.h"

namespace tarn::py {

// Runs of fewer rows are made without a pause: its three calls into the gc module cost more
// than the collections so few dicts could start.
inline constexpr std::size_t kRowsWorthPausing = 64;

class CollectorPause {
 public:
  // Pauses the collector if it runs; one the caller disabled stays disabled, and so does every
  // pause when the gc module's functions were not found at import.
  CollectorPause();
  // Enables it again if this pause disabled it, keeping the exception pending (if any).
  ~CollectorPause();
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  bool paused_ = false;
};

// At import: finds gc.isenabled, gc.disable and gc.enable, kept for the process.
[[nodiscard]] PyResult<void> setup_collector_pause();

}  // namespace tarn::py
