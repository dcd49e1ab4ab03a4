// Making each kind of in-place leaf from its constant, once per statement.
#include "executor/compiled/stored_test.h"

namespace tarn {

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
    test.text_ = *text;
  }
  return test;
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

bool StoredTest::integer_changes(std::vector<std::int64_t>& changes) const {
  switch (kind_) {
    case Kind::Comparison:
      return comparison_->integer_changes(changes);
    case Kind::Membership:
      return set_ == nullptr || set_->integer_changes(changes);
    case Kind::StringTest:  // an Integer is no text: null for every one
    case Kind::NullTest:    // an Integer is never null
      return true;
  }
  return false;
}

}  // namespace tarn
