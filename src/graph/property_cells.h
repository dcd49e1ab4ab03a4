// The property blocks of one kind of record, by slot: 8 bytes per slot, holding a small block's
// entries in place or a handle into a table for a larger one.
//
// A typical relationship carries one small property (a year, a weight, a flag), whose entry
// takes 3 to 6 bytes; a 16-byte block in a side table behind a 4-byte handle in the record
// costs it 20 bytes and a second random load per read. Here it costs 8, found straight from the
// slot. Cells come in chunks made when the first record of their range gets properties, so a
// store whose records carry none pays nothing.
//
// Cell layout: byte 7 holds the length of the entries in bytes 0..6 (0 for no properties), or
// kInTable with the table handle in bytes 0..3. Entries are encoded as in a PropertyBlock.
//
// Invariants:
//   1. A block sits in the table exactly when its entries do not fit in the cell (so never an
//      empty one); each table handle belongs to one cell.
//   2. The cell of a vacant slot is empty (or its chunk absent).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graph/ids.h"
#include "graph/property_block.h"
#include "graph/property_entries.h"
#include "graph/property_table.h"

namespace tarn {

// A record's block as read from its cell: find() walks the stored bytes in place, so what it
// returns stays valid until the record changes; operator* gives the block as a PropertyBlock
// (a copy of the entries when they sit in the cell) for the conversions that take one.
// REQUIRES: outlives every use of operator*'s result.
class PropertyBlockRef {
 public:
  explicit PropertyBlockRef(const PropertyBlock& block) : table_block_(&block) {}
  // The entries of an inline cell: `length` bytes at `cell`, which holds zeros past them up to
  // its 7th byte.
  PropertyBlockRef(const unsigned char* cell, std::size_t length) : bytes_(cell), length_(length) {
    std::array<unsigned char, 16> inline_form{};
    std::memcpy(inline_form.data(), cell, 7);
    inline_form[PropertyBlock::kInlineBytes] = static_cast<unsigned char>(length);
    new (&local_) PropertyBlock(PropertyBlock::from_self_contained(inline_form));
  }
  // The copy owns nothing (no heap bytes, no boxed value), so it needs no destructor: a read
  // then costs no walk over the entries to free them.
  ~PropertyBlockRef() {}
  PropertyBlockRef(const PropertyBlockRef&) = delete;
  PropertyBlockRef& operator=(const PropertyBlockRef&) = delete;

  bool empty() const { return table_block_ != nullptr ? table_block_->empty() : length_ == 0; }
  // The entries where they are stored.
  PropertyEntries entries() const {
    return PropertyEntries(table_block_ != nullptr
                               ? table_block_->bytes()
                               : std::span<const unsigned char>(bytes_, length_));
  }
  std::optional<StoredProperty> find(PropertyKey key) const { return entries().find(key); }
  const PropertyBlock& operator*() const {
    return table_block_ != nullptr ? *table_block_ : local_;
  }
  const PropertyBlock* operator->() const { return &**this; }

 private:
  const PropertyBlock* table_block_ = nullptr;
  const unsigned char* bytes_ = nullptr;
  std::size_t length_ = 0;
  union {
    PropertyBlock local_;  // made only for an inline cell
  };
};

class PropertyCells {
 public:
  PropertyBlockRef get(Slot slot) const {
    const Cell* cell = find_cell(slot);
    if (cell == nullptr) return PropertyBlockRef(kEmptyCell, 0);
    if (cell->bytes[kTagByte] == kInTable) return PropertyBlockRef(table_.get(cell->handle()));
    return PropertyBlockRef(cell->bytes, cell->bytes[kTagByte]);
  }

  // Asks for the slot's cell ahead of a read of its entries; nothing waits for it.
  void prefetch(Slot slot) const {
    if (const Cell* cell = find_cell(slot)) __builtin_prefetch(cell);
  }

  // The slot's entries where they are stored, without the block form get() offers.
  PropertyEntries entries(Slot slot) const {
    const Cell* cell = find_cell(slot);
    if (cell == nullptr) return PropertyEntries(std::span<const unsigned char>());
    const unsigned char tag = cell->bytes[kTagByte];
    if (tag == kInTable) return PropertyEntries(table_.get(cell->handle()).bytes());
    return PropertyEntries(std::span<const unsigned char>(cell->bytes, tag));
  }

  // visit(slot, entries(slot)) for every slot below `count` in order, while it returns true;
  // the chunk of each run of slots is found once, not per slot.
  template <class Visit>
  void for_each_entries(Slot count, Visit&& visit) const {
    for (std::size_t first = 0; first < count; first += kChunkSize) {
      const std::size_t chunk = first >> kChunkBits;
      const Cell* cells = chunk < chunks_.size() ? chunks_[chunk].get() : nullptr;
      const auto last = static_cast<Slot>(std::min<std::size_t>(count, first + kChunkSize));
      for (auto slot = static_cast<Slot>(first); slot < last; ++slot) {
        PropertyEntries entries{std::span<const unsigned char>()};
        if (cells != nullptr) {
          const Cell& cell = cells[slot - first];
          const unsigned char tag = cell.bytes[kTagByte];
          entries = tag == kInTable
                        ? PropertyEntries(table_.get(cell.handle()).bytes())
                        : PropertyEntries(std::span<const unsigned char>(cell.bytes, tag));
        }
        if (!visit(slot, entries)) return;
      }
    }
  }

  // Makes sure put(slot, block) neither allocates nor fails. May throw std::bad_alloc; changes
  // nothing observable either way.
  void reserve(Slot slot, const PropertyBlock& block);
  // Gives the slot `block` (an empty one clears it), freeing what it held.
  // REQUIRES: reserve(slot, block) succeeded since the last change.
  void put(Slot slot, PropertyBlock block) noexcept;
  // The slot's block with `key` overwritten in place (PropertyBlock::overwrite_in_place); false,
  // changing nothing, when that cannot be done.
  bool overwrite_in_place(Slot slot, PropertyKey key, const Value& value);

  // What breaks the invariants, for the store's self-check: `live(slot)` tells occupied slots,
  // and the blocks' own faults are reported with `key_count`. Empty when sound.
  template <class Live>
  std::string fault(Slot slot_count, Live&& live, std::size_t key_count) const;

  // For tests that break the store on purpose.
  PropertyTable& table() { return table_; }

 private:
  static constexpr std::size_t kTagByte = 7;
  static constexpr std::size_t kInlineRoom = 7;
  static constexpr unsigned char kInTable = 0xFF;
  static constexpr unsigned kChunkBits = 12;
  static constexpr unsigned char kEmptyCell[8] = {};
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

  struct Cell {
    unsigned char bytes[8];
    PropertyHandle handle() const {
      PropertyHandle handle;
      std::memcpy(&handle, bytes, sizeof handle);
      return handle;
    }
  };
  static_assert(sizeof(Cell) == 8);

  const Cell* find_cell(Slot slot) const {
    const std::size_t chunk = slot >> kChunkBits;
    if (chunk >= chunks_.size() || !chunks_[chunk]) return nullptr;
    return &chunks_[chunk][slot & (kChunkSize - 1)];
  }
  Cell* find_cell(Slot slot) {
    return const_cast<Cell*>(static_cast<const PropertyCells&>(*this).find_cell(slot));
  }
  // Whether the block's entries fit in a cell.
  static bool fits(const PropertyBlock& block) {
    return !block.on_heap() && block.bytes().size() <= kInlineRoom;
  }

  std::vector<std::unique_ptr<Cell[]>> chunks_;  // null where no slot had properties yet
  PropertyTable table_;                          // blocks too large for their cell
};

template <class Live>
std::string PropertyCells::fault(Slot slot_count, Live&& live, std::size_t key_count) const {
  std::vector<bool> used(table_.size(), false);
  for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
    if (!chunks_[chunk]) continue;
    for (std::size_t i = 0; i < kChunkSize; ++i) {
      const Cell& cell = chunks_[chunk][i];
      const Slot slot = static_cast<Slot>((chunk << kChunkBits) + i);
      const unsigned char tag = cell.bytes[kTagByte];
      if (tag == 0) continue;
      const std::string where = "property cell of slot " + std::to_string(slot);
      if (slot >= slot_count || !live(slot)) return where + " is vacant but not empty";
      if (tag == kInTable) {
        const PropertyHandle handle = cell.handle();
        if (handle == kNoProperties || handle >= used.size() || used[handle]) {
          return where + " has a bad table handle";
        }
        used[handle] = true;
        if (fits(table_.get(handle))) return where + " keeps a small block in the table";
      } else if (tag > kInlineRoom) {
        return where + " has a bad length";
      }
      if (std::string broken = get(slot)->fault(key_count); !broken.empty()) {
        return where + " holds a block with " + broken;
      }
    }
  }
  for (PropertyHandle handle : table_.free_handles()) {
    if (handle == kNoProperties || handle >= used.size() || used[handle] ||
        !table_.get(handle).empty()) {
      return "free property handle " + std::to_string(handle) + " is in use";
    }
  }
  std::size_t in_use = 1 + table_.free_handles().size();  // handle 0 and the free ones
  for (bool claimed : used) in_use += claimed ? 1 : 0;
  if (in_use != table_.size()) return "a property table block belongs to no cell";
  return {};
}

}  // namespace tarn
