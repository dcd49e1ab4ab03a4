// Making each kind of in-place leaf from its constant, once per statement.
#include "executor/compiled/stored_test.h"

#include <cstring>

#include "executor/compiled/integer_arithmetic.h"
#include "executor/predicates/regex_match.h"

namespace tarn {

// Decides one predicate leaf on a stored property or on a value computed from it. Each factory
// fills the fields its kind needs, and the deciding methods pick their path by kind_. Function and
// arithmetic leaves hold an inner leaf: they compute a text or an integer and hand it to the inner
// leaf's decide_text or decide_integer, so leaves can nest to any depth. An Undecided truth from
// an inner leaf is returned unchanged.
StoredTest StoredTest::comparison(ComparisonOperator op, const Value& constant,
                                  bool constant_first) {
  StoredTest test(Kind::Comparison);
  test.comparison_.emplace(op, constant, constant_first);
  test.constant_first_ = constant_first;
  return test;
}

StoredTest StoredTest::string_test(StringPredicate predicate, const Value& constant,
                                   bool constant_first) {
  StoredTest test(Kind::StringTest);
  test.predicate_ = predicate;
  test.constant_first_ = constant_first;
  if (const std::string* text = constant.as_string()) {
    test.constant_is_text_ = true;
    // The text is copied into the leaf, so later tests do not refer back to the constant.
    test.text_ = *text;
  }
  return test;
}

StoredTest StoredTest::regex_test(std::shared_ptr<const re2::RE2> pattern) {
  StoredTest test(Kind::RegexTest);
  test.pattern_ = std::move(pattern);
  return test;
}

StoredTruth StoredTest::decide_regex(const StoredProperty* entry) const {
  if (entry == nullptr || entry->tag() == PropertyTag::Null) return StoredTruth::Null;
  const std::string* boxed =
      entry->tag() == PropertyTag::Boxed ? entry->boxed().as_string() : nullptr;
  // Any kind but a text fails in the general evaluation.
  if (entry->tag() != PropertyTag::Text && boxed == nullptr) return StoredTruth::Undecided;
  return decide_text(boxed != nullptr ? std::string_view(*boxed) : entry->text());
}

StoredTest StoredTest::membership(std::shared_ptr<const MembershipSet> set) {
  StoredTest test(Kind::Membership);
  test.set_ = std::move(set);
  return test;
}

StoredTest StoredTest::null_test(bool is_null) {
  StoredTest test(Kind::NullTest);
  test.is_null_ = is_null;
  return test;
}

StoredTest StoredTest::of_function(StoredTextFunction function, StoredTest test) {
  StoredTest outer(Kind::OfFunction);
  outer.function_.emplace(std::move(function));
  // A class cannot hold a member of its own type by value, so the inner leaf lives behind a
  // pointer. Copies of the outer leaf share it, which is sound because it is const.
  outer.inner_ = std::make_shared<const StoredTest>(std::move(test));
  return outer;
}

StoredTest StoredTest::of_arithmetic(ast::BinaryOperator op, std::int64_t constant,
                                     bool constant_first, StoredTest test) {
  StoredTest outer(Kind::OfArithmetic);
  outer.operator_ = op;
  outer.operand_ = constant;
  outer.constant_first_ = constant_first;
  outer.inner_ = std::make_shared<const StoredTest>(std::move(test));
  return outer;
}

StoredTruth StoredTest::decide_text(std::string_view text) const {
  switch (kind_) {
    case Kind::Comparison:
      return comparison_->compare_text(text);
    case Kind::StringTest:
      return constant_is_text_ ? string_truth(text) : StoredTruth::Null;
    case Kind::RegexTest:
      return regex_matches(*pattern_, text) ? StoredTruth::True : StoredTruth::False;
    case Kind::Membership:
      return set_ != nullptr ? set_->find_text(text) : StoredTruth::Null;
    case Kind::NullTest:
      // A text is never null here, not even an empty one, so the answer depends on is_null_ alone.
      return is_null_ ? StoredTruth::False : StoredTruth::True;
    case Kind::OfFunction:
      return decide_function_text(text);
    case Kind::OfArithmetic:  // a text in arithmetic: joined, or an error
      break;
  }
  return StoredTruth::Undecided;
}

// Wraps the number as a stored Int64 entry so that decide treats a computed integer like one read
// from a record, including when this leaf is itself arithmetic. The payload is declared before the
// entry and outlives it.
StoredTruth StoredTest::decide_integer(std::int64_t number) const {
  unsigned char payload[sizeof number];
  std::memcpy(payload, &number, sizeof number);
  const StoredProperty entry(PropertyTag::Int64, payload);
  return decide(&entry);
}

// For size(trim(p.name)) > 3 the outer leaf is trim, its inner leaf is size, and the innermost is
// the comparison: "  abcd " becomes "abcd", then 4, then True. A view from text_of may lie in the
// function's buffer, so the inner test must finish before this leaf computes another text.
StoredTruth StoredTest::decide_function_text(std::string_view text) const {
  if (function_->counts()) return inner_->decide_integer(StoredTextFunction::size_of(text));
  return inner_->decide_text(function_->text_of(text));
}

StoredTruth StoredTest::decide_arithmetic(const StoredProperty* entry) const {
  // Arithmetic with null is null.
  if (entry == nullptr || entry->tag() == PropertyTag::Null) return inner_->decide(nullptr);
  switch (entry->tag()) {
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      break;
    default:  // a float, a text, a list: the general operators answer or fail
      return StoredTruth::Undecided;
  }
  const std::int64_t property = entry->integer();
  std::int64_t answer = 0;
  // Operand order matters for operators such as remainder: with property 17 and constant 10, p %
  // 10 gives 7, while 10 % p gives 10.
  const bool known = constant_first_ ? integer_answer_into(operator_, operand_, property, answer)
                                     : integer_answer_into(operator_, property, operand_, answer);
  // When the arithmetic reports no answer, the inner test sees an absent property, and the value
  // in answer is not used.
  return known ? inner_->decide_integer(answer) : inner_->decide(nullptr);
}

StoredTruth StoredTest::decide_function(const StoredProperty* entry) const {
  // Arithmetic must branch off first, since function_ is empty for that kind and the code below
  // dereferences it.
  if (kind_ == Kind::OfArithmetic) return decide_arithmetic(entry);
  // Every one of these functions gives null for null.
  if (entry == nullptr || entry->tag() == PropertyTag::Null) return inner_->decide(nullptr);
  if (entry->tag() == PropertyTag::Text) return decide_function_text(entry->text());
  if (entry->tag() != PropertyTag::Boxed) return StoredTruth::Undecided;
  const Value& boxed = entry->boxed();
  if (const std::string* text = boxed.as_string()) return decide_function_text(*text);
  // Only size accepts a list, and it counts the items: a list of three gives 3. The other
  // functions leave a list Undecided.
  if (const std::vector<Value>* items = boxed.as_list(); items != nullptr && function_->counts()) {
    return inner_->decide_integer(static_cast<std::int64_t>(items->size()));
  }
  // The registry's function answers any other kind, or fails on it.
  return StoredTruth::Undecided;
}

bool StoredTest::integer_changes(std::vector<std::int64_t>& changes) const {
  switch (kind_) {
    case Kind::Comparison:
      return comparison_->integer_changes(changes);
    case Kind::Membership:
      // Without a set, IN gives Null for every integer, so true is returned with nothing added to
      // changes.
      return set_ == nullptr || set_->integer_changes(changes);
    case Kind::StringTest:  // an Integer is no text: null for every one
    case Kind::NullTest:    // an Integer is never null
      return true;
    case Kind::RegexTest:     // an Integer fails: the general evaluation's
    case Kind::OfFunction:    // none of the functions takes an Integer
    case Kind::OfArithmetic:  // a remainder's truth comes and goes
      return false;
  }
  return false;
}

}  // namespace tarn
