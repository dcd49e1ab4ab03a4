// ValueMap: insertion-ordered entries with an open-addressing index once the map grows.
#include "result/value_map.h"

#include <algorithm>
#include <functional>
#include <new>

#include "result/value_walk.h"

namespace tarn {

namespace {
// Keeps entries in one vector and answers lookups through find_position, which scans from head_
// while slots_ is empty and otherwise probes slots_ from the key's hash. Inserting looks the key
// up first, then append_new adds one slot or rebuilds the index. Slots hold absolute positions in
// entries_, so code that shifts entries must rebuild the index afterwards; removing the front
// entry shifts nothing and just marks its slot erased and advances head_. Clearing and move
// assignment hand the old contents to a temporary map, whose destructor chooses between freeing in
// place and deferring.
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

std::size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }
}  // namespace

// Duplicates are not detected: two entries with one key would both stay in the order and in
// size(), while lookups reach the earlier one alone.
ValueMap ValueMap::from_distinct(std::vector<Entry> entries) {
  ValueMap map;
  map.entries_ = std::move(entries);
  // Writes into the index without a lookup before each: one pass whose misses overlap.
  map.rebuild_index();
  return map;
}

// The copy drops the leading gap, so with head_ at 2 an entry at position 5 lands at 3. The old
// slots therefore fit only when head_ is 0.
ValueMap::ValueMap(const ValueMap& other) : entries_(other.begin(), other.end()) {
  if (other.head_ == 0 && !other.slots_.empty()) {
    // The positions are the same in the copy: its index is a copy too, no key hashed again.
    try {
      slots_ = other.slots_;
      used_slots_ = other.used_slots_;
      return;
    } catch (const std::bad_alloc&) {
      slots_.clear();  // rebuilt below, or left out as rebuild_index does
    }
  }
  rebuild_index();
}

ValueMap& ValueMap::operator=(const ValueMap& other) {
  if (this != &other) {
    // Copying into a local first means that a failed allocation throws before this map is touched.
    ValueMap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// head_ must return to 0 together with the emptied entries_, since size() subtracts the two: a
// leftover head_ of 5 over 0 entries would wrap to a huge count.
ValueMap::ValueMap(ValueMap&& other) noexcept
    : entries_(std::move(other.entries_)),
      head_(std::exchange(other.head_, 0)),
      slots_(std::move(other.slots_)),
      used_slots_(std::exchange(other.used_slots_, 0)) {
  other.entries_.clear();
  other.slots_.clear();
}

ValueMap& ValueMap::operator=(ValueMap&& other) noexcept {
  if (this != &other) {
    ValueMap old(std::move(*this));  // freed through the destructor's deferral
    entries_ = std::move(other.entries_);
    head_ = std::exchange(other.head_, 0);
    slots_ = std::move(other.slots_);
    used_slots_ = std::exchange(other.used_slots_, 0);
    other.entries_.clear();
    other.slots_.clear();
  }
  return *this;
}

ValueMap::~ValueMap() {
  if (entries_.empty()) return;
  const DirectRelease direct;
  if (direct.allowed) {
    entries_.clear();
    return;
  }
  std::vector<Value> values;
  try {
    // With the room taken here, the push_back calls below cannot reallocate. An exception must not
    // leave a destructor, hence the catch.
    values.reserve(entries_.size());
  } catch (...) {
    return;  // out of memory: freed in place
  }
  for (Entry& entry : entries_) values.push_back(std::move(entry.second));
  defer_release(std::move(values));
}

std::size_t ValueMap::find_position(std::string_view key) const {
  return find_position(key, slots_.empty() ? 0 : hash_key(key));
}

// The probe loop ends because insertions keep at least a quarter of the slots empty. Erased slots
// are stepped over, since the key may have been placed beyond them.
std::size_t ValueMap::find_position(std::string_view key, std::size_t hash) const {
  if (slots_.empty()) {
    for (std::size_t i = head_; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return kNoPosition;
  }
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t probe = hash & mask;; probe = (probe + 1) & mask) {
    const Slot slot = slots_[probe];
    const std::uint32_t position = slot_position(slot);
    if (position == kEmptySlot) return kNoPosition;
    if (position != kErasedSlot && slot_tag(slot) == tag && entries_[position - 1].first == key) {
      return position - 1;
    }
  }
}

ValueMap::const_iterator ValueMap::find(std::string_view key) const {
  const std::size_t position = find_position(key);
  return position == kNoPosition ? end() : entries_.begin() + static_cast<std::ptrdiff_t>(position);
}

const Value* ValueMap::get(std::string_view key) const {
  const std::size_t position = find_position(key);
  return position == kNoPosition ? nullptr : &entries_[position].second;
}

Value* ValueMap::get_mutable(std::string_view key) {
  const std::size_t position = find_position(key);
  return position == kNoPosition ? nullptr : &entries_[position].second;
}

void ValueMap::index_insert(std::size_t position, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  const Slot slot = (static_cast<Slot>(hash >> 32) << 32) | static_cast<Slot>(position + 1);
  for (std::size_t probe = hash & mask;; probe = (probe + 1) & mask) {
    const std::uint32_t held = slot_position(slots_[probe]);
    if (held == kEmptySlot || held == kErasedSlot) {
      // An erased slot was already counted when it was first filled, so reusing it leaves the
      // count alone.
      if (held == kEmptySlot) ++used_slots_;
      slots_[probe] = slot;
      return;
    }
  }
}

void ValueMap::rebuild_index(std::size_t expected) {
  const std::size_t indexed = std::max(size(), expected);
  if (indexed <= kIndexThreshold) {
    slots_.clear();
    used_slots_ = 0;
    return;
  }
  // A power of two lets hash & mask act as a modulo. At most half the slots are filled: 13 entries
  // need 26, giving 32. Without reserve, the 25th entry then triggers the next rebuild, as (24 +
  // 1) * 4 exceeds 96, and the capacity becomes 64.
  std::size_t capacity = 16;
  while (capacity < indexed * 2) capacity *= 2;
  slots_.clear();
  used_slots_ = 0;
  try {
    slots_.resize(capacity, kEmptySlot);
  } catch (const std::bad_alloc&) {
    // Without an index the map is still whole, its lookups scanning the entries; the next
    // insertion tries again. So no change to the entries ever fails for the index's sake.
    slots_.clear();
    return;
  }
  for (std::size_t i = head_; i < entries_.size(); ++i)
    index_insert(i, hash_key(entries_[i].first));
}

void ValueMap::reserve(std::size_t count) {
  entries_.reserve(head_ + count);
  if (count > kIndexThreshold && slots_.size() < count * 2) rebuild_index(count);
}

bool ValueMap::insert_or_assign(std::string key, Value value) {
  const std::size_t hash = slots_.empty() ? 0 : hash_key(key);
  const std::size_t position = find_position(key, hash);
  if (position != kNoPosition) {
    // The old value is destroyed when this block ends, after the new one is in place.
    Value old = std::exchange(entries_[position].second, std::move(value));
    return false;
  }
  append_new(std::move(key), std::move(value), hash);
  return true;
}

bool ValueMap::try_emplace(std::string key, Value value) {
  const std::size_t hash = slots_.empty() ? 0 : hash_key(key);
  if (find_position(key, hash) != kNoPosition) return false;
  append_new(std::move(key), std::move(value), hash);
  return true;
}

// The entry goes in first, so a rebuild already covers it and index_insert must not follow. A hash
// of 0 passed without an index is not used: rebuild_index hashes the keys itself.
void ValueMap::append_new(std::string key, Value value, std::size_t hash) {
  entries_.emplace_back(std::move(key), std::move(value));
  if (slots_.empty()) {
    if (size() > kIndexThreshold) rebuild_index();
  } else if ((used_slots_ + 1) * 4 > slots_.size() * 3) {
    rebuild_index();
  } else {
    index_insert(entries_.size() - 1, hash);
  }
}

bool ValueMap::erase(std::string_view key) {
  const std::size_t position = find_position(key);
  if (position == kNoPosition) return false;
  erase_position(position);
  return true;
}

void ValueMap::erase_position(std::size_t position) {
  if (position == head_) {
    // The front: leave a gap instead of shifting everything after it.
    if (!slots_.empty()) {
      const std::size_t mask = slots_.size() - 1;
      // The key must be hashed before the entry is moved out below. The slot becomes erased rather
      // than empty so that probes for keys placed beyond it carry on.
      for (std::size_t probe = hash_key(entries_[position].first) & mask;;
           probe = (probe + 1) & mask) {
        if (slot_position(slots_[probe]) == position + 1) {
          slots_[probe] = kErasedSlot;
          break;
        }
      }
    }
    Entry gone = std::move(entries_[position]);
    entries_[position] = Entry();
    ++head_;
    if (head_ == entries_.size()) {
      clear();
    } else if (head_ >= 16 && head_ * 2 >= entries_.size()) {
      // With 40 entries this comes at the 20th front removal and shifts the 20 live ones. A
      // compaction never shifts more entries than were removed since the gap began.
      compact();
    }
    return;
  }
  Entry gone = std::move(entries_[position]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  rebuild_index();
}

void ValueMap::compact() {
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
  head_ = 0;
  rebuild_index();
}

void ValueMap::clear() { ValueMap old(std::move(*this)); }

}  // namespace tarn
