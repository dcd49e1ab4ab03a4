// The WHERE a one-hop count decides per relationship on its stored entries: comparisons
// `r.key <op> constant` joined by AND, OR, XOR and NOT, brackets seen through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "executor/scan/integer_pieces.h"
#include "executor/scan/stored_comparison.h"
#include "graph/property_block.h"
#include "graph/property_entries.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Expression;
}

class OneHopWhere {
 public:
  // The test `where` is, when it has that shape over `relationship` and every constant is
  // given; none otherwise (the matcher's own run then decides, and reports what fails).
  static std::optional<OneHopWhere> of(StatementRuntime& runtime, const ast::Expression& where,
                                       const std::string& relationship);

  // The WHERE's three values on the stored entries, taking the connectives' short cuts as
  // the evaluator does; Undecided when a comparison it reaches needs the general comparison.
  [[gnu::always_inline]] StoredTruth truth(const PropertyEntries& block) const {
    if (pieces_) {
      const StoredProperty property = read(0, block);
      if (is_integer_tag(property.tag())) return pieces_->truth(property.integer());
    }
    return tree_truth(block);
  }
  // The WHERE's value as the evaluator gives it, its error included.
  [[nodiscard]] Result<Value> value(const PropertyEntries& block) const {
    return value_at(root_, block);
  }
  // Whether the WHERE holds (false and null both fail it), or its error.
  [[nodiscard]] Result<bool> holds(const PropertyEntries& block) const;

 private:
  // Distinct keys read per relationship: each is read once, however many comparisons test it.
  static constexpr std::size_t kMaxReads = 8;
  enum class Kind : std::uint8_t { Compare, And, Or, Xor, Not };
  struct Node {
    Kind kind = Kind::Compare;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t read = 0;  // which of the keys a comparison tests
    std::optional<StoredComparison> comparison;
  };

  // Adds the node for `expression`; none when its shape is not one this test takes.
  std::optional<std::uint32_t> add(StatementRuntime& runtime, const ast::Expression& expression,
                                   const std::string& relationship, int depth);
  StoredProperty read(std::size_t index, const PropertyEntries& block) const {
    const std::optional<PropertyKey>& key = keys_[index];
    return key ? block.find_or_null(*key) : StoredProperty(PropertyTag::Null, nullptr);
  }
  StoredTruth truth_at(std::uint32_t index, const StoredProperty* reads) const;
  // truth() by the walk of the tree.
  StoredTruth tree_truth(const PropertyEntries& block) const;
  // The runs of pieces_, when the WHERE reads one key and every comparison knows them.
  std::optional<IntegerPieces> integer_pieces() const;
  // AND, OR or XOR of `left` and what `right()` gives, which is not asked for where `left`
  // decides the connective.
  template <class Right>
  [[gnu::always_inline]] static StoredTruth joined(Kind kind, StoredTruth left, Right&& right) {
    if (left == StoredTruth::Undecided) return left;
    if (kind == Kind::Xor) {
      const StoredTruth other = right();
      if (other == StoredTruth::Undecided || other == StoredTruth::Null) return other;
      if (left == StoredTruth::Null) return left;
      return left != other ? StoredTruth::True : StoredTruth::False;
    }
    // The value that decides the connective from either side.
    const StoredTruth decisive = kind == Kind::And ? StoredTruth::False : StoredTruth::True;
    if (left == decisive) return left;
    const StoredTruth other = right();
    if (other == decisive || other == StoredTruth::Undecided) return other;
    if (left == StoredTruth::Null || other == StoredTruth::Null) return StoredTruth::Null;
    return kind == Kind::And ? StoredTruth::True : StoredTruth::False;
  }
  Result<Value> value_at(std::uint32_t index, const PropertyEntries& block) const;

  std::vector<Node> nodes_;
  std::uint32_t root_ = 0;
  // None for a key no record ever held: every read of it is null.
  std::array<std::optional<PropertyKey>, kMaxReads> keys_{};
  std::array<const std::string*, kMaxReads> key_names_{};
  std::size_t read_count_ = 0;
  // The WHERE over a relationship whose one key it reads is an Integer.
  std::optional<IntegerPieces> pieces_;
};

}  // namespace tarn
