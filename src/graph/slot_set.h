// An insertion-ordered set of slots, the building block of the label index.
//
// Members sit in a dense array in the order they were added; removal leaves a hole that later
// compaction closes, so a scan lists the members in insertion order and costs O(members).
// The set does not know which slot sits where: the owner keeps each member's position and is
// told, through the `moved` callback, when compaction shifts a member.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/ids.h"

namespace tarn {

using SetPosition = std::uint32_t;

class SlotSet {
 public:
  std::uint64_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Makes sure the next `add` neither allocates nor fails. May throw std::bad_alloc; changes no
  // member either way, though it may compact (reporting each shifted member to `moved`).
  template <class Moved>
  void reserve_one(Moved&& moved) {
    if (entries_.size() >= kMaxEntries && live_ < entries_.size()) compact(moved);
    if (entries_.size() < entries_.capacity()) return;
    std::size_t grown = entries_.capacity() < 4 ? 4 : entries_.capacity() * 2;
    entries_.reserve(grown);
  }

  // REQUIRES: reserve_one() succeeded since the last add. Returns the member's position.
  SetPosition add(Slot slot) noexcept {
    entries_.push_back(slot);
    ++live_;
    return static_cast<SetPosition>(entries_.size() - 1);
  }

  // REQUIRES: `position` holds a member. `moved(slot, new_position)` is called for every member
  // that compaction shifts.
  template <class Moved>
  void remove(SetPosition position, Moved&& moved) noexcept {
    entries_[position] = kNoSlot;
    --live_;
    if (position + 1 == entries_.size()) {
      while (!entries_.empty() && entries_.back() == kNoSlot) entries_.pop_back();
      return;
    }
    if (entries_.size() - live_ > live_ + kSlack) compact(moved);
  }

  template <class Visit>
  void for_each(Visit&& visit) const {
    for (Slot slot : entries_) {
      if (slot != kNoSlot) visit(slot);
    }
  }
  // The entries array, holes included, for the store's self-check.
  std::size_t positions() const { return entries_.size(); }
  // The member at `position`, or kNoSlot for a hole or a position past the end.
  Slot at(SetPosition position) const {
    return position < entries_.size() ? entries_[position] : kNoSlot;
  }

  // As for_each, stopping when `visit(slot)` returns false.
  template <class Visit>
  void for_each_until(Visit&& visit) const {
    for (Slot slot : entries_) {
      if (slot != kNoSlot && !visit(slot)) return;
    }
  }

 private:
  // Positions are 32-bit; a set holds at most one entry per slot, so it compacts before its
  // array would outgrow them.
  static constexpr std::size_t kMaxEntries = kNoSlot;
  static constexpr std::uint64_t kSlack = 16;

  template <class Moved>
  void compact(Moved& moved) noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Slot slot = entries_[i];
      if (slot == kNoSlot) continue;
      if (kept != i) {
        entries_[kept] = slot;
        moved(slot, static_cast<SetPosition>(kept));
      }
      ++kept;
    }
    entries_.resize(kept);
  }

  std::vector<Slot> entries_;
  std::uint64_t live_ = 0;
};

}  // namespace tarn
