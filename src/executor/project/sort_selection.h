// Choosing the first rows of an ORDER BY ... LIMIT without sorting every row.
//
// The ORDER BY comparison is not a strict weak order over every value (kinds that share a sort
// group compare equal, NaN inside vectors ends a comparison as equal, integers past 2^53 compare
// inexactly with floats), and over such keys only the full stable sort gives the answer. Over
// keys where it is a total preorder, the first k rows of the stable sort are exactly the k
// smallest by (keys, arrival), which a bounded selection finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "graph/property_block.h"
#include "result/value.h"

namespace tarn {

// Watches the sort keys of the rows, one key column at a time, and says whether the comparison
// is a total preorder over every key seen so far.
class SortKeyCheck {
 public:
  explicit SortKeyCheck(std::size_t key_count) : seen_(key_count, 0) {}

  // Records the value of key column `key` in one row.
  void observe(std::size_t key, const Value& value);
  // observe(key, entry.value()), without the value built.
  void observe(std::size_t key, const StoredProperty& entry) {
    // A text, and an integer too narrow to reach past 2^53, change nothing.
    const PropertyTag tag = entry.tag();
    if (tag == PropertyTag::Text || tag == PropertyTag::Int8 || tag == PropertyTag::Int16 ||
        tag == PropertyTag::Int32) {
      return;
    }
    // Nor does a wider one that a double holds exactly (a property column widens every one).
    if (tag == PropertyTag::Int64) {
      const std::int64_t integer = entry.integer();
      if (integer <= kExactInDouble && integer >= -kExactInDouble) return;
    }
    observe_entry(key, entry);
  }
  bool total() const { return total_; }

 private:
  // Integers up to this magnitude convert to doubles exactly, so they compare with floats
  // exactly.
  static constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;

  void observe_entry(std::size_t key, const StoredProperty& entry);

  std::vector<std::uint8_t> seen_;  // per key column: kFloat | kWideInteger
  bool total_ = true;
};

// sort_compare(entry.value(), value) (runtime/row.h), without the value built for a scalar or a
// text.
int sort_compare_stored(const StoredProperty& entry, const Value& value);

// The first eight bytes of a text as one number, most significant first, zero-padded: where two
// texts' numbers differ, the texts are ordered as the numbers are (a zero past a text's end is
// never above the byte another text has there).
inline std::uint64_t leading_bytes(std::string_view text) {
  if (text.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data(), 8);
    return __builtin_bswap64(word);
  }
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    prefix |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
  }
  return prefix;
}

// sort_compare of two texts (their bytes' order) whose leading_bytes are `a_prefix` and
// `b_prefix`.
inline int compare_texts(std::string_view a, std::uint64_t a_prefix, std::string_view b,
                         std::uint64_t b_prefix) {
  if (a_prefix != b_prefix) return a_prefix < b_prefix ? -1 : 1;
  // Equal texts read out of the store share one payload (compiled/shared_texts.h): no bytes
  // need reading.
  if (a.data() == b.data() && a.size() == b.size()) return 0;
  // With the same leading bytes, a text shorter than eight bytes is the other's beginning.
  if (a.size() < 8 || b.size() < 8) return (a.size() > b.size()) - (a.size() < b.size());
  const int c = a.substr(8).compare(b.substr(8));
  return (c > 0) - (c < 0);
}

// A sort key of one row held for comparing many stored entries with it, as sort_compare_stored
// does: a text by its leading bytes first, an integer as the number.
// REQUIRES: the value given to hold outlives the holder's use, unchanged.
class SortKeyBound {
 public:
  void hold(const Value& value) {
    value_ = &value;
    text_ = nullptr;
    integer_ = value.as_integer();
    if (const std::string* text = value.as_string()) {
      text_ = text;
      prefix_ = leading_bytes(*text);
    }
  }
  // sort_compare_stored(entry, the value held).
  int compare(const StoredProperty& entry) const {
    if (text_ != nullptr && entry.tag() == PropertyTag::Text) {
      const std::string_view text = entry.text();
      return compare_texts(text, leading_bytes(text), *text_, prefix_);
    }
    if (integer_ != nullptr && is_stored_integer(entry.tag())) {
      const std::int64_t integer = entry.integer();
      return (integer > *integer_) - (integer < *integer_);
    }
    return sort_compare_stored(entry, *value_);
  }

 private:
  static bool is_stored_integer(PropertyTag tag) {
    return tag == PropertyTag::Int8 || tag == PropertyTag::Int16 || tag == PropertyTag::Int32 ||
           tag == PropertyTag::Int64;
  }

  const Value* value_ = nullptr;
  const std::string* text_ = nullptr;
  const std::int64_t* integer_ = nullptr;
  std::uint64_t prefix_ = 0;
};

// The largest LIMIT (with its SKIP) selected by a bounded selection; a larger one keeps and sorts
// every row, which costs no more.
inline constexpr std::size_t kMaxSelectedRows = 1 << 16;

}  // namespace tarn
