// The distinct texts of one property column, each under a small code its cells carry, so that
// a scan grouping or counting distinct values by the text hashes and compares each distinct text
// once, then finds every later node's text by its code alone.
//
// Invariants:
//   1. A code in use names one text, and no two codes in use name equal texts.
//   2. uses(code) is the number of cells that carry the code; a code no cell carries is free and
//      is given to the next new text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/same_bytes.h"
#include "base/text_hash.h"

namespace tarn {

class DistinctTexts {
 public:
  static constexpr std::uint32_t kNoCode = 0xFFFFFFFFu;

  // One past the highest code ever given: a table by code needs this many entries.
  std::size_t size() const { return texts_.size(); }
  // Codes in use.
  std::size_t live() const { return live_; }
  std::string_view text(std::uint32_t code) const { return texts_[code]; }
  std::uint32_t uses(std::uint32_t code) const { return uses_[code]; }

  // The code of `text`, given it when new, with one use more. May throw std::bad_alloc, after
  // which the codes must be dropped with the column that holds them.
  std::uint32_t acquire(std::string_view text) {
    const std::uint64_t hash = text_hash(text.data(), text.size());
    if ((live_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    std::size_t at = hash & (slots_.size() - 1);
    for (; slots_[at] != kNoCode; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint32_t code = slots_[at];
      if (hashes_[code] == hash && texts_[code].size() == text.size() &&
          same_bytes(texts_[code].data(), text.data(), text.size())) {
        ++uses_[code];
        return code;
      }
    }
    std::uint32_t code = 0;
    if (!free_.empty()) {
      code = free_.back();
      texts_[code].assign(text);
      free_.pop_back();
    } else {
      code = static_cast<std::uint32_t>(texts_.size());
      texts_.emplace_back(text);
      hashes_.emplace_back();
      uses_.emplace_back();
    }
    hashes_[code] = hash;
    uses_[code] = 1;
    slots_[at] = code;
    ++live_;
    return code;
  }

  // One use fewer of `code`; at none it is free. REQUIRES: a code in use.
  void release(std::uint32_t code) noexcept {
    if (--uses_[code] != 0) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = hashes_[code] & mask;
    while (slots_[hole] != code) hole = (hole + 1) & mask;
    // Linear probing keeps no tombstones: each later entry of the run whose home is not
    // between the hole and itself moves back into the hole.
    for (std::size_t next = (hole + 1) & mask; slots_[next] != kNoCode; next = (next + 1) & mask) {
      const std::size_t home = hashes_[slots_[next]] & mask;
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = kNoCode;
    texts_[code].clear();
    texts_[code].shrink_to_fit();
    --live_;
    // Capacity reserved when the code was given, so this cannot throw.
    free_.push_back(code);
  }

 private:
  void rehash(std::size_t size) {
    free_.reserve(texts_.size() + size / 2);
    std::vector<std::uint32_t> slots(size, kNoCode);
    for (std::uint32_t code = 0; code < texts_.size(); ++code) {
      if (uses_[code] == 0) continue;
      std::size_t at = hashes_[code] & (size - 1);
      while (slots[at] != kNoCode) at = (at + 1) & (size - 1);
      slots[at] = code;
    }
    slots_ = std::move(slots);
  }

  std::vector<std::string> texts_;     // by code; empty when free
  std::vector<std::uint64_t> hashes_;  // by code
  std::vector<std::uint32_t> uses_;    // by code; 0 when free
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> slots_;  // open addressing over codes in use, kNoCode empty
  std::size_t live_ = 0;
};

}  // namespace tarn
