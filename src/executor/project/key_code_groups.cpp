// The hashed half of KeyCodeGroups: tuples with a code of 16 or more.
#include "executor/project/key_code_groups.h"

#include <utility>

namespace tarn {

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
