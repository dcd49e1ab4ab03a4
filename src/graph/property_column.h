// One property key's entries over the nodes of one label (or over every node), laid out by node
// slot, for scans that test a key on many nodes: a scan reads each node's entry from two flat
// arrays instead of the record, its property handle and its block, one dependent load after
// another. The store builds a column the first time a scan asks for it and keeps it current
// through every later write, as it keeps its equality indexes.
//
// A cell holds what the entry's StoredProperty needs: the tag (integers widened to Int64, Null
// for an absent key or a slot not filed) and 8 bytes: the number, the address of a text's
// payload in the node's block, or a boxed value's pointer. A text's address stays good until
// the node's block changes, and every such change files the node again. A text cell also
// carries the code of its text among the column's distinct texts (distinct_texts.h), so a scan that
// groups by the text finds a node's group by the code.
//
// Invariants:
//   1. Every node the column covers has a cell; a cell of any other slot is Null.
//   2. A filed cell reads back as the node's entry for the key: same tag (integers widened),
//      same number, the same text bytes in place, the same boxed value.
//   3. A Text cell carries the code of its text; every other cell carries kNoCode.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graph/distinct_texts.h"
#include "graph/ids.h"
#include "graph/property_block.h"
#include "graph/property_entries.h"
#include "graph/property_keys.h"

namespace tarn {

class PropertyColumn {
 public:
  // The label of a column over every node.
  static constexpr LabelCode kEveryNode = 0xFFFFFFFFu;

  PropertyColumn(LabelCode label, PropertyKey key) : label_(label), key_(key) {}

  LabelCode label() const { return label_; }
  PropertyKey key() const { return key_; }
  // One past the highest slot with a cell.
  std::size_t size() const { return tags_.size(); }

  // The entry of a covered node's slot, as its block's find_or_null gives it (an Integer as an
  // Int64). REQUIRES: slot < size().
  [[gnu::always_inline]] StoredProperty entry(Slot slot) const {
    const PropertyTag tag = tags_[slot];
    if (tag == PropertyTag::Text) {
      return StoredProperty(tag, reinterpret_cast<const unsigned char*>(payloads_[slot]));
    }
    return StoredProperty(tag, reinterpret_cast<const unsigned char*>(&payloads_[slot]));
  }
  PropertyTag tag(Slot slot) const { return tags_[slot]; }
  // Prefetch instructions for a slot's cell, for a caller reading cells far apart.
  void prefetch(Slot slot) const {
    if (slot >= tags_.size()) return;
    __builtin_prefetch(tags_.data() + slot);
    __builtin_prefetch(payloads_.data() + slot);
  }
  // The number of an Int64 cell.
  std::int64_t integer(Slot slot) const { return static_cast<std::int64_t>(payloads_[slot]); }
  // The code of a Text cell's text among texts(); kNoCode for any other cell.
  std::uint32_t text_code(Slot slot) const {
    return slot < codes_.size() ? codes_[slot] : DistinctTexts::kNoCode;
  }
  const DistinctTexts& texts() const { return texts_; }

  // Room for the cells of slots below `slots`, for a build that knows its highest slot.
  void reserve(std::size_t slots) {
    tags_.reserve(slots);
    payloads_.reserve(slots);
  }

  // Makes `slot`'s cell hold the key's entry in `entries`. May throw std::bad_alloc (growing
  // to the slot), after which the column must be dropped.
  void file(Slot slot, const PropertyEntries& entries) {
    if (slot >= tags_.size()) {
      // Grown by doubling the room, not the size: a build files slots in rising order, and
      // room for twice the size each time would move every array at every slot.
      if (slot >= tags_.capacity()) {
        const std::size_t grown =
            std::max<std::size_t>(std::size_t{slot} + 1, tags_.capacity() * 2);
        tags_.reserve(grown);
        payloads_.reserve(grown);
        if (!codes_.empty()) codes_.reserve(grown);
      }
      tags_.resize(std::size_t{slot} + 1, PropertyTag::Null);
      payloads_.resize(std::size_t{slot} + 1, 0);
      if (!codes_.empty()) codes_.resize(std::size_t{slot} + 1, DistinctTexts::kNoCode);
    }
    const StoredProperty found = entries->find_or_null(key_);
    std::uint64_t payload = 0;
    std::uint32_t code = DistinctTexts::kNoCode;
    PropertyTag tag = found.tag();
    switch (tag) {
      case PropertyTag::Int8:
      case PropertyTag::Int16:
      case PropertyTag::Int32:
      case PropertyTag::Int64:
        payload = static_cast<std::uint64_t>(found.integer());
        tag = PropertyTag::Int64;
        break;
      case PropertyTag::Float:
      case PropertyTag::Boxed:
        std::memcpy(&payload, found.payload(), sizeof payload);
        break;
      case PropertyTag::Text:
        payload = reinterpret_cast<std::uintptr_t>(found.payload());
        code = texts_.acquire(found.text());
        break;
      default:
        break;
    }
    release_code(slot);
    tags_[slot] = tag;
    payloads_[slot] = payload;
    if (code != DistinctTexts::kNoCode) {
      if (codes_.empty()) {
        codes_.reserve(tags_.capacity());
        codes_.resize(tags_.size(), DistinctTexts::kNoCode);
      }
      codes_[slot] = code;
    }
  }
  // Empties `slot`'s cell, as for a node the column does not cover.
  void unfile(Slot slot) noexcept {
    if (slot >= tags_.size()) return;
    release_code(slot);
    tags_[slot] = PropertyTag::Null;
    payloads_[slot] = 0;
  }
  // Whether `slot`'s cell reads back as `entry` (a node's find_or_null), for the store's
  // self-check.
  bool holds(Slot slot, const StoredProperty& entry) const {
    if (slot >= tags_.size()) return false;
    const StoredProperty cell = this->entry(slot);
    if (is_integer(entry.tag()))
      return cell.tag() == PropertyTag::Int64 && cell.integer() == entry.integer() &&
             text_code(slot) == DistinctTexts::kNoCode;
    if (cell.tag() != entry.tag()) return false;
    if ((entry.tag() == PropertyTag::Text) != (text_code(slot) != DistinctTexts::kNoCode))
      return false;
    switch (entry.tag()) {
      case PropertyTag::Float:
      case PropertyTag::Boxed:
        return std::memcmp(cell.payload(), entry.payload(), 8) == 0;
      case PropertyTag::Text:
        return cell.payload() == entry.payload() && texts_.text(codes_[slot]) == entry.text();
      default:
        return true;
    }
  }

  // Whether each code's uses are the cells that carry it, for the store's self-check.
  bool codes_counted() const {
    std::vector<std::uint32_t> counted(texts_.size(), 0);
    for (const std::uint32_t code : codes_) {
      if (code == DistinctTexts::kNoCode) continue;
      if (code >= counted.size()) return false;
      ++counted[code];
    }
    std::size_t live = 0;
    for (std::uint32_t code = 0; code < counted.size(); ++code) {
      if (counted[code] != texts_.uses(code)) return false;
      live += counted[code] != 0 ? 1 : 0;
    }
    return live == texts_.live();
  }

 private:
  static bool is_integer(PropertyTag tag) {
    return tag >= PropertyTag::Int8 && tag <= PropertyTag::Int64;
  }

  void release_code(Slot slot) noexcept {
    if (slot < codes_.size() && codes_[slot] != DistinctTexts::kNoCode) {
      texts_.release(codes_[slot]);
      codes_[slot] = DistinctTexts::kNoCode;
    }
  }

  LabelCode label_;
  PropertyKey key_;
  std::vector<PropertyTag> tags_;        // by slot
  std::vector<std::uint64_t> payloads_;  // by slot
  // By slot; empty until the first Text cell, so a column of numbers carries no codes.
  std::vector<std::uint32_t> codes_;
  DistinctTexts texts_;
};

// Columns live at once: enough for a predicate of every key it may read (see
// CompiledExpression's record reads); the least recently asked goes first.
inline constexpr std::size_t kMaxColumns = 8;

}  // namespace tarn
