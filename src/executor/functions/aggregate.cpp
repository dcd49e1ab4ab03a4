// The aggregate accumulators: creation by name, per-value rules and results.
#include "executor/functions/aggregate.h"

#include <cmath>
#include <limits>
#include <string>

#include "executor/functions/registry.h"
#include "executor/functions/size_limits.h"
#include "result/stable_sort.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Runs one aggregate call over one group: a name resolves to a kind, the kind picks a state
// variant, fed values update that state, and finish() turns it into the result. Creation, feeding
// and finishing each switch on the kind and must agree on which variant alternative it uses.
// Counts, sums and min/max keep a running state, while collect, the deviations and the percentiles
// hold their values until the end. For DISTINCT, values, plain integers and record ids go through
// one lazily made DistinctSeen, so the ways of feeding can be mixed.
struct AggregateName {
  std::string_view lower_name;
  AggregateKind kind;
};

// The keys must be in lower case: aggregate_kind lower-cases only the name it is given, so an
// entry with a capital letter would never match.
constexpr AggregateName kAggregateNames[] = {
    {"count", AggregateKind::Count},
    {"sum", AggregateKind::Sum},
    {"avg", AggregateKind::Avg},
    {"min", AggregateKind::Min},
    {"max", AggregateKind::Max},
    {"collect", AggregateKind::Collect},
    {"stdev", AggregateKind::StdDev},
    {"stdevp", AggregateKind::StdDevP},
    {"percentilecont", AggregateKind::PercentileCont},
    {"percentiledisc", AggregateKind::PercentileDisc},
};

QueryError numeric_values_required(std::string_view prefix, const Value& got) {
  std::string text(prefix);
  text += type_name(got);
  return QueryError::type_mismatch(std::move(text));
}

// The numeric value of an Integer or Float; none for every other kind.
std::optional<double> number_of(const Value& value) {
  // An Integer beyond 2^53 in magnitude may be rounded here, so the deviations and percentiles
  // work on the nearest double.
  if (const std::int64_t* integer = value.as_integer()) return static_cast<double>(*integer);
  if (const double* number = value.as_float()) return *number;
  return std::nullopt;
}

// The one text of an Integer sum past the 64-bit range.
QueryError sum_overflow_error() {
  return QueryError(QueryErrorKind::AggregationError, "sum() integer overflow");
}

// A computed percentile position as an index: negative values and NaN give 0, and values past
// the range saturate (the callers then clamp to the last element).
std::size_t position_index(double position) {
  if (!(position > 0.0)) return 0;  // NaN fails every comparison
  // The maximum rounds up to a power of two as a double, so >= also catches the first value that
  // does not fit; casting such a value to an integer would be undefined.
  if (position >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(position);
}

// Ascending, NaN last; a strict weak order, sorted with the sort that survives any order.
void sort_numbers(std::vector<double>& values) {
  // With a plain a < b, NaN would tie with both 1 and 2 although 1 < 2, which is not a consistent
  // order.
  stable_sort_by(values,
                 [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
}

// Interpolates linearly between the two sorted neighbours of percentile * (n - 1). For 10, 20, 30,
// 40 and 0.5 the position is 1.5, so lo is 1, hi is 2, and the result is 0.5 * 20 + 0.5 * 30 = 25.
// Sorts the caller's vector in place.
Value percentile_cont(std::vector<double>& values, double percentile) {
  const std::size_t n = values.size();
  if (n == 0) return Value::null();
  sort_numbers(values);
  const double position = percentile * static_cast<double>(n - 1);
  const std::size_t lo = position_index(std::floor(position));
  const std::size_t hi = position_index(std::ceil(position));
  // Covers a position that is a whole index, a negative or NaN one (both indexes become 0) and one
  // past the end. With four values, percentile 2 gives position 6 and 1.1 gives 3.3; both return
  // the last element. Below this line hi is a valid index.
  if (lo == hi || hi >= n) return Value::floating(lo < n ? values[lo] : values[n - 1]);
  const double fraction = position - static_cast<double>(lo);
  return Value::floating((1.0 - fraction) * values[lo] + fraction * values[hi]);
}

// Returns one of the fed numbers, without interpolation: for 10, 20, 30, 40 and 0.5 the position
// 1.5 rounds to 2, which gives 30.
Value percentile_disc(std::vector<double>& values, double percentile) {
  const std::size_t n = values.size();
  if (n == 0) return Value::null();
  sort_numbers(values);
  // std::round rounds halves away from zero.
  const std::size_t index = position_index(std::round(percentile * static_cast<double>(n - 1)));
  // The clamp keeps a percentile above 1 on the last element.
  return Value::floating(values[std::min(index, n - 1)]);
}

// Takes two passes, the mean first and then the squared distances from it. For 2 and 4 the mean is
// 3 and the squares add up to 2: the population form gives sqrt(2 / 2) = 1, the sample form sqrt(2
// / 1), about 1.414.
Value standard_deviation(const std::vector<double>& values, bool population) {
  const std::size_t n = values.size();
  if (n == 0) return Value::null();
  double sum = 0.0;
  for (double value : values) sum += value;
  const double mean = sum / static_cast<double>(n);
  const double divisor = population ? static_cast<double>(n) : static_cast<double>(n) - 1.0;
  // A single value leaves the sample form with divisor 0, hence null; the population form divides
  // by 1 and goes on.
  if (!(divisor > 0.0)) return Value::null();
  double squares = 0.0;
  for (double value : values) squares += (value - mean) * (value - mean);
  return Value::floating(std::sqrt(squares / divisor));
}

}  // namespace

std::optional<AggregateKind> aggregate_kind(std::string_view name) {
  const std::string lower = unicode_lower(name);
  for (const AggregateName& entry : kAggregateNames) {
    if (entry.lower_name == lower) return entry.kind;
  }
  return std::nullopt;
}

bool is_aggregate_function(std::string_view name) { return aggregate_kind(name).has_value(); }

AggregateAccumulator::AggregateAccumulator(AggregateKind kind, bool distinct, double percentile,
                                           State state)
    : kind_(kind), distinct_(distinct), percentile_(percentile), state_(std::move(state)) {}

Result<AggregateAccumulator> create_accumulator(std::string_view name, bool distinct,
                                                std::span<const Value> extra_arguments) {
  const std::optional<AggregateKind> kind = aggregate_kind(name);
  if (!kind) return std::unexpected(unknown_function_error(name));
  return create_accumulator(*kind, distinct, extra_arguments);
}

Result<AggregateAccumulator> create_accumulator(AggregateKind kind, bool distinct,
                                                std::span<const Value> extra_arguments) {
  using State = AggregateAccumulator::State;
  // The alternative chosen here is the one the other methods fetch with std::get by kind_; a
  // mismatch would throw std::bad_variant_access on the first value or in finish().
  switch (kind) {
    case AggregateKind::Count:
      return AggregateAccumulator(kind, distinct, 0.0, State(AggregateAccumulator::CountState{}));
    case AggregateKind::Collect:
      return create_collect_accumulator(distinct);
    // The other aggregates take every non-null value, DISTINCT or not.
    case AggregateKind::Sum:
      return AggregateAccumulator(kind, false, 0.0, State(AggregateAccumulator::SumState{}));
    case AggregateKind::Avg:
      return AggregateAccumulator(kind, false, 0.0, State(AggregateAccumulator::AvgState{}));
    case AggregateKind::Min:
    case AggregateKind::Max:
      return AggregateAccumulator(kind, false, 0.0, State(AggregateAccumulator::BestState{}));
    case AggregateKind::StdDev:
    case AggregateKind::StdDevP:
      return AggregateAccumulator(kind, false, 0.0, State(AggregateAccumulator::NumbersState{}));
    case AggregateKind::PercentileCont:
    case AggregateKind::PercentileDisc: {
      // Any number is taken as it is: the percentile is not checked against a range.
      const std::optional<double> percentile =
          extra_arguments.empty() ? std::nullopt : number_of(extra_arguments.front());
      // A missing argument and one that is not a number, null included, both arrive here as an
      // empty optional.
      if (!percentile) {
        return std::unexpected(
            QueryError::invalid_argument(kind == AggregateKind::PercentileCont
                                             ? "percentileCont requires a percentile argument"
                                             : "percentileDisc requires a percentile argument"));
      }
      return AggregateAccumulator(kind, false, *percentile,
                                  State(AggregateAccumulator::NumbersState{}));
    }
  }
  return std::unexpected(QueryError::internal("unknown aggregate kind"));
}

AggregateAccumulator create_collect_accumulator(bool distinct) {
  return AggregateAccumulator(AggregateKind::Collect, distinct, 0.0,
                              AggregateAccumulator::State(AggregateAccumulator::CollectState{}));
}

AggregateAccumulator::DistinctSeen& AggregateAccumulator::distinct_seen() {
  // Made on first use, so a group that never checks for duplicates pays only for a null pointer.
  if (seen_ == nullptr) seen_ = std::make_unique<DistinctSeen>();
  return *seen_;
}

// Tests and records in one step, so it must be called exactly once per fed value. Integers go to
// their own set by number; everything else goes to the value set, which keeps its own copy and
// leaves `value` intact for the caller.
bool AggregateAccumulator::seen_before(const Value& value) {
  DistinctSeen& seen = distinct_seen();
  if (const std::int64_t* integer = value.as_integer()) return !seen.integers.insert(*integer);
  if (!seen.records_as_values &&
      (value.as_node() != nullptr || value.as_relationship() != nullptr)) {
    // A record's value equals another only by its id and contents: from here on every record
    // is held as its value.
    seen.records_as_values = true;
    // Null here means add_record has not been called, so there are no codes to convert.
    if (seen.record_values != nullptr) {
      const RecordValues& values = *seen.record_values;
      seen.record_codes.for_each([&](std::int64_t code) {
        // Undoes the coding of add_record: code 11 is relationship 5, code 10 is node 5. The shift
        // is done unsigned so that a code whose top bit is set still gives back its id.
        const auto id = static_cast<std::uint64_t>(code) >> 1;
        seen.values.insert((code & 1) != 0 ? values.relationship(id) : values.node(id));
      });
      // The count is left alone, since each code was counted when it was first inserted. From now
      // on add_record goes through add, so no new codes appear.
      seen.record_codes = IntegerSet();
      seen.record_values = nullptr;
    }
  }
  return !seen.values.insert(value).second;
}

void AggregateAccumulator::add_record(bool relationship, std::uint64_t id,
                                      const RecordValues& values) {
  DistinctSeen& seen = distinct_seen();
  if (seen.records_as_values) {
    // Values of records were fed already: the record is compared as its value.
    (void)add(relationship ? values.relationship(id) : values.node(id));
    return;
  }
  // Kept for seen_before, which may later have to turn the codes into values.
  seen.record_values = &values;
  // The low bit tells the two kinds apart, so node 5 (10) and relationship 5 (11) do not collide.
  // The shift drops the id's top bit, so ids must stay below 2^63.
  if (seen.record_codes.insert(static_cast<std::int64_t>((id << 1) | (relationship ? 1 : 0)))) {
    ++std::get<CountState>(state_).count;
  }
}

// Handles the cases that need no general comparison or duplicate check on a Value; a case that
// breaks out of the switch is wrapped as a Value and fed through add.
Result<void> AggregateAccumulator::add_other_integer(std::int64_t value) {
  switch (kind_) {
    case AggregateKind::Count:
      // This is the same set seen_before uses, so an Integer fed once here and once through add
      // counts once.
      if (distinct_ && !distinct_seen().integers.insert(value)) return {};
      ++std::get<CountState>(state_).count;
      return {};
    case AggregateKind::Sum:
    case AggregateKind::Avg:
      break;  // taken inline by add_integer
    case AggregateKind::Min:
    case AggregateKind::Max: {
      // Between two Integers the sort order is the numeric one; a best of another kind is
      // left to the general comparison.
      std::optional<Value>& best = std::get<BestState>(state_).best;
      if (!best) {
        best = Value::integer(value);
        return {};
      }
      // The strict comparisons keep the held value on a tie. If the best so far is, say, the Float
      // 2.5, this test fails and add compares through sort_compare_values.
      if (const std::int64_t* held = best->as_integer()) {
        if (kind_ == AggregateKind::Min ? value < *held : value > *held) {
          *best = Value::integer(value);
        }
        return {};
      }
      break;
    }
    case AggregateKind::StdDev:
    case AggregateKind::StdDevP:
    case AggregateKind::PercentileCont:
    case AggregateKind::PercentileDisc:
      std::get<NumbersState>(state_).values.push_back(static_cast<double>(value));
      return {};
    case AggregateKind::Collect:
      // A DISTINCT collect also leaves by the break, because seen_before has to check it first.
      if (std::vector<Value>& values = std::get<CollectState>(state_).values;
          !distinct_ && values.size() < kMaxListElements) {
        values.push_back(Value::integer(value));
        return {};
      }
      break;  // past the bound, the general road's error
  }
  return add(Value::integer(value));
}

// One body serves both overloads of add: std::move on a const Value still yields a const
// reference, so the same statement moves from an rvalue and copies from a const one.
template <typename Fed>
Result<void> AggregateAccumulator::add_value(Fed& value) {
  // Comes before every kind's own rule, so a null neither raises a type error nor counts towards
  // avg's divisor.
  if (value.is_null()) return {};
  switch (kind_) {
    case AggregateKind::Count: {
      if (distinct_ && seen_before(value)) return {};
      ++std::get<CountState>(state_).count;
      return {};
    }
    case AggregateKind::Sum: {
      SumState& sum = std::get<SumState>(state_);
      // Integers and Floats are fed separately so that the total stays exact until the first
      // Float: 1, 2, 0.5 adds up to 3 in integers and then continues as 3.5.
      if (const std::int64_t* integer = value.as_integer()) {
        sum.sum.add_integer(*integer);
      } else if (const double* number = value.as_float()) {
        sum.sum.add_float(*number);
      } else {
        return std::unexpected(
            numeric_values_required("sum() requires numeric values, got ", value));
      }
      sum.has_value = true;
      return {};
    }
    case AggregateKind::Avg: {
      AvgState& avg = std::get<AvgState>(state_);
      if (const std::int64_t* integer = value.as_integer()) {
        avg.sum.add_integer(*integer);
      } else if (const double* number = value.as_float()) {
        avg.sum.add_float(*number);
      } else {
        return std::unexpected(
            numeric_values_required("avg() requires numeric values, got ", value));
      }
      ++avg.count;
      return {};
    }
    case AggregateKind::Min:
    case AggregateKind::Max: {
      BestState& best = std::get<BestState>(state_);
      // Only a strictly better value replaces the held one: for min over 3, 1, 2, the 1 replaces 3
      // and the 2 is dropped.
      const Ordering wanted = kind_ == AggregateKind::Min ? Ordering::Less : Ordering::Greater;
      if (!best.best || sort_compare_values(value, *best.best) == wanted) {
        best.best = std::move(value);
      }
      return {};
    }
    case AggregateKind::Collect: {
      // Must run before the push below, which may move the value away.
      if (distinct_ && seen_before(value)) return {};
      std::vector<Value>& values = std::get<CollectState>(state_).values;
      // The same bound as every list a function builds.
      if (auto fits = check_list_elements("collect", values.size() + 1); !fits) return fits;
      values.push_back(std::move(value));
      return {};
    }
    case AggregateKind::StdDev:
    case AggregateKind::StdDevP: {
      const std::optional<double> number = number_of(value);
      if (!number) {
        return std::unexpected(
            numeric_values_required("stdev() requires numeric values, got ", value));
      }
      std::get<NumbersState>(state_).values.push_back(*number);
      return {};
    }
    case AggregateKind::PercentileCont:
    case AggregateKind::PercentileDisc: {
      const std::optional<double> number = number_of(value);
      if (!number) {
        return std::unexpected(
            numeric_values_required("percentile functions require numeric values, got ", value));
      }
      std::get<NumbersState>(state_).values.push_back(*number);
      return {};
    }
  }
  return std::unexpected(QueryError::internal("unknown aggregate kind"));
}

Result<void> AggregateAccumulator::add(Value&& value) { return add_value(value); }

Result<void> AggregateAccumulator::add(const Value& value) { return add_value(value); }

// Callable only on an rvalue because it uses the state up: min, max and collect move their values
// out, and the percentiles sort theirs in place. Call it once.
Result<Value> AggregateAccumulator::finish() && {
  switch (kind_) {
    case AggregateKind::Count:
      return Value::integer(static_cast<std::int64_t>(std::get<CountState>(state_).count));
    case AggregateKind::Sum: {
      const SumState& sum = std::get<SumState>(state_);
      // A group with no values, or only nulls, sums to Integer 0, whereas avg, min, max, the
      // deviations and the percentiles give null and collect gives an empty list.
      if (!sum.has_value) return Value::integer(0);
      // Once a Float was fed the result is a Float, and the 64-bit range check below does not
      // apply.
      if (!sum.sum.all_integers()) return Value::floating(sum.sum.as_float());
      // Only the total must fit: a sum that leaves the range and comes back is exact.
      const __int128 total = sum.sum.integers();
      // Compared in 128 bits before the narrowing cast: the largest 64-bit Integer plus 1 fails,
      // but with a further -1 the total fits again.
      if (total < std::numeric_limits<std::int64_t>::min() ||
          total > std::numeric_limits<std::int64_t>::max()) {
        return std::unexpected(sum_overflow_error());
      }
      return Value::integer(static_cast<std::int64_t>(total));
    }
    case AggregateKind::Avg: {
      const AvgState& avg = std::get<AvgState>(state_);
      if (avg.count == 0) return Value::null();
      // The result is a Float even for Integers: 2 and 4 give 3.0.
      return Value::floating(avg.sum.as_float() / static_cast<double>(avg.count));
    }
    case AggregateKind::Min:
    case AggregateKind::Max: {
      BestState& best = std::get<BestState>(state_);
      return best.best ? std::move(*best.best) : Value::null();
    }
    case AggregateKind::Collect:
      return Value::list(std::move(std::get<CollectState>(state_).values));
    case AggregateKind::StdDev:
    case AggregateKind::StdDevP:
      return standard_deviation(std::get<NumbersState>(state_).values,
                                kind_ == AggregateKind::StdDevP);
    case AggregateKind::PercentileCont:
      return percentile_cont(std::get<NumbersState>(state_).values, percentile_);
    case AggregateKind::PercentileDisc:
      return percentile_disc(std::get<NumbersState>(state_).values, percentile_);
  }
  return Value::null();
}

}  // namespace tarn
