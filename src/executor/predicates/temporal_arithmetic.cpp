// Temporal arithmetic: moving dates, times and date-times by durations, the differences of
// two values of one kind, and durations added, subtracted, scaled and divided. Every total is
// formed exactly in 128 bits; a result whose stored fields do not fit fails with an
// InvalidArgument error instead of wrapping.
#include <cmath>
#include <limits>
#include <string>

#include "executor/predicates/temporal_operations.h"
#include "result/calendar.h"
#include "result/duration_math.h"
#include "result/text_format.h"

namespace tarn {
namespace {

using Answer = std::optional<Result<Value>>;

// Held in 128 bits so that products with 64-bit day counts are formed in 128 bits as well.
constexpr __int128 kNanosPerDay = static_cast<__int128>(kSecondsPerDay) * kNanosPerSecond;
// The mean Gregorian month, 365.2425 / 12 days; only the fractional part of a scaled month count
// uses it.
constexpr double kDaysPerMonth = 30.436875;

QueryError invalid(std::string text) { return QueryError::invalid_argument(std::move(text)); }
QueryError date_overflow() { return invalid("Date overflow"); }

// An Answer has three states: empty when the operands are no pair these rules define, an error
// when the pair is defined but the calculation fails, and a value otherwise.
Answer answer(Result<Value> result) { return Answer(std::move(result)); }
Answer fail(QueryError error) { return Answer(std::unexpected(std::move(error))); }

// The month step: the day of the month kept, or lowered to the new month's last day.
Result<CivilDate> add_months(const CivilDate& date, std::int64_t months) {
  // With no months to add, the date skips both the range test and the lowering of the day.
  if (months == 0) return date;
  const __int128 target = __int128{date.month} + months;
  // Floor division keeps the month in 1 to 12 for negative steps too. January minus 2 months has
  // target -1, and floor_div(-2, 12) is -1, so the year drops by one and the month is -2 + 12 + 1
  // = 11.
  const __int128 year = __int128{date.year} + floor_div(target - 1, 12);
  const auto month = static_cast<std::uint32_t>(target - 1 - floor_div(target - 1, 12) * 12 + 1);
  // The range is tested on the 128-bit year, before it is narrowed to 32 bits below.
  if (year < kMinDateYear || year > kMaxDateYear) {
    std::string text = "Invalid date: year=";
    append_int128(text, year);
    text += ", month=" + std::to_string(month);
    return std::unexpected(invalid(std::move(text)));
  }
  const auto y = static_cast<std::int32_t>(year);
  // 31 January plus one month becomes 28 or 29 February. The original day is not remembered, so
  // subtracting the month again does not restore the 31st.
  const std::uint32_t day = std::min<std::uint32_t>(date.day, days_in_month(y, month));
  return CivilDate{y, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

Result<CivilDate> add_days(const CivilDate& date, __int128 days) {
  const std::optional<CivilDate> moved = civil_date_from_days(days_from_civil(date) + days);
  if (!moved) return std::unexpected(date_overflow());
  return *moved;
}

// Whole days of a duration's time part, truncated toward zero: 25 hours move a date by one
// day, 23 hours by none.
__int128 whole_days_of_time(const DurationValue& d) { return total_nanos(d) / kNanosPerDay; }

// Months go before days, and the order shows: in a common year 30 January plus 1 month and 1 day
// is 28 February, then 1 March, while days first would end on 28 February. The days step runs only
// if the month step succeeded, so the first error is the one returned.
Result<Value> move_date(const CivilDate& date, const DurationValue& d) {
  Result<CivilDate> moved = add_months(date, d.months);
  if (moved) moved = add_days(*moved, __int128{d.days} + whole_days_of_time(d));
  if (!moved) return std::unexpected(moved.error());
  return Value::date(DateValue{*moved});
}

// Months, then days, then the seconds and nanoseconds. A duration without a time part keeps
// the time of day as it is (a leap second included).
Result<CivilDateTime> move_datetime(const CivilDateTime& datetime, const DurationValue& d) {
  const Result<CivilDate> date = add_months(datetime.date, d.months);
  if (!date) return std::unexpected(date.error());
  if (d.seconds == 0 && d.nanos == 0) {
    const Result<CivilDate> moved = add_days(*date, d.days);
    if (!moved) return std::unexpected(moved.error());
    return CivilDateTime{*moved, datetime.time};
  }
  // Days and time go into one nanosecond sum, so the time part carries across midnight: 23:00 plus
  // 2 hours is 01:00 on the next day.
  const __int128 nanos = nanos_since_epoch(CivilDateTime{*date, datetime.time}) +
                         __int128{d.days} * kNanosPerDay + total_nanos(d);
  const std::optional<CivilDateTime> moved = datetime_from_nanos(nanos);
  if (!moved) return std::unexpected(date_overflow());
  return *moved;
}

// Times wrap around midnight in both directions; months and days are ignored.
TimeOfDay move_time(const TimeOfDay& time, const DurationValue& d) {
  // The remainder keeps the sign of the sum, so it can be negative but never by a full day, and
  // one added day is enough: 01:00 minus 2 hours is -1 hour, then 23:00.
  __int128 nanos =
      (__int128{time.seconds} * kNanosPerSecond + time.nanos + total_nanos(d)) % kNanosPerDay;
  if (nanos < 0) nanos += kNanosPerDay;
  return TimeOfDay{static_cast<std::uint32_t>(nanos / kNanosPerSecond),
                   static_cast<std::uint32_t>(nanos % kNanosPerSecond)};
}

std::optional<ExtendedDateValue> valid_extended(const ExtendedDateValue& date) {
  return validate_extended_date(date.year, date.month, date.day);
}

// The same order as move_date, for years outside the Date range. The input is validated first, and
// a failed step leaves `moved` empty so that the later steps are skipped.
Result<Value> move_extended_date(const ExtendedDateValue& date, const DurationValue& d) {
  std::optional<ExtendedDateValue> moved = valid_extended(date);
  if (!moved) return std::unexpected(invalid("Invalid extended date"));
  moved = add_months_to_extended_date(*moved, d.months);
  if (moved) moved = add_days_to_extended_date(*moved, d.days);
  if (moved) {
    // The time part's days are a separate step, so the two day counts are not summed in 64 bits.
    moved = add_days_to_extended_date(*moved, static_cast<std::int64_t>(whole_days_of_time(d)));
  }
  if (!moved) return std::unexpected(date_overflow());
  // A result whose year is back in the ordinary range becomes a plain Date, so the kind of the
  // result can differ from the operand's.
  if (in_date_range(moved->year)) {
    return Value::date(
        DateValue{{static_cast<std::int32_t>(moved->year), moved->month, moved->day}});
  }
  return Value::extended_date(*moved);
}

// A kind without a case gives no answer, among them Duration, ExtendedLocalDateTime and the
// non-temporal kinds.
Answer move_by(const Value& temporal, const DurationValue& d) {
  switch (temporal.kind()) {
    case ValueKind::Date:
      return answer(move_date(temporal.as_date()->date, d));
    case ValueKind::LocalDateTime: {
      const Result<CivilDateTime> moved = move_datetime(temporal.as_local_datetime()->datetime, d);
      if (!moved) return fail(moved.error());
      return answer(Value::local_datetime(LocalDateTimeValue{*moved}));
    }
    case ValueKind::DateTime: {
      // Moved on the local date-time, back to UTC at the same offset; the zone name is lost.
      const DateTimeValue& value = *temporal.as_datetime();
      const Result<CivilDateTime> moved = move_datetime(local_datetime(value), d);
      if (!moved) return fail(moved.error());
      // Local time is UTC plus the offset, so the offset is subtracted: local 10:00 at 3600
      // seconds is stored as 09:00.
      const std::optional<CivilDateTime> utc = checked_add_seconds(*moved, -__int128{value.offset});
      if (!utc) return fail(date_overflow());
      return answer(Value::datetime(DateTimeValue{*utc, value.offset, nullptr}));
    }
    case ValueKind::Time: {
      const TimeValue& time = *temporal.as_time();
      return answer(Value::time(TimeValue{move_time(time.time, d), time.offset}));
    }
    case ValueKind::LocalTime:
      return answer(
          Value::local_time(LocalTimeValue{move_time(temporal.as_local_time()->time, d)}));
    case ValueKind::ExtendedDate:
      return answer(move_extended_date(*temporal.as_extended_date(), d));
    default:
      return std::nullopt;
  }
}

// `sign` is 1 or -1. Each group is combined on its own in 128 bits, and duration_value turns the
// totals into a result or an error.
Answer add_durations(const DurationValue& a, const DurationValue& b, int sign) {
  return answer(duration_value(__int128{a.months} + sign * __int128{b.months},
                               __int128{a.days} + sign * __int128{b.days},
                               total_nanos(a) + sign * total_nanos(b)));
}

// A duration may stand on either side. Two durations are tested first because move_by has no case
// for a Duration operand.
Answer add(const Value& left, const Value& right) {
  const DurationValue* l = left.as_duration();
  const DurationValue* r = right.as_duration();
  if (l && r) return add_durations(*l, *r, 1);
  if (r) return move_by(left, *r);
  if (l) return move_by(right, *l);
  return std::nullopt;
}

// The flag is set but never cleared, so one variable collects the state of both operands. An
// invalid extended date still yields a number, and the caller has to check the flag before using
// it.
std::optional<__int128> day_number(const Value& value, bool& invalid_extended) {
  if (const DateValue* date = value.as_date()) return days_from_civil(date->date);
  if (const ExtendedDateValue* date = value.as_extended_date()) {
    if (!valid_extended(*date)) invalid_extended = true;
    return days_from_civil(*date);
  }
  return std::nullopt;
}

Answer difference(const Value& left, const Value& right) {
  bool invalid_extended = false;
  const std::optional<__int128> left_day = day_number(left, invalid_extended);
  const std::optional<__int128> right_day = day_number(right, invalid_extended);
  // Date and ExtendedDate may be mixed, so this comes before the test for equal kinds. The result
  // holds days only: 1 March minus 1 February 2023 is 28 days, not one month. The invalid flag
  // counts only when both operands are dates; otherwise the pair stays undefined.
  if (left_day && right_day) {
    if (invalid_extended) return fail(invalid("Invalid extended date"));
    return answer(duration_value(0, *left_day - *right_day, 0));
  }
  if (left.kind() != right.kind()) return std::nullopt;
  __int128 nanos = 0;
  switch (left.kind()) {
    case ValueKind::Time:  // offsets ignored: the clock readings are compared
      // Both readings are put on the same default date, which cancels out in the subtraction.
      nanos = nanos_since_epoch({{}, left.as_time()->time}) -
              nanos_since_epoch({{}, right.as_time()->time});
      break;
    case ValueKind::LocalTime:
      nanos = nanos_since_epoch({{}, left.as_local_time()->time}) -
              nanos_since_epoch({{}, right.as_local_time()->time});
      break;
    // Both values are stored in UTC, so this is the time between the instants, whatever their
    // offsets.
    case ValueKind::DateTime:
      nanos = nanos_since_epoch(left.as_datetime()->datetime) -
              nanos_since_epoch(right.as_datetime()->datetime);
      break;
    case ValueKind::LocalDateTime:
      nanos = nanos_since_epoch(left.as_local_datetime()->datetime) -
              nanos_since_epoch(right.as_local_datetime()->datetime);
      break;
    default:
      return std::nullopt;
  }
  // The whole difference is passed as time, with no months or days split off.
  return answer(duration_value(0, 0, nanos));
}

// Subtracting a duration from a temporal value is a move by the negated duration. A duration minus
// a date or time falls through to difference, which finds unequal kinds and gives no answer.
Answer subtract(const Value& left, const Value& right) {
  if (const DurationValue* r = right.as_duration()) {
    if (const DurationValue* l = left.as_duration()) return add_durations(*l, *r, -1);
    // Kinds that move_by cannot move are turned away before the negation, so an overflow there
    // cannot replace "no answer" with an error.
    if (!is_temporal_kind(left) || left.kind() == ValueKind::ExtendedLocalDateTime) {
      return std::nullopt;
    }
    // Widened before the sign change, because the smallest 64-bit number has no positive
    // counterpart in 64 bits.
    const Result<DurationValue> negated =
        make_duration(-__int128{r->months}, -__int128{r->days}, -total_nanos(*r));
    if (!negated) return fail(negated.error());
    return move_by(left, *negated);
  }
  return difference(left, right);
}

// The fractional cascade of a duration scaled by a floating-point factor (or divided by a
// divisor): fractions of a month become days, fractions of a day seconds.
Answer cascade(const DurationValue& d, double factor, bool divide) {
  const auto scale = [&](double x) { return divide ? x / factor : x * factor; };
  // Truncation toward zero keeps the sign: -1.5 leaves -0.5, so a negative duration passes
  // negative fractions down.
  const auto frac = [](double x) { return x - std::trunc(x); };
  const double months = scale(static_cast<double>(d.months));
  // One month times 0.5 gives 0 whole months and 0.5 * 30.436875 = 15.2184375 days: 15 days and a
  // fraction worth about 18873 seconds.
  const double days = scale(static_cast<double>(d.days)) + frac(months) * kDaysPerMonth;
  const double seconds =
      scale(static_cast<double>(d.seconds) + d.nanos / 1e9) + frac(days) * kSecondsPerDay;
  const double nanos = frac(seconds) * 1e9;
  __int128 whole_nanos = saturating_trunc(nanos);
  // Floating-point error can leave a count just short of a whole number. Above 0.99 the fraction
  // is rounded away from zero, so 499.995 becomes 500 while 499.6 stays 499.
  if (std::fabs(nanos - std::trunc(nanos)) > 0.99) whole_nanos += nanos > 0 ? 1 : -1;
  return answer(
      duration_value(saturating_trunc(months), saturating_trunc(days),
                     __int128{saturating_trunc(seconds)} * kNanosPerSecond + whole_nanos));
}

// Whole factors stay in integers and need no cascade. Only the nanosecond total needs a checked
// multiplication: the product of two 64-bit numbers fits 128 bits, but the total is already wider
// than 64.
Answer scale_by_integer(const DurationValue& d, std::int64_t n) {
  if (n == 1) return answer(Value::duration(d));
  __int128 nanos = 0;
  if (__builtin_mul_overflow(total_nanos(d), __int128{n}, &nanos)) {
    return fail(duration_overflow_error());
  }
  return answer(duration_value(__int128{d.months} * n, __int128{d.days} * n, nanos));
}

// The duration may be either operand. With two durations the right one is taken as the factor, is
// neither Integer nor Float, and gives no answer.
Answer multiply(const Value& left, const Value& right) {
  const DurationValue* d = left.as_duration();
  const Value* factor = &right;
  if (d == nullptr) {
    d = right.as_duration();
    factor = &left;
  }
  if (d == nullptr) return std::nullopt;
  if (const std::int64_t* n = factor->as_integer()) return scale_by_integer(*d, *n);
  if (const double* f = factor->as_float()) {
    // Returned as it is, because the cascade goes through doubles, which do not hold every integer
    // above 2^53.
    if (*f == 1.0) return answer(Value::duration(*d));
    return cascade(*d, *f, false);
  }
  return std::nullopt;
}

// Only a duration on the left is divided. Integer divisors go through the floating-point cascade
// too, since a quotient can have a fraction to pass down: 1 month / 2 has no whole month.
Answer divide(const Value& left, const Value& right) {
  const DurationValue* d = left.as_duration();
  if (d == nullptr) return std::nullopt;
  if (const std::int64_t* n = right.as_integer()) {  // an Integer zero never reaches here
    if (*n == 1) return answer(Value::duration(*d));
    return cascade(*d, static_cast<double>(*n), true);
  }
  if (const double* f = right.as_float()) {
    // True for negative zero as well; the result is null, not an error.
    if (*f == 0.0) return answer(Value::null());
    if (*f == 1.0) return answer(Value::duration(*d));
    return cascade(*d, *f, true);
  }
  return std::nullopt;
}

}  // namespace

// Modulo and Power have no temporal meaning here and give no answer for every operand pair.
std::optional<Result<Value>> temporal_arithmetic(ArithmeticOperator op, const Value& left,
                                                 const Value& right) {
  switch (op) {
    case ArithmeticOperator::Add:
      return add(left, right);
    case ArithmeticOperator::Subtract:
      return subtract(left, right);
    case ArithmeticOperator::Multiply:
      return multiply(left, right);
    case ArithmeticOperator::Divide:
      return divide(left, right);
    case ArithmeticOperator::Modulo:
    case ArithmeticOperator::Power:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tarn
