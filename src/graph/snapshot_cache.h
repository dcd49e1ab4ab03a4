// The node or relationship values the store has handed out, so binding the same record again
// shares the value built before instead of building another.
//
// A cached value is an immutable snapshot of its record. Every change to a record forgets its
// entry first, so the next binding builds a fresh snapshot while values bound earlier keep the
// old one.
//
// Between statements the cache is bounded and direct-mapped: a slot has one place (its low
// bits), and keeping a value for another slot that lands there pushes out the one held. Binding
// a record again while its value is held is one lookup. A value pushed out that only the cache
// held is refilled in place for the record taking its place, so a scan over many records reuses
// a few values' memory instead of allocating and freeing per record. A value pushed out while
// something else (a row) still holds it moves aside until the statement ends, so within a
// statement each record still has one value however many rows bind it; end_statement() lets
// those go, and the cache is back to at most kMaxEntries values.
//
// Invariant: an entry, when present, equals what the record would build now.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graph/ids.h"

namespace tarn {

template <class Snapshot>
class SnapshotCache {
 public:
  static constexpr std::size_t kMaxEntries = std::size_t{1} << 10;

  // The cached snapshot of `slot`, or nullptr.
  const std::shared_ptr<const Snapshot>* find(Slot slot) const {
    if (entries_.empty()) return nullptr;
    const Entry& entry = entries_[slot & (entries_.size() - 1)];
    if (entry.slot == slot && entry.snapshot) return &entry.snapshot;
    if (spilled_.empty()) return nullptr;
    auto aside = spilled_.find(slot);
    return aside == spilled_.end() ? nullptr : &aside->second;
  }

  // The snapshot of another slot that holds `slot`'s place when nothing outside the cache holds
  // it any more, taken out so the caller may refill it for `slot` instead of building anew;
  // nullptr otherwise. Every snapshot kept was made as a non-const object, so the caller may
  // cast the constness away.
  std::shared_ptr<const Snapshot> take_unshared(Slot slot) noexcept {
    if (entries_.empty()) return nullptr;
    Entry& entry = entries_[slot & (entries_.size() - 1)];
    if (!entry.snapshot || entry.snapshot.use_count() != 1) return nullptr;
    return std::move(entry.snapshot);
  }

  // Keeps `snapshot` for `slot`, dropping whatever held its place. May throw std::bad_alloc,
  // leaving the cache as it was. REQUIRES: `snapshot` was made non-const (see take_unshared).
  // REQUIRES: find(slot) found nothing.
  void keep(Slot slot, std::shared_ptr<const Snapshot> snapshot) {
    if (slot >= entries_.size() && entries_.size() < kMaxEntries) grow(slot);
    Entry& entry = entries_[slot & (entries_.size() - 1)];
    if (entry.snapshot && entry.slot != slot && entry.snapshot.use_count() > 1) {
      spilled_.emplace(entry.slot, entry.snapshot);
    }
    entry.slot = slot;
    entry.snapshot = std::move(snapshot);
  }

  // Drops the entry of a record about to change or go.
  void forget(Slot slot) noexcept {
    if (entries_.empty()) return;
    Entry& entry = entries_[slot & (entries_.size() - 1)];
    if (entry.slot == slot) entry.snapshot.reset();
    if (!spilled_.empty()) spilled_.erase(slot);
  }

  // Lets go of the values moved aside during the statement.
  void end_statement() noexcept {
    if (!spilled_.empty())
      std::unordered_map<Slot, std::shared_ptr<const Snapshot>>().swap(spilled_);
  }

  // Every slot with an entry: `visit(slot, const Snapshot&)`.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.snapshot) visit(entry.slot, *entry.snapshot);
    }
    for (const auto& [slot, snapshot] : spilled_) visit(slot, *snapshot);
  }

 private:
  struct Entry {
    Slot slot = kNoSlot;
    std::shared_ptr<const Snapshot> snapshot;
  };

  // Room for `slot` without sharing a place, up to the bound; entries keep their places, as a
  // larger power of two only adds high bits.
  void grow(Slot slot) {
    const std::size_t size =
        std::min(kMaxEntries, std::max<std::size_t>(64, std::bit_ceil(std::size_t{slot} + 1)));
    std::vector<Entry> grown(size);
    for (Entry& entry : entries_) {
      if (entry.snapshot) grown[entry.slot & (size - 1)] = std::move(entry);
    }
    entries_ = std::move(grown);
  }

  std::vector<Entry> entries_;  // empty or a power of two long
  // Pushed out while held elsewhere, by slot; never a slot that also has its place above.
  std::unordered_map<Slot, std::shared_ptr<const Snapshot>> spilled_;
};

}  // namespace tarn
