// The first elements of an order without sorting the rest, in stretches a caller can stop.
//
// It gives std::partial_sort's answer for a strict weak order with no ties (ties broken by
// position, as every caller's `less` does), but asks `proceed()` between stretches: over
// millions of elements and a prefix of as many, a bounded selection runs for seconds. Its heap
// is built in bulk and a later element replaces the greatest kept one in one pass down the
// heap, as the standard selection does, so the stretches cost no speed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "result/stable_sort.h"

namespace tarn {

namespace partial_sort_detail {

// Puts `value` into the heap [first, first + size) (the greatest by `less` at the front) whose
// place `hole` is empty, the places below it forming heaps: the hole goes down to a leaf along
// the greater child, then back up to where `value` belongs. Fewer comparisons than stopping on
// the way down, since a value taken from outside the heap mostly belongs near the leaves.
template <class RandomIt, class T, class Less>
void fill_hole(RandomIt first, std::ptrdiff_t hole, std::ptrdiff_t size, T value, Less& less) {
  const std::ptrdiff_t top = hole;
  std::ptrdiff_t child = 2 * hole + 2;
  while (child < size) {
    if (less(first[child], first[child - 1])) --child;
    first[hole] = std::move(first[child]);
    hole = child;
    child = 2 * hole + 2;
  }
  if (child == size) {  // a last left child without a sibling
    first[hole] = std::move(first[child - 1]);
    hole = child - 1;
  }
  while (hole > top) {
    const std::ptrdiff_t parent = (hole - 1) / 2;
    if (!less(first[parent], value)) break;
    first[hole] = std::move(first[parent]);
    hole = parent;
  }
  first[hole] = std::move(value);
}

// Runs `step(i)` for i from 0 up to `count` - 1, asking `proceed()` after each stretch of
// `stretch` steps (the loop within a stretch checks nothing); false at its first false.
template <class Step, class Proceed>
bool run_in_stretches(std::ptrdiff_t count, std::ptrdiff_t stretch, Step&& step, Proceed& proceed) {
  for (std::ptrdiff_t done = 0; done < count;) {
    const std::ptrdiff_t stretch_end = std::min(count, done + stretch);
    for (; done < stretch_end; ++done) step(done);
    if (!proceed()) return false;
  }
  return true;
}

}  // namespace partial_sort_detail

// Puts the `middle - first` smallest elements of [first, last) by `less` in order at the front;
// the others follow in no particular order. `proceed()` is asked after every kSortStretch
// elements placed; the first false it answers ends the selection with every element kept but
// not in order, and the selection answers false.
// REQUIRES: `less` is a strict weak order.
template <class RandomIt, class Less, class Proceed>
bool partial_sort_by(RandomIt first, RandomIt middle, RandomIt last, Less less, Proceed&& proceed) {
  using partial_sort_detail::fill_hole;
  using partial_sort_detail::run_in_stretches;
  const std::ptrdiff_t kept = middle - first;
  if (kept == 0) return true;
  const auto stretch = static_cast<std::ptrdiff_t>(kSortStretch);
  // The kept elements as a heap with the greatest at the front, built from the last parent up;
  // each parent settles about two elements.
  const std::ptrdiff_t parents = kept / 2;
  if (!run_in_stretches(
          parents, stretch / 2,
          [&](std::ptrdiff_t i) {
            const std::ptrdiff_t parent = parents - 1 - i;
            fill_hole(first, parent, kept, std::move(first[parent]), less);
          },
          proceed)) {
    return false;
  }
  // A later element takes the greatest one's place only when it is less.
  for (RandomIt next = middle; next != last;) {
    const RandomIt stretch_end = last - next > stretch ? next + stretch : last;
    for (; next != stretch_end; ++next) {
      if (!less(*next, *first)) continue;
      auto value = std::move(*next);
      *next = std::move(*first);
      fill_hole(first, 0, kept, std::move(value), less);
    }
    if (!proceed()) return false;
  }
  // The greatest kept element to the back, one at a time.
  return run_in_stretches(
      kept - 1, stretch,
      [&](std::ptrdiff_t i) {
        const std::ptrdiff_t end = kept - 1 - i;
        auto value = std::move(first[end]);
        first[end] = std::move(*first);
        fill_hole(first, 0, end, std::move(value), less);
      },
      proceed);
}

}  // namespace tarn
