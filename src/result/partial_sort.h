// The first elements of an order without sorting the rest, in stretches a caller can stop.
//
// It gives std::partial_sort's answer for a strict weak order with no ties (ties broken by
// position, as every caller's `less` does), but asks `proceed()` between stretches: over
// millions of elements and a prefix of as many, a bounded selection runs for seconds.
#pragma once

#include <algorithm>
#include <cstddef>

#include "result/stable_sort.h"

namespace tarn {

// Puts the `middle - first` smallest elements of [first, last) by `less` in order at the front;
// the others follow in no particular order. `proceed()` is asked after every kSortStretch
// elements placed; the first false it answers ends the selection with every element kept but
// not in order, and the selection answers false.
// REQUIRES: `less` is a strict weak order.
template <class RandomIt, class Less, class Proceed>
bool partial_sort_by(RandomIt first, RandomIt middle, RandomIt last, Less less, Proceed&& proceed) {
  if (middle == first) return true;
  std::size_t placed = 0;
  auto stretch_ends = [&] { return ++placed % kSortStretch == 0 && !proceed(); };
  // The kept elements as a heap with the greatest at the front, built one at a time.
  for (RandomIt end = first + 1; end <= middle; ++end) {
    if (stretch_ends()) return false;
    std::push_heap(first, end, less);
  }
  // A later element takes the greatest one's place only when it is less.
  for (RandomIt next = middle; next != last; ++next) {
    if (stretch_ends()) return false;
    if (!less(*next, *first)) continue;
    std::pop_heap(first, middle, less);
    std::iter_swap(middle - 1, next);
    std::push_heap(first, middle, less);
  }
  for (RandomIt end = middle; end - first > 1; --end) {
    if (stretch_ends()) return false;
    std::pop_heap(first, end, less);
  }
  return true;
}

}  // namespace tarn
