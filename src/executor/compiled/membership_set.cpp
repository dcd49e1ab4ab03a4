// Sorting a constant list's items by kind, and answering a stored element by its tag.
#include "executor/compiled/membership_set.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn {

// List items go by kind into flags, hash sets or the text table, and both find() overloads switch
// on the element's kind or tag to reach the inline look-ups over them. An Integer item is kept
// twice, exactly and as a Float, so that elements of either number kind can meet it. A null item
// sets a flag that turns later misses from False into Null. integer_changes() gives the Integer
// answers as boundaries, the form IntegerPieces is built from.
MembershipSet::MembershipSet(const std::vector<Value>& items) : empty_(items.empty()) {
  for (const Value& item : items) {
    if (item.is_null()) {
      has_null_ = true;
    } else if (const bool* flag = item.as_boolean()) {
      (*flag ? has_true_ : has_false_) = true;
    } else if (const std::int64_t* integer = item.as_integer()) {
      integers_.insert(*integer);
      // With the list [3], the Float element 3.0 is found through this copy, while the Integer 3
      // is compared unrounded in integers_.
      numbers_.insert(static_cast<double>(*integer));
    } else if (const double* floating = item.as_float()) {
      if (!std::isnan(*floating)) {
        floats_.insert(*floating);
        numbers_.insert(*floating);
      }
    } else if (const std::string* text = item.as_string()) {
      add_text(*text);
    }
    // Any other item (a list, a map, a temporal value) equals no scalar: a scalar element is
    // unequal to it, neither true nor null.
  }
}

void MembershipSet::add_text(const std::string& text) {
  if (find_text(text) == StoredTruth::True) return;
  texts_.push_back(text);
  text_hashes_.push_back(text_hash(text.data(), text.size()));
  // The new text is already counted, so the ninth one (18 > 16) doubles the table to 32 places.
  // Sizes stay powers of two, as the mask needs, and the empty places end each probe.
  if (texts_.size() * 2 > text_places_.size()) {
    text_places_.assign(std::max<std::size_t>(16, text_places_.size() * 2), kNoText);
    text_mask_ = text_places_.size() - 1;
    for (std::uint32_t item = 0; item < texts_.size(); ++item) {
      std::uint64_t at = text_hashes_[item] & text_mask_;
      while (text_places_[at] != kNoText) at = (at + 1) & text_mask_;
      text_places_[at] = item;
    }
    return;
  }
  std::uint64_t at = text_hashes_.back() & text_mask_;
  while (text_places_[at] != kNoText) at = (at + 1) & text_mask_;
  text_places_[at] = static_cast<std::uint32_t>(texts_.size() - 1);
}

bool MembershipSet::integer_changes(std::vector<std::int64_t>& changes) const {
  // Beyond 2^53 several integers convert to one Float, so a Float item's matches need not be a
  // single integer.
  if (!floats_.empty()) return false;
  for (std::int64_t item : integers_) {
    changes.push_back(item);
    // The items 3 and 4 give 3, 4, 4, 5. The greatest integer has no successor, and adding one
    // would overflow.
    if (item != std::numeric_limits<std::int64_t>::max()) changes.push_back(item + 1);
  }
  return true;
}

StoredTruth MembershipSet::find(const Value& element) const {
  switch (element.kind()) {
    case ValueKind::Null:
      return find_null();
    case ValueKind::Boolean:
      return find_boolean(*element.as_boolean());
    case ValueKind::Integer:
      return find_integer(*element.as_integer());
    case ValueKind::Float:
      return find_float(*element.as_float());
    case ValueKind::String:
      return find_text(*element.as_string());
    default:
      return StoredTruth::Undecided;
  }
}

StoredTruth MembershipSet::find(const StoredProperty* entry) const {
  if (entry == nullptr) return find_null();
  switch (entry->tag()) {
    case PropertyTag::Null:
      return find_null();
    case PropertyTag::False:
      return find_boolean(false);
    case PropertyTag::True:
      return find_boolean(true);
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      return find_integer(entry->integer());
    case PropertyTag::Float:
      return find_float(entry->floating());
    case PropertyTag::Text:
      return find_text(entry->text());
    case PropertyTag::Boxed:
      return find(entry->boxed());
  }
  return StoredTruth::Undecided;
}

}  // namespace tarn
