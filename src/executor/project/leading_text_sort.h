// Sorting rows whose first sort key is a text in every row, when the keys' comparison is a
// total preorder (sort_selection.h): over such keys the stable order is the one order by
// (keys, arrival), and any steps that reach it give the stable sort's answer. The rows are
// sorted first by their texts' leading eight bytes alone, numbers held beside the rows and
// placed byte by byte, no row or text read; only rows that share those
// bytes are then compared in full, each such run already in arrival order and most often in
// order as it stands (a run of one repeated text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "executor/project/sort_keys.h"
#include "result/stable_sort.h"

namespace tarn {

// Puts `order` (row numbers in arrival order) in the order of `less`, which compares every key
// and answers false for equal keys; `descending` says how the first key is ordered. As
// stable_sort_by, `proceed()` is asked as it goes, and its first false ends the sort (every row
// kept, not in order) with false.
// REQUIRES: keys.texts_only(0), and `less` is a strict weak order over the rows.
namespace leading_text_sort_detail {

struct Lead {
  std::uint64_t prefix;
  std::uint32_t row;
};

// Orders `leads` by prefix, equal prefixes keeping their order: one pass per byte of the
// prefix, least significant first, each placing every lead by that byte alone, and none for a
// byte every lead shares. False when `proceed()` answers false (the leads all kept).
template <class Proceed>
bool sort_by_prefix(std::vector<Lead>& leads, Proceed& proceed) {
  const std::size_t n = leads.size();
  std::vector<std::array<std::uint32_t, 256>> counts(8);
  for (const Lead& lead : leads) {
    for (std::size_t b = 0; b < 8; ++b) ++counts[b][(lead.prefix >> (8 * b)) & 0xff];
  }
  std::vector<Lead> placed(n);
  for (std::size_t b = 0; b < 8; ++b) {
    std::array<std::uint32_t, 256>& count = counts[b];
    if (count[(leads.front().prefix >> (8 * b)) & 0xff] == n) continue;
    std::uint32_t next = 0;
    for (std::uint32_t& place : count) {
      const std::uint32_t here = place;
      place = next;
      next += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i % kSortStretch == 0 && !proceed()) return false;
      placed[count[(leads[i].prefix >> (8 * b)) & 0xff]++] = leads[i];
    }
    leads.swap(placed);
  }
  return true;
}

}  // namespace leading_text_sort_detail

template <class Less, class Proceed>
bool sort_by_leading_text(std::span<std::uint32_t> order, const SortKeys& keys, bool descending,
                          Less&& less, Proceed&& proceed) {
  using leading_text_sort_detail::Lead;
  const std::size_t n = order.size();
  if (n < 2) return true;
  std::vector<Lead> leads(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t prefix = keys.text_prefix(order[i], 0);
    leads[i] = Lead{descending ? ~prefix : prefix, order[i]};
  }
  if (!leading_text_sort_detail::sort_by_prefix(leads, proceed)) return false;
  for (std::size_t i = 0; i < n; ++i) order[i] = leads[i].row;
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && leads[end].prefix == leads[start].prefix) ++end;
    if (end - start > 1) {
      const std::span<std::uint32_t> run = order.subspan(start, end - start);
      bool in_order = true;
      for (std::size_t i = 1; i < run.size() && in_order; ++i) {
        in_order = !less(run[i], run[i - 1]);
      }
      if (!in_order && !stable_sort_by(run, less, proceed)) return false;
    }
    // Comparing runs in full costs as much as a stretch of the sort.
    if (start / kSortStretch != end / kSortStretch && !proceed()) return false;
    start = end;
  }
  return true;
}

}  // namespace tarn
