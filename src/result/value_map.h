// ValueMap: an insertion-ordered map from text key to Value, keys unique.
//
// Entries sit in one vector in insertion order; lookups scan it while the map is small and use
// an open-addressing index of entry positions once it grows. Each index slot also keeps the
// high half of its key's hash, so a probe reads an entry only when that half matches: a miss
// in a big map touches the index alone, not the scattered entries. Erasing the first entry is O(1)
// amortised (a leading gap that is compacted when it becomes half the storage), so draining a
// map from the front is linear, not quadratic. Erasing elsewhere shifts the later entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/value.h"

namespace tarn {

class ValueMap {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  ValueMap() = default;
  // A map of `entries` in their order, its index built in one pass. REQUIRES: no two entries
  // have the same key (as the keys of a dict of plain str do). May throw std::bad_alloc.
  static ValueMap from_distinct(std::vector<Entry> entries);
  ValueMap(const ValueMap& other);
  ValueMap& operator=(const ValueMap& other);
  ValueMap(ValueMap&& other) noexcept;
  ValueMap& operator=(ValueMap&& other) noexcept;
  // Hands the values to the per-thread destruction list (see the depth rule in value.h).
  ~ValueMap();

  std::size_t size() const { return entries_.size() - head_; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return entries_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return entries_.end(); }
  // The i-th entry in insertion order. REQUIRES: i < size().
  const Entry& at_position(std::size_t i) const { return entries_[head_ + i]; }

  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The value under `key`, or nullptr.
  const Value* get(std::string_view key) const;
  Value* get_mutable(std::string_view key);

  // Appends a new key at the end, or replaces the value of an existing key in its place.
  // Returns whether the key was new.
  bool insert_or_assign(std::string key, Value value);
  // Appends when the key is new; otherwise leaves the map unchanged. Returns whether inserted.
  // Both may throw std::bad_alloc, leaving the map as it was.
  bool try_emplace(std::string key, Value value);
  // Removes the key, keeping the others in order. Returns whether it was present.
  bool erase(std::string_view key);
  // Removes every entry for which pred(entry) holds, in one linear pass.
  template <class Pred>
  std::size_t erase_if(Pred pred);
  void clear();
  // Room for `count` entries; the index is then sized for them too, so that filling the map
  // never rebuilds it.
  void reserve(std::size_t count);

 private:
  static constexpr std::size_t kIndexThreshold = 12;
  // A slot: the entry's absolute position + 1 in the low half (0 empty, all ones erased), the
  // high half of its key's hash in the high half.
  using Slot = std::uint64_t;
  static constexpr std::uint32_t kEmptySlot = 0;
  static constexpr std::uint32_t kErasedSlot = 0xFFFFFFFFu;
  static std::uint32_t slot_position(Slot slot) { return static_cast<std::uint32_t>(slot); }
  static std::uint32_t slot_tag(Slot slot) { return static_cast<std::uint32_t>(slot >> 32); }

  // The absolute position of `key`, or npos. `hash` is hash_key(key), needed only once the map
  // has its index.
  std::size_t find_position(std::string_view key) const;
  std::size_t find_position(std::string_view key, std::size_t hash) const;
  void erase_position(std::size_t position);
  // Never throws: when its memory cannot be had the map goes on without an index. Sized for
  // `expected` entries when that is more than there are.
  void rebuild_index(std::size_t expected = 0);
  // Appends an entry whose key is not present; `hash` as for find_position.
  void append_new(std::string key, Value value, std::size_t hash);
  void index_insert(std::size_t position, std::size_t hash);
  void compact();

  std::vector<Entry> entries_;
  std::size_t head_ = 0;  // leading entries already erased
  std::vector<Slot> slots_;
  std::size_t used_slots_ = 0;  // live plus erased slots
};

template <class Pred>
std::size_t ValueMap::erase_if(Pred pred) {
  std::size_t kept = head_;
  for (std::size_t i = head_; i < entries_.size(); ++i) {
    if (pred(static_cast<const Entry&>(entries_[i]))) continue;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  const std::size_t removed = entries_.size() - kept;
  if (removed != 0) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    rebuild_index();
  }
  return removed;
}

}  // namespace tarn
