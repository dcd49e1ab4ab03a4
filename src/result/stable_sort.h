// A stable merge sort that is safe with any comparator.
//
// The sort order of values is not a strict weak order (kinds sharing a sort group compare
// equal, NaN inside vectors ends a comparison as equal), and the standard sorts may read out of
// bounds or loop when handed such a relation. This sort only ever compares elements at indices
// it owns and moves every element exactly once per pass, so whatever `less` answers it ends,
// keeps every element, and never reads outside the range; where `less` is a strict weak order it
// gives the one stable order that relation implies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tarn {

// Sorts `items` so that no element is preceded by one that `less` puts after it (for a
// consistent `less`); equal elements keep their order. `less(a, b)`: a must come before b.
// `proceed()` is asked after every kSortStretch elements placed; the first false it answers ends
// the sort with every element kept but not in order, and the sort answers false.
inline constexpr std::size_t kSortStretch = 256;

template <class T, class Less, class Proceed>
bool stable_sort_by(std::span<T> items, Less&& less, Proceed&& proceed) {
  const std::size_t n = items.size();
  if (n < 2) return true;
  // Small runs by insertion sort: it moves an element left only past elements it is strictly
  // less than, which keeps it stable; the index never leaves [run_start, i].
  constexpr std::size_t kRun = 16;
  for (std::size_t run_start = 0; run_start < n; run_start += kRun) {
    if (run_start % kSortStretch == 0 && !proceed()) return false;
    const std::size_t run_end = std::min(n, run_start + kRun);
    for (std::size_t i = run_start + 1; i < run_end; ++i) {
      std::size_t j = i;
      if (!less(items[j], items[j - 1])) continue;
      T moving = std::move(items[i]);
      while (j > run_start && less(moving, items[j - 1])) {
        items[j] = std::move(items[j - 1]);
        --j;
      }
      items[j] = std::move(moving);
    }
  }
  if (n <= kRun) return true;
  std::vector<T> buffer;
  buffer.reserve(n);
  for (std::size_t width = kRun; width < n; width *= 2) {
    buffer.clear();
    for (std::size_t left = 0; left < n; left += 2 * width) {
      const std::size_t middle = std::min(n, left + width);
      const std::size_t right = std::min(n, left + 2 * width);
      std::size_t i = left;
      std::size_t j = middle;
      // Take from the right run only when it is strictly less: ties keep the left first.
      while (i < middle && j < right) {
        if (buffer.size() % kSortStretch == 0 && !proceed()) {
          // Abandoned: every element goes back, this pass's merged ones first.
          while (i < middle) buffer.push_back(std::move(items[i++]));
          for (std::size_t rest = j; rest < n; ++rest) buffer.push_back(std::move(items[rest]));
          std::move(buffer.begin(), buffer.end(), items.begin());
          return false;
        }
        if (less(items[j], items[i])) {
          buffer.push_back(std::move(items[j++]));
        } else {
          buffer.push_back(std::move(items[i++]));
        }
      }
      while (i < middle) buffer.push_back(std::move(items[i++]));
      while (j < right) buffer.push_back(std::move(items[j++]));
    }
    std::move(buffer.begin(), buffer.end(), items.begin());
  }
  return true;
}

template <class T, class Less>
void stable_sort_by(std::span<T> items, Less&& less) {
  stable_sort_by(items, std::forward<Less>(less), [] { return true; });
}

template <class T, class Less>
void stable_sort_by(std::vector<T>& items, Less&& less) {
  stable_sort_by(std::span<T>(items), std::forward<Less>(less));
}

}  // namespace tarn
