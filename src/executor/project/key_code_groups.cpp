// The growing and hashed halves of KeyCodeGroups: tuples with a code past the direct table's.
#include "executor/project/key_code_groups.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarn {

std::uint32_t* KeyCodeGroups::find_beyond(const std::uint32_t* codes) {
  if (!direct_settled_ && grow_direct(codes)) return &direct_[direct_index(codes)];
  direct_settled_ = true;
  std::uint64_t packed = codes[0] | (std::uint64_t{codes[1]} << 21);
  if (width_ == 3) packed |= std::uint64_t{codes[2]} << 42;
  return find_packed(packed);
}

bool KeyCodeGroups::grow_direct(const std::uint32_t* codes) {
  std::array<std::uint32_t, kMaxParts> bits = bits_;
  std::uint32_t total = 0;
  for (std::size_t k = 0; k < width_; ++k) {
    bits[k] = std::max(bits[k], static_cast<std::uint32_t>(std::bit_width(codes[k])));
    total += bits[k];
  }
  if (total > kMostDirectBits ||
      (total > kDirectBitsAlways && (std::uint64_t{1} << total) > lookups_ * kCellsPerLookup)) {
    return false;
  }
  std::vector<std::uint32_t> direct(std::size_t{1} << total, 0);
  const std::array<std::uint32_t, kMaxParts> old_bits = bits_;
  bits_ = bits;
  for (std::size_t old = 0; old < direct_.size(); ++old) {
    if (direct_[old] == 0) continue;
    std::array<std::uint32_t, kMaxParts> old_codes{};
    std::size_t rest = old;
    for (std::size_t k = 0; k < width_; ++k) {
      old_codes[k] = static_cast<std::uint32_t>(rest & ((std::size_t{1} << old_bits[k]) - 1));
      rest >>= old_bits[k];
    }
    direct[direct_index(old_codes.data())] = direct_[old];
  }
  direct_ = std::move(direct);
  return true;
}

std::uint32_t* KeyCodeGroups::find_packed(std::uint64_t packed) {
  if (given_up_) return nullptr;
  if (packed_.empty()) {
    packed_.assign(64, 0);
    cells_.assign(64, 0);
  }
  const std::uint64_t held = packed + 1;
  std::size_t mask = packed_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(mix_bits(packed)) & mask;
  while (packed_[slot] != 0) {
    if (packed_[slot] == held) return &cells_[slot];
    slot = (slot + 1) & mask;
  }
  // A new tuple. When most lookups meet new ones, the keys are nearly all distinct and a
  // second table only adds a probe to the group table's own. Asked only once many are held:
  // the first lookups of any walk meet new tuples.
  if (held_ >= kTuplesBeforeAsking && held_ * 4 > lookups_ * 3) {
    given_up_ = true;
    return nullptr;
  }
  if ((held_ + 1) * 2 > packed_.size()) {
    grow();
    mask = packed_.size() - 1;
    slot = static_cast<std::size_t>(mix_bits(packed)) & mask;
    while (packed_[slot] != 0) slot = (slot + 1) & mask;
  }
  ++held_;
  packed_[slot] = held;
  return &cells_[slot];
}

void KeyCodeGroups::grow() {
  std::vector<std::uint64_t> packed(packed_.size() * 4, 0);
  std::vector<std::uint32_t> cells(packed.size(), 0);
  const std::size_t mask = packed.size() - 1;
  for (std::size_t old = 0; old < packed_.size(); ++old) {
    if (packed_[old] == 0) continue;
    std::size_t slot = static_cast<std::size_t>(mix_bits(packed_[old] - 1)) & mask;
    while (packed[slot] != 0) slot = (slot + 1) & mask;
    packed[slot] = packed_[old];
    cells[slot] = cells_[old];
  }
  packed_ = std::move(packed);
  cells_ = std::move(cells);
}

}  // namespace tarn
