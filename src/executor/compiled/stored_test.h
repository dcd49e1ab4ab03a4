// One leaf of a compiled predicate decided on a stored property where it lies, against a
// constant known before any row: a comparison, STARTS WITH / ENDS WITH / CONTAINS, IN over a
// constant list, IS [NOT] NULL, of the property itself, of a text function of it
// (stored_text_function.h: `toUpper(p.name) STARTS WITH 'A'`, `size(trim(p.name)) > 3`) or of
// integer arithmetic with constants over it or its size (`p.id % 10 = 0`). No
// value is built and nothing is allocated per record; the answer is the general evaluation's
// over the value the property reads back as. A leaf never fails: its truth is True, False or
// Null, or Undecided where only the general evaluation can tell (a boxed value a comparison or
// IN cannot read in place, a function's argument that is neither a text nor null).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ast/expression.h"
#include "executor/compiled/membership_set.h"
#include "executor/compiled/stored_comparison.h"
#include "executor/compiled/stored_text_function.h"
#include "executor/predicates/comparison.h"
#include "executor/predicates/string_predicates.h"
#include "graph/property_block.h"
#include "result/value.h"

namespace re2 {
class RE2;
}

namespace tarn {

class StoredTest {
 public:
  // `property <op> constant`, or `constant <op> property` with `constant_first`.
  static StoredTest comparison(ComparisonOperator op, const Value& constant, bool constant_first);
  // `property <predicate> constant`, or `constant <predicate> property` with `constant_first`.
  static StoredTest string_test(StringPredicate predicate, const Value& constant,
                                bool constant_first);
  // `property =~ pattern`, the pattern compiled (a valid one: an invalid one fails in the
  // general evaluation).
  static StoredTest regex_test(std::shared_ptr<const re2::RE2> pattern);
  // `property IN list`, the list's items in `set`; `IN null` without one.
  static StoredTest membership(std::shared_ptr<const MembershipSet> set);
  // `property IS NULL`, or IS NOT NULL.
  static StoredTest null_test(bool is_null);
  // `test` of `function(property)`.
  static StoredTest of_function(StoredTextFunction function, StoredTest test);
  // `test` of `property <op> constant`, or `constant <op> property` with `constant_first`,
  // over Integers (a property of any other kind but null is the general evaluation's).
  // REQUIRES: is_integer_operator(op).
  static StoredTest of_arithmetic(ast::BinaryOperator op, std::int64_t constant,
                                  bool constant_first, StoredTest test);

  // The leaf's truth for the stored property (nullptr: the key is absent, read as null).
  [[gnu::always_inline]] StoredTruth decide(const StoredProperty* entry) const {
    if (computes_function()) return decide_function(entry);
    return decide_in_place(entry);
  }
  // decide(), for a leaf that does not computes_function(): a loop over many entries of one
  // leaf that calls it keeps the leaf's kind out of the loop.
  [[gnu::always_inline]] StoredTruth decide_in_place(const StoredProperty* entry) const;
  // The truth for a property that reads back as the text `text`, or the Integer `number`.
  StoredTruth decide_text(std::string_view text) const;
  StoredTruth decide_integer(std::int64_t number) const;
  // Adds the integers at which decide() of a stored Integer may change its answer from the
  // integer below (see integer_pieces.h); false when they are not known.
  bool integer_changes(std::vector<std::int64_t>& changes) const;
  // OfArithmetic: its arithmetic and the test of the answer, for a caller that computes the
  // answers of many Integers itself. None for any other kind.
  struct Arithmetic {
    ast::BinaryOperator op;
    std::int64_t constant;
    bool constant_first;
    const StoredTest* of_answer;
  };
  std::optional<Arithmetic> arithmetic() const {
    if (kind_ != Kind::OfArithmetic) return std::nullopt;
    return Arithmetic{operator_, operand_, constant_first_, inner_.get()};
  }
  // Whether it computes a function of the property before testing: then equal texts are worth
  // deciding once.
  bool computes_function() const {
    return kind_ == Kind::OfFunction || kind_ == Kind::OfArithmetic;
  }
  // Whether it is STARTS WITH, ENDS WITH, CONTAINS or `=~`: a walk of the bytes, which equal texts
  // are worth sparing too.
  bool walks_text() const { return kind_ == Kind::StringTest || kind_ == Kind::RegexTest; }
  // decide(), for a leaf that computes_function(), out of line: the callers of the inline
  // one stay small.
  StoredTruth decide_computed(const StoredProperty* entry) const { return decide_function(entry); }

 private:
  enum class Kind : std::uint8_t {
    Comparison,
    StringTest,
    RegexTest,
    Membership,
    NullTest,
    OfFunction,
    OfArithmetic
  };
  explicit StoredTest(Kind kind) : kind_(kind) {}

  StoredTruth string_truth(std::string_view property) const {
    const bool holds = constant_first_ ? string_predicate_holds(predicate_, text_, property)
                                       : string_predicate_holds(predicate_, property, text_);
    return holds ? StoredTruth::True : StoredTruth::False;
  }
  StoredTruth decide_string(const StoredProperty* entry) const;
  StoredTruth decide_regex(const StoredProperty* entry) const;
  StoredTruth decide_function(const StoredProperty* entry) const;
  // OfFunction: the inner test of the function's value of `text`.
  StoredTruth decide_function_text(std::string_view text) const;
  // OfArithmetic: the inner test of the Integer the arithmetic gives for `entry`.
  StoredTruth decide_arithmetic(const StoredProperty* entry) const;

  Kind kind_;
  bool constant_first_ = false;
  bool constant_is_text_ = false;  // StringTest: otherwise every answer is null
  bool is_null_ = false;           // NullTest: IS NULL rather than IS NOT NULL
  StringPredicate predicate_ = StringPredicate::StartsWith;
  std::optional<StoredComparison> comparison_;
  std::string text_;                            // StringTest: the constant text
  std::shared_ptr<const re2::RE2> pattern_;     // RegexTest: the compiled pattern
  std::shared_ptr<const MembershipSet> set_;    // Membership: null for `IN null`
  std::optional<StoredTextFunction> function_;  // OfFunction: the function
  std::shared_ptr<const StoredTest> inner_;     // OfFunction, OfArithmetic: the test of its value
  ast::BinaryOperator operator_ = ast::BinaryOperator::Add;  // OfArithmetic
  std::int64_t operand_ = 0;                                 // OfArithmetic: the constant
};

[[gnu::always_inline]] inline StoredTruth StoredTest::decide_in_place(
    const StoredProperty* entry) const {
  switch (kind_) {
    case Kind::Comparison:
      return comparison_->compare(entry);
    case Kind::StringTest:
      return decide_string(entry);
    case Kind::RegexTest:
      return decide_regex(entry);
    case Kind::Membership:
      return set_ != nullptr ? set_->find(entry) : StoredTruth::Null;
    case Kind::NullTest: {
      const bool absent = entry == nullptr || entry->tag() == PropertyTag::Null;
      return absent == is_null_ ? StoredTruth::True : StoredTruth::False;
    }
    case Kind::OfFunction:
    case Kind::OfArithmetic:
      break;
  }
  return StoredTruth::Undecided;
}

inline StoredTruth StoredTest::decide_string(const StoredProperty* entry) const {
  if (!constant_is_text_ || entry == nullptr) return StoredTruth::Null;
  if (entry->tag() == PropertyTag::Text) return string_truth(entry->text());
  if (entry->tag() == PropertyTag::Boxed) {
    if (const std::string* text = entry->boxed().as_string()) return string_truth(*text);
  }
  return StoredTruth::Null;  // a property that is no text, or null
}

}  // namespace tarn
