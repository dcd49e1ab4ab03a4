// The node or relationship values the store has handed out, one per slot, so binding the same
// record again shares the value built before instead of building another.
//
// A cached value is an immutable snapshot of its record. Every change to a record forgets its
// entry first, so the next binding builds a fresh snapshot while values bound earlier keep the
// old one (and, because the store's property map is then no longer shared with the cache, a
// change made through the map's copy-on-write happens in place unless a value still holds it).
//
// Invariant: an entry, when present, equals what the record would build now.
#pragma once

#include <memory>
#include <vector>

#include "graph/ids.h"

namespace tarn {

template <class Snapshot>
class SnapshotCache {
 public:
  // The cached snapshot of `slot`, or nullptr.
  const std::shared_ptr<const Snapshot>* find(Slot slot) const {
    if (slot >= entries_.size() || !entries_[slot]) return nullptr;
    return &entries_[slot];
  }

  // Keeps `snapshot` for `slot`. May throw std::bad_alloc, leaving the cache as it was.
  void keep(Slot slot, std::shared_ptr<const Snapshot> snapshot) {
    if (slot >= entries_.size()) entries_.resize(std::size_t{slot} + 1);
    entries_[slot] = std::move(snapshot);
  }

  // Drops the entry of a record about to change or go.
  void forget(Slot slot) noexcept {
    if (slot < entries_.size()) entries_[slot].reset();
  }

  // Every slot with an entry: `visit(slot, const Snapshot&)`.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
      if (entries_[slot]) visit(static_cast<Slot>(slot), *entries_[slot]);
    }
  }

 private:
  std::vector<std::shared_ptr<const Snapshot>> entries_;
};

}  // namespace tarn
