// The sort keys of rows laid out for the comparisons of a sort: one dense table per key column,
// and a column that holds texts alone kept as their bytes, each led by its first eight bytes as
// one number, so most comparisons of two texts compare two numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "executor/project/sort_selection.h"
#include "executor/runtime/row.h"
#include "result/value.h"

namespace tarn {

class SortKeys {
 public:
  // `keys` holds key_count keys per row, row after row; they must outlive this.
  SortKeys(const std::vector<const Value*>& keys, std::size_t key_count)
      : key_count_(key_count), texts_(key_count, true) {
    const std::size_t rows = key_count == 0 ? 0 : keys.size() / key_count;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i]->as_string() == nullptr) texts_[i % key_count] = false;
    }
    for (std::size_t k = 0; k < key_count; ++k) {
      if (texts_[k]) {
        any_text_ = true;
      } else {
        any_value_ = true;
      }
    }
    if (any_text_) text_keys_.resize(keys.size());
    if (any_value_) values_.resize(keys.size());
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t k = 0; k < key_count; ++k) {
        const std::size_t i = r * key_count + k;
        if (texts_[k]) {
          text_keys_[i] = TextKey::of(*keys[i]->as_string());
        } else {
          values_[i] = *keys[i];  // copies in one dense table read faster than keys in place
        }
      }
    }
  }

  // Whether every row's key `k` is a text.
  bool texts_only(std::size_t k) const { return texts_[k]; }
  // The leading eight bytes of key `k` of row `r` as one number, most significant first and
  // zero-padded: where two differ, the texts are ordered as the numbers. REQUIRES: texts_only(k).
  std::uint64_t text_prefix(std::uint32_t r, std::size_t k) const {
    return text_keys_[r * key_count_ + k].prefix;
  }

  // sort_compare of key `k` of rows `a` and `b`.
  int compare(std::uint32_t a, std::uint32_t b, std::size_t k) const {
    const std::size_t x = a * key_count_ + k;
    const std::size_t y = b * key_count_ + k;
    if (!texts_[k]) return sort_compare(values_[x], values_[y]);
    const TextKey& left = text_keys_[x];
    const TextKey& right = text_keys_[y];
    return compare_texts({left.data, left.size}, left.prefix, {right.data, right.size},
                         right.prefix);
  }

 private:
  struct TextKey {
    std::uint64_t prefix = 0;  // the first eight bytes, most significant first, zero-padded
    const char* data = nullptr;
    std::size_t size = 0;

    static TextKey of(std::string_view text) {
      return TextKey{leading_bytes(text), text.data(), text.size()};
    }
  };

  std::size_t key_count_;
  std::vector<bool> texts_;  // per key column: every row's key is a text
  bool any_text_ = false;
  bool any_value_ = false;
  std::vector<TextKey> text_keys_;
  std::vector<Value> values_;
};

}  // namespace tarn
