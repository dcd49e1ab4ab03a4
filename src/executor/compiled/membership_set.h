// `element IN list` for a list known before any row is seen (a list literal of constants, a
// parameter): the list's scalars are sorted by kind into hash sets once per statement, so each
// row's element is one look-up instead of a walk of the list, with evaluate_in's answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text_hash.h"
#include "executor/compiled/stored_comparison.h"
#include "graph/property_block.h"
#include "result/value.h"

namespace tarn {

class MembershipSet {
 public:
  explicit MembershipSet(const std::vector<Value>& items);

  // evaluate_in(element, list) for a null, Boolean, number or text element, as a truth value;
  // Undecided for every other element (a list, a map, a temporal value, ...), which
  // evaluate_in answers.
  StoredTruth find(const Value& element) const;
  // The same for a stored property read in place (nullptr: the key is absent, read as null).
  StoredTruth find(const StoredProperty* entry) const;

  // Adds the integers at which find() of a stored Integer may change its answer from the
  // integer below (see integer_pieces.h); false when they are not known (a Float item).
  bool integer_changes(std::vector<std::int64_t>& changes) const;

  StoredTruth find_null() const { return empty_ ? StoredTruth::False : StoredTruth::Null; }
  StoredTruth find_boolean(bool flag) const { return found(flag ? has_true_ : has_false_); }
  StoredTruth find_integer(std::int64_t number) const {
    // An Integer equals an Integer exactly, and a Float when it converts to it.
    return found(integers_.contains(number) ||
                 (!floats_.empty() && floats_.contains(static_cast<double>(number))));
  }
  StoredTruth find_float(double number) const {
    // NaN equals nothing; a set never finds it, as NaN != NaN.
    return found(numbers_.contains(number));
  }
  StoredTruth find_text(std::string_view text) const {
    if (texts_.empty()) return found(false);
    const std::uint64_t hash = text_hash(text.data(), text.size());
    for (std::uint64_t at = hash & text_mask_;; at = (at + 1) & text_mask_) {
      const std::uint32_t item = text_places_[at];
      if (item == kNoText) return found(false);
      if (text_hashes_[item] == hash && texts_[item] == text) return found(true);
    }
  }

 private:
  static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

  void add_text(const std::string& text);

  // Not found: false, or null when an item is null (its comparison with anything is null).
  StoredTruth found(bool present) const {
    if (present) return StoredTruth::True;
    return has_null_ ? StoredTruth::Null : StoredTruth::False;
  }

  bool empty_ = true;
  bool has_null_ = false;
  bool has_true_ = false;
  bool has_false_ = false;
  std::unordered_set<std::int64_t> integers_;
  std::unordered_set<double> floats_;   // the Float items but NaN
  std::unordered_set<double> numbers_;  // floats_, and each Integer item as a Float
  // The text items, each once, with their hashes, found through a table of their places by
  // hash (open addressing, at most half full, kNoText where empty): a scan asks it once per
  // record, and a text's look-up is one inline hash and a probe or two.
  std::vector<std::string> texts_;
  std::vector<std::uint64_t> text_hashes_;
  std::vector<std::uint32_t> text_places_;
  std::uint64_t text_mask_ = 0;
};

}  // namespace tarn
