// Ids to slots for one kind of record, in runs of 1024 ids. Ids are handed out in order and
// never reused, and records made one after another into fresh slots (any bulk load) get ids and
// slots that rise together: such a run is kept as one offset, slot = id + offset, instead of a
// 4-byte entry per id. A run that breaks the pattern (a freed slot reused, an id placed out of
// step) is kept id by id from then on.
//
// The map gives a candidate slot; the caller confirms it against the record there (the id it
// holds), which is what makes an offset run right after deletions: a deleted id's candidate
// holds another id or none. An id-by-id run forgets deleted ids outright.
//
// Invariant: for every live id, candidate(id) is its slot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graph/ids.h"

namespace tarn {

class IdSlotMap {
 public:
  // Ids below end() have been placed (id 0 never is).
  std::uint64_t end() const { return end_; }

  // The slot `id` was placed in, or kNoSlot; the record there must be checked to hold `id`.
  Slot candidate(std::uint64_t id) const {
    if (id == 0 || id >= end_) return kNoSlot;
    const Run& run = runs_[id >> kRunBits];
    if (run.slots) return run.slots[id & kRunMask];
    return static_cast<Slot>(id + run.offset);
  }

  // Makes sure place(end(), slot) neither allocates nor fails. May throw std::bad_alloc;
  // changes nothing observable either way.
  void reserve(Slot slot) {
    const std::uint64_t id = end_;
    const std::size_t run = id >> kRunBits;
    if (run >= runs_.size()) {
      if (runs_.size() == runs_.capacity()) runs_.reserve(runs_.size() * 2 + 4);
      return;  // a run's first id sets its offset
    }
    if (!runs_[run].slots && id + runs_[run].offset != slot) {
      // Out of step: the run becomes id by id, holding the candidates it gave so far.
      auto slots = std::make_unique<Slot[]>(kRunSize);
      const std::uint64_t first = std::uint64_t{run} << kRunBits;
      for (std::uint64_t i = first; i < id; ++i) {
        slots[i - first] = i == 0 ? kNoSlot : static_cast<Slot>(i + runs_[run].offset);
      }
      runs_[run].slots = std::move(slots);
    }
  }
  // Places the next id. REQUIRES: reserve(slot) succeeded since the last place.
  void place(Slot slot) noexcept {
    const std::uint64_t id = end_++;
    const std::size_t run = id >> kRunBits;
    if (run == runs_.size()) {
      runs_.push_back(Run{static_cast<std::int64_t>(slot) - static_cast<std::int64_t>(id), {}});
    } else if (runs_[run].slots) {
      runs_[run].slots[id & kRunMask] = slot;
    }
  }
  // Forgets a live id.
  void erase(std::uint64_t id) noexcept {
    Run& run = runs_[id >> kRunBits];
    if (run.slots) run.slots[id & kRunMask] = kNoSlot;
  }

  // Runs kept id by id, for tests and diagnostics.
  std::size_t listed_runs() const {
    std::size_t listed = 0;
    for (const Run& run : runs_) listed += run.slots ? 1 : 0;
    return listed;
  }
  // For tests that break the store on purpose: makes `id` give `slot`.
  void misplace_for_test(std::uint64_t id, Slot slot) {
    Run& run = runs_[id >> kRunBits];
    if (!run.slots) {
      auto slots = std::make_unique<Slot[]>(kRunSize);
      const std::uint64_t first = (id >> kRunBits) << kRunBits;
      for (std::uint64_t i = 0; i < kRunSize; ++i) {
        slots[i] = first + i == 0 ? kNoSlot : static_cast<Slot>(first + i + run.offset);
      }
      run.slots = std::move(slots);
    }
    run.slots[id & kRunMask] = slot;
  }

 private:
  static constexpr unsigned kRunBits = 10;
  static constexpr std::uint64_t kRunSize = std::uint64_t{1} << kRunBits;
  static constexpr std::uint64_t kRunMask = kRunSize - 1;

  struct Run {
    std::int64_t offset = 0;        // slot = id + offset, while `slots` is null
    std::unique_ptr<Slot[]> slots;  // the slot of each id of the run, kNoSlot once deleted
  };

  std::vector<Run> runs_;
  std::uint64_t end_ = 1;
};

}  // namespace tarn
