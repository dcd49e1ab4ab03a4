// Where temporal values join the arithmetic and access dispatch. The value-level operators call
// these for an operand pair or object that involves a temporal kind, before their own rules; an
// empty answer means "not a temporal case", and the non-temporal rules decide (null for `+`,
// a type error for the others and for property access).
//
// The definitions belong to the temporal values' code; until it provides them, the defaults in
// temporal_defaults.cpp answer nothing, so temporal operands behave like any other
// unsupported kind.
#pragma once

#include <optional>
#include <string_view>

#include "executor/predicates/arithmetic.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Whether the value is a Date, Time, LocalTime, DateTime, LocalDateTime, Duration, ExtendedDate
// or ExtendedLocalDateTime (the kinds between Date and ExtendedLocalDateTime in declared order).
inline bool is_temporal_kind(const Value& value) {
  return value.kind() >= ValueKind::Date && value.kind() <= ValueKind::ExtendedLocalDateTime;
}

// `left op right` for + - * / where at least one operand is of a temporal kind (both non-null):
// the result or error when the temporal rules define the pair, else nothing. Numbers, texts and
// lists are decided before this is asked, and so is division by an Integer zero (null).
std::optional<Result<Value>> temporal_arithmetic(ArithmeticOperator op, const Value& left,
                                                 const Value& right);

// `object.key` for a Date, Time, LocalTime, DateTime, LocalDateTime or Duration: the component,
// or the kind's "has no property" error; nothing when the temporal code does not answer.
std::optional<Result<Value>> temporal_component(const Value& object, std::string_view key);

}  // namespace tarn
