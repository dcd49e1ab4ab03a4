// The flat bucket table of an equality index: probing, growth, and removal by back shifts.
#include "graph/slot_buckets.h"

#include <algorithm>
#include <bit>

namespace tarn {

std::size_t SlotBuckets::find_entry(std::uint64_t hash) const {
  if (entries_.empty()) return entries_.size();
  for (std::size_t at = home(hash);; at = (at + 1) & mask()) {
    const Entry& entry = entries_[at];
    if (entry.count == 0) return entries_.size();
    if (entry.hash == hash) return at;
  }
}

std::uint32_t SlotBuckets::add(std::uint64_t hash, Slot slot) {
  std::size_t at = find_entry(hash);
  if (at == entries_.size()) {
    if ((used_ + 1) * 8 > entries_.size() * 7) grow();
    at = home(hash);
    while (entries_[at].count != 0) at = (at + 1) & mask();
    entries_[at] = Entry{hash, 1, slot};
    ++used_;
    return 0;
  }
  Entry& entry = entries_[at];
  if (entry.count == 1) {
    std::uint32_t number;
    if (!free_lists_.empty()) {
      number = free_lists_.back();
    } else {
      number = static_cast<std::uint32_t>(lists_.size());
      lists_.emplace_back();
      // Room for every list to be freed, so a removal never allocates.
      free_lists_.reserve(lists_.size());
    }
    std::vector<Slot>& list = lists_[number];
    list.reserve(2);
    list.push_back(entry.held);
    list.push_back(slot);
    if (!free_lists_.empty() && free_lists_.back() == number) free_lists_.pop_back();
    entry.held = number;
    entry.count = 2;
    return 1;
  }
  lists_[entry.held].push_back(slot);
  return entry.count++;
}

SlotBuckets::Removed SlotBuckets::remove(std::uint64_t hash, std::uint32_t position,
                                         Slot slot) noexcept {
  const std::size_t at = find_entry(hash);
  if (at == entries_.size()) return {};
  Entry& entry = entries_[at];
  if (entry.count == 1) {
    if (position != 0 || entry.held != slot) return {};
    erase_entry(at);
    return {true, kNoSlot};
  }
  std::vector<Slot>& list = lists_[entry.held];
  if (position >= list.size() || list[position] != slot) return {};
  const Slot last = list.back();
  list[position] = last;
  list.pop_back();
  --entry.count;
  const Removed removed{true, position < list.size() ? last : kNoSlot};
  if (entry.count == 1) {
    free_lists_.push_back(entry.held);  // capacity reserved when the list was made
    entry.held = list.front();
    std::vector<Slot>().swap(list);
  }
  return removed;
}

void SlotBuckets::grow() {
  const std::size_t size = std::max<std::size_t>(16, entries_.size() * 2);
  std::vector<Entry> old(size);
  old.swap(entries_);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
  for (const Entry& entry : old) {
    if (entry.count == 0) continue;
    std::size_t at = home(entry.hash);
    while (entries_[at].count != 0) at = (at + 1) & mask();
    entries_[at] = entry;
  }
}

void SlotBuckets::erase_entry(std::size_t at) noexcept {
  // Each later entry of the run moves back into the hole when the hole lies between its home
  // and where it sits, so every entry stays reachable from its home without a gap.
  std::size_t hole = at;
  for (std::size_t next = (hole + 1) & mask(); entries_[next].count != 0;
       next = (next + 1) & mask()) {
    const std::size_t from_home = (next - home(entries_[next].hash)) & mask();
    if (from_home >= ((next - hole) & mask())) {
      entries_[hole] = entries_[next];
      hole = next;
    }
  }
  entries_[hole] = Entry{};
  --used_;
}

}  // namespace tarn
