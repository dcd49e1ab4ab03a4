// Aggregate accumulators: the running state of one aggregate call for one group.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/integer_set.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// The ten aggregates. They are not registry functions: a projection creates one accumulator
// per aggregate call and group, feeds it a value per row and finishes it.
enum class AggregateKind {
  Count,
  Sum,
  Avg,
  Min,
  Max,
  Collect,
  StdDev,
  StdDevP,
  PercentileCont,
  PercentileDisc,
};

// The aggregate named by `name` (compared by its Unicode lower case), or none.
std::optional<AggregateKind> aggregate_kind(std::string_view name);

// The values of stored records, for an accumulator fed records by id (add_record).
class RecordValues {
 public:
  virtual ~RecordValues() = default;
  virtual Value node(std::uint64_t id) const = 0;
  virtual Value relationship(std::uint64_t id) const = 0;
};

// Use:
//   auto acc = create_accumulator(name, distinct, extra_arguments);  // once per call and group
//   for each row: acc->add(first argument's value, or Integer 1 for `count()`)
//   Result<Value> result = std::move(*acc).finish();
// A group without rows is finished without any `add`. An accumulator is used by one thread.
class AggregateAccumulator {
 public:
  AggregateAccumulator(AggregateAccumulator&&) = default;
  AggregateAccumulator& operator=(AggregateAccumulator&&) = default;
  AggregateAccumulator(const AggregateAccumulator&) = delete;  // holds every fed value
  AggregateAccumulator& operator=(const AggregateAccumulator&) = delete;

  // Feeds one value. Null is ignored by every kind. A value of the wrong kind for sum, avg,
  // stdev or the percentiles fails, and so does collecting a value past kMaxListElements
  // (size_limits.h); the first failure ends the aggregate call, so the caller drops the
  // accumulator then.
  [[nodiscard]] Result<void> add(Value&& value);
  // The same, copying the value only where the accumulator keeps it (min, max, collect and
  // the DISTINCT kinds), so a value the caller still holds is fed without a copy.
  [[nodiscard]] Result<void> add(const Value& value);
  // The same as add(Value::integer(value)), without a Value: an Integer is numeric for every
  // kind that needs a number, so only collect and the DISTINCT kinds need the Value itself.
  [[nodiscard]] Result<void> add_integer(std::int64_t value) {
    // The kinds a grouped scan feeds most, inline; the others out of line.
    if (AvgState* avg = std::get_if<AvgState>(&state_)) {
      avg->sum.add_integer(value);
      ++avg->count;
      return {};
    }
    if (SumState* sum = std::get_if<SumState>(&state_)) {
      sum->sum.add_integer(value);
      sum->has_value = true;
      return {};
    }
    return add_other_integer(value);
  }

  // The same as add_integer over `values` Integers whose sum is `sum`, where that is one
  // exact addition: a sum or avg without DISTINCT fed only Integers so far. False, with nothing
  // fed, otherwise (the caller then feeds the values one by one).
  bool add_integer_sum(__int128 sum, std::uint64_t values) {
    if (distinct_ || values == 0) return values == 0 && !distinct_;
    if (AvgState* avg = std::get_if<AvgState>(&state_); avg != nullptr && avg->sum.all_integers()) {
      avg->sum.add_exact(sum);
      avg->count += values;
      return true;
    }
    if (SumState* total = std::get_if<SumState>(&state_);
        total != nullptr && total->sum.all_integers()) {
      total->sum.add_exact(sum);
      total->has_value = true;
      return true;
    }
    return false;
  }

  // count(DISTINCT ...) of a stored record, by its id: the same as add(the record's value as
  // `values` gives it), without the value made. A node or relationship value fed by add later
  // is compared with the records fed so far through their values.
  // REQUIRES: a DISTINCT count; `values` outlives the accumulator and gives one value per
  // record (the store does not change while the accumulator is fed).
  void add_record(bool relationship, std::uint64_t id, const RecordValues& values);

  // A count without DISTINCT grown by `values` values that are not null, at once; false, with
  // nothing fed, for every other kind.
  bool add_count(std::uint64_t values) {
    if (kind_ != AggregateKind::Count || distinct_) return false;
    std::get<CountState>(state_).count += values;
    return true;
  }

  // Consumes the accumulator and returns the call's result. Only sum fails here: an Integer
  // sum that does not fit in 64 bits is an overflow error.
  [[nodiscard]] Result<Value> finish() &&;

  AggregateKind kind() const { return kind_; }

 private:
  friend Result<AggregateAccumulator> create_accumulator(AggregateKind, bool,
                                                         std::span<const Value>);
  friend AggregateAccumulator create_collect_accumulator(bool);

  struct CountState {
    std::uint64_t count = 0;
  };
  // The running sum of sum and avg: exact while every value was an Integer (128 bits hold
  // the sum of more 64-bit values than any store can feed); from the first Float on, a float
  // that starts from the integers so far and adds every later value in feeding order.
  class NumberSum {
   public:
    void add_integer(std::int64_t value) {
      if (all_integers_) {
        integers_ += value;
      } else {
        floating_ += static_cast<double>(value);
      }
    }
    // REQUIRES: all_integers().
    void add_exact(__int128 sum) { integers_ += sum; }
    void add_float(double value) {
      if (all_integers_) {
        floating_ = static_cast<double>(integers_);
        all_integers_ = false;
      }
      floating_ += value;
    }
    bool all_integers() const { return all_integers_; }
    __int128 integers() const { return integers_; }  // while all_integers()
    double as_float() const { return all_integers_ ? static_cast<double>(integers_) : floating_; }

   private:
    __int128 integers_ = 0;
    double floating_ = 0.0;
    bool all_integers_ = true;
  };
  struct SumState {
    bool has_value = false;
    NumberSum sum;
  };
  struct AvgState {
    NumberSum sum;
    std::uint64_t count = 0;
  };
  struct BestState {
    std::optional<Value> best;  // min or max by the ORDER BY order; the first of equals stays
  };
  struct CollectState {
    std::vector<Value> values;
  };
  struct NumbersState {  // stdev, stdevp and the percentiles keep every value
    std::vector<double> values;
  };
  using State = std::variant<CountState, SumState, AvgState, BestState, CollectState, NumbersState>;

  AggregateAccumulator(AggregateKind kind, bool distinct, double percentile, State state);

  // True when `value` was seen before (by its debug-text identity); records it otherwise.
  bool seen_before(const Value& value);
  Result<void> add_other_integer(std::int64_t value);
  // add() over either kind of reference: `Fed` is Value (moved from) or const Value (copied).
  template <typename Fed>
  Result<void> add_value(Fed& value);

  AggregateKind kind_;
  bool distinct_;      // honoured by count and collect only
  double percentile_;  // percentileCont and percentileDisc only
  State state_;
  // What a DISTINCT aggregate was fed so far, made with its first value: apart from the
  // accumulator, which a grouped projection holds one of per group and aggregate.
  struct DistinctSeen {
    // Values by the identity that agrees with their debug texts (so 1 and 1.0 are two
    // values). An Integer is the same only as an Integer, so Integers are kept apart, by
    // number, with no value made or allocated for one.
    std::unordered_set<Value, ValueIdentityHash, ValueIdentityEqual> values;
    IntegerSet integers;
    // add_record's records, a node's id doubled, a relationship's doubled plus one; moved
    // into `values` as values once a node or relationship value comes by add.
    IntegerSet record_codes;
    const RecordValues* record_values = nullptr;
    bool records_as_values = false;  // set once a node or relationship value came by add
  };
  DistinctSeen& distinct_seen();
  std::unique_ptr<DistinctSeen> seen_;
};

// Creates the accumulator for a call named `name` (namespace included, as written). The extra
// arguments are the call's arguments after the first, evaluated once before any row; only the
// percentiles read one. An unknown name fails with UnknownFunction carrying `name` unchanged;
// a percentile that is missing or not a number fails with InvalidArgument.
[[nodiscard]] Result<AggregateAccumulator> create_accumulator(
    std::string_view name, bool distinct, std::span<const Value> extra_arguments);
// The same for a kind the caller has already resolved (once per query, say).
[[nodiscard]] Result<AggregateAccumulator> create_accumulator(
    AggregateKind kind, bool distinct, std::span<const Value> extra_arguments);
AggregateAccumulator create_collect_accumulator(bool distinct);

}  // namespace tarn
