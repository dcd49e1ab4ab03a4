// Reordering a list where it lies: element i takes the place of element order[i], each cycle of
// the permutation followed once, so no second list of the elements is ever held.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace tarn {

// REQUIRES: `order` is a permutation of 0 .. items.size() - 1. `order` is used up: it holds
// the identity afterwards.
template <class Items>
void permute_in_place(Items& items, std::span<std::uint32_t> order) {
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    auto held = std::move(items[start]);
    std::uint32_t at = start;
    while (order[at] != start) {
      const std::uint32_t from = order[at];
      items[at] = std::move(items[from]);
      order[at] = at;
      at = from;
    }
    items[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace tarn
