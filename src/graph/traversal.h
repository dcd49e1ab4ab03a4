// What an expansion over the store follows: a direction and a set of relationship types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/ids.h"

namespace tarn {

// Outgoing: from the node to the other end. Incoming: from the other end to the node. Both:
// the outgoing list, then the incoming list, so a self-loop is seen once from each.
enum class Direction : std::uint8_t { Outgoing, Incoming, Both };

// The relationship types an expansion follows: any type, or the ones added. Made once per
// pattern by GraphStorage::type_filter; a type the store never saw has no code and matches
// nothing, so a filter whose every name is unknown lets nothing through. A few codes sit
// inline, so making one per row allocates nothing.
class TypeFilter {
 public:
  static TypeFilter any() { return TypeFilter(true); }
  static TypeFilter none() { return TypeFilter(false); }

  void add(TypeCode code) {
    if (count_ < inline_.size()) {
      inline_[count_] = code;
    } else {
      more_.push_back(code);
    }
    ++count_;
  }

  bool allows_any() const { return any_; }
  bool allows(TypeCode code) const {
    if (any_) return true;
    const std::size_t inline_count = count_ < inline_.size() ? count_ : inline_.size();
    for (std::size_t i = 0; i < inline_count; ++i) {
      if (inline_[i] == code) return true;
    }
    for (TypeCode other : more_) {
      if (other == code) return true;
    }
    return false;
  }
  // Whether no relationship at all can pass.
  bool lets_nothing_through() const { return !any_ && count_ == 0; }

 private:
  explicit TypeFilter(bool any) : any_(any) {}
  bool any_;
  std::size_t count_ = 0;
  std::array<TypeCode, 4> inline_{};
  std::vector<TypeCode> more_;
};

}  // namespace tarn
