// Short value builders and a comparison by identity for the function tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "result/error.h"
#include "result/value.h"

namespace tarn::testing {

inline Value N() { return Value::null(); }
inline Value B(bool value) { return Value::boolean(value); }
inline Value I(std::int64_t value) { return Value::integer(value); }
inline Value F(double value) { return Value::floating(value); }
inline Value S(std::string text) { return Value::string(std::move(text)); }
inline Value L(std::initializer_list<Value> items) {
  return Value::list(std::vector<Value>(items));
}
inline Value M(std::initializer_list<std::pair<std::string, Value>> entries) {
  ValueMap map;
  for (const auto& [key, value] : entries) map.insert_or_assign(key, value);
  return Value::map(std::move(map));
}
inline Value NaN() { return Value::floating(std::nan("")); }

// Same kind and same payload as the debug text sees it (1 and 1.0 differ, NaN equals NaN).
inline ::testing::AssertionResult same_value(const Value& actual, const Value& expected) {
  if (value_identity_equal(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << format_value_debug(actual) << ", want " << format_value_debug(expected);
}

// The value of a successful result, or the full error text of a failed one.
template <class T>
std::string error_text(const Result<T>& result) {
  return result ? std::string("(no error)") : result.error().text();
}

}  // namespace tarn::testing
