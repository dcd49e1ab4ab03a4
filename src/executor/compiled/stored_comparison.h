// Comparing a stored property with a constant on the stored bytes, as evaluate_comparison
// compares the value the property reads back as, for loops that test one property of many
// records: no value is built and nothing is allocated per record.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "executor/predicates/comparison.h"
#include "graph/property_block.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// The Integer a stored entry reads back as; none for every other kind.
inline std::optional<std::int64_t> stored_integer(const StoredProperty& entry) {
  switch (entry.tag()) {
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      return entry.integer();
    case PropertyTag::Boxed:
      if (const std::int64_t* integer = entry.boxed().as_integer()) return *integer;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// A comparison's three values, or Undecided where only the general comparison can tell.
enum class StoredTruth : std::uint8_t { False, True, Null, Undecided };

// Whether a test passes a WHERE (false and null both fail it): decided from the stored bytes,
// or when those leave it undecided from `general()`, the general evaluation's value or error.
template <typename General>
[[nodiscard]] Result<bool> passes_where(StoredTruth truth, General&& general) {
  if (truth != StoredTruth::Undecided) return truth == StoredTruth::True;
  Result<Value> value = general();
  if (!value) return std::unexpected(std::move(value.error()));
  const bool* holds = value->as_boolean();
  return holds != nullptr && *holds;
}

class StoredComparison {
 public:
  // `property <op> constant`, or `constant <op> property` with `constant_first`.
  StoredComparison(ComparisonOperator op, Value constant, bool constant_first);

  // The comparison's value for the stored property (nullptr: the key is absent, read as
  // null), exactly as evaluate_comparison gives it for the property's value. A stored scalar
  // or short text never fails to compare. Undecided for a boxed value (a long text, a list, a
  // temporal value), which evaluate() compares.
  [[gnu::always_inline]] StoredTruth compare(const StoredProperty* property) const;
  // compare() for a property that reads back as the text `text`.
  StoredTruth compare_text(std::string_view text) const {
    if (kind_ == Constant::Null) return StoredTruth::Null;
    if (kind_ != Constant::Text) return mismatch();
    // Bytes compared unsigned, as texts order.
    return ordered(text.compare(std::string_view(*constant_.as_string())));
  }
  // evaluate_comparison over the property's value in the written order: the general path,
  // its errors included.
  [[nodiscard]] Result<Value> evaluate(const Value& property) const;
  // Whether the comparison is true (false and null both fail a WHERE), or its error.
  [[nodiscard]] Result<bool> holds(const StoredProperty* property) const;
  // Adds the integers at which compare() of a stored Integer may change its answer from the
  // integer below (see integer_pieces.h); false when they are not known (a Float constant).
  bool integer_changes(std::vector<std::int64_t>& changes) const;

 private:
  // The constant sorted by what a stored scalar can be compared with.
  enum class Constant : std::uint8_t { Null, Integer, Float, NaN, Boolean, Text, Other };

  // `order` says how the property stands to the constant (below, equal, above).
  StoredTruth ordered(int order) const {
    switch (flipped_) {
      case ComparisonOperator::Equal:
        return truth(order == 0);
      case ComparisonOperator::NotEqual:
        return truth(order != 0);
      case ComparisonOperator::LessThan:
        return truth(order < 0);
      case ComparisonOperator::LessThanOrEqual:
        return truth(order <= 0);
      case ComparisonOperator::GreaterThan:
        return truth(order > 0);
      case ComparisonOperator::GreaterThanOrEqual:
        return truth(order >= 0);
    }
    return StoredTruth::Undecided;
  }
  // Neither may be a NaN.
  template <class T>
  StoredTruth ordered(T property, T constant) const {
    return ordered(property < constant ? -1 : (constant < property ? 1 : 0));
  }
  // Two non-null values of kinds that do not compare: unequal, and unordered.
  StoredTruth mismatch() const {
    if (op_ == ComparisonOperator::Equal) return StoredTruth::False;
    if (op_ == ComparisonOperator::NotEqual) return StoredTruth::True;
    return StoredTruth::Null;
  }
  // A NaN on either side: unequal, and unordered between numbers as false, otherwise as null.
  StoredTruth with_nan(bool both_numbers) const {
    if (op_ == ComparisonOperator::Equal) return StoredTruth::False;
    if (op_ == ComparisonOperator::NotEqual) return StoredTruth::True;
    return both_numbers ? StoredTruth::False : StoredTruth::Null;
  }
  static StoredTruth truth(bool holds) { return holds ? StoredTruth::True : StoredTruth::False; }

  ComparisonOperator op_;       // as written
  ComparisonOperator flipped_;  // with the property on the left
  bool constant_first_;
  Constant kind_;
  std::int64_t integer_ = 0;
  double floating_ = 0;
  bool boolean_ = false;
  Value constant_;
};

[[gnu::always_inline]] inline StoredTruth StoredComparison::compare(
    const StoredProperty* property) const {
  if (property == nullptr || property->tag() == PropertyTag::Null) return StoredTruth::Null;
  const PropertyTag tag = property->tag();
  if (tag == PropertyTag::Boxed) return StoredTruth::Undecided;
  if (kind_ == Constant::Null) return StoredTruth::Null;
  // Every rule is symmetric but the orderings, which flipped_ turns round.
  switch (tag) {
    case PropertyTag::False:
    case PropertyTag::True: {
      if (kind_ != Constant::Boolean) return mismatch();
      return ordered(tag == PropertyTag::True, boolean_);
    }
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64: {
      const std::int64_t number = property->integer();
      switch (kind_) {
        case Constant::Integer:
          return ordered(number, integer_);
        case Constant::Float:
          return ordered(static_cast<double>(number), floating_);
        case Constant::NaN:
          return with_nan(true);
        default:
          return mismatch();
      }
    }
    case PropertyTag::Float: {
      const double number = property->floating();
      const bool constant_number =
          kind_ == Constant::Integer || kind_ == Constant::Float || kind_ == Constant::NaN;
      if (std::isnan(number) || kind_ == Constant::NaN) return with_nan(constant_number);
      if (kind_ == Constant::Integer) {
        return ordered(number, static_cast<double>(integer_));
      }
      if (kind_ == Constant::Float) return ordered(number, floating_);
      return mismatch();
    }
    case PropertyTag::Text:
      return compare_text(property->text());
    default:
      return StoredTruth::Undecided;
  }
}

}  // namespace tarn
