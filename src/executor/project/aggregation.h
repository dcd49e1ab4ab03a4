// The parts of the aggregating projection, each in its file: the aggregate test
// (aggregate_detection.cpp), grouping (grouping.cpp), the evaluation of an item over a group's
// rows (grouped_item.cpp, group_evaluator.cpp) and the sort keys of grouped rows
// (grouped_order.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class ExpressionEvaluator;
class StatementRuntime;

namespace ast {
struct Expression;
struct FunctionCall;
struct Projection;
}  // namespace ast

// The rows of one group, as indexes into the projection's input rows.
struct GroupView {
  const std::vector<Row>& rows;
  std::span<const std::uint32_t> members;

  const Row* first() const { return members.empty() ? nullptr : &rows[members.front()]; }
};

// An aggregating item made ready for groups (grouped_item.cpp): the parts the projection
// computes itself, found once. A part is an aggregate call or count(*); a comprehension or
// quantifier over an aggregated list; or `+` over an aggregated operand, where lists join with
// any value, null included (those two keep rules of their own). Per group the parts are
// computed first; the item is then evaluated by the evaluator over the group's first row with
// each part's node bound to its value (NodeValues), so an aggregate's value meets the
// operators around it as any value does. The item points into the projection's tree, which
// must outlive it.
struct GroupedItem {
  enum class PartKind { CountAll, AggregateCall, Comprehension, Quantifier, ListJoin };
  struct Part {
    PartKind kind;
    const ast::Expression* node;
    // A comprehension's or quantifier's list; the two operands of `+`.
    std::vector<GroupedItem> operands;
  };

  const ast::Expression* expression = nullptr;
  std::vector<Part> parts;  // in evaluation order
  // The parts' nodes sorted by address, and for each the index of its part.
  std::vector<const ast::Expression*> sorted_nodes;
  std::vector<std::size_t> part_of_sorted;
  // The variables the item may read outside its parts; over a group without rows those the
  // scope lacks read null.
  std::vector<std::string> free_variables;
};

// Fails only on a tree too deep for the stack.
[[nodiscard]] Result<GroupedItem> prepare_grouped_item(const ast::Expression& expression);

// The values of aggregate calls computed elsewhere (a stream that accumulated them row by row):
// `node` is a count(*) or an aggregate call of the item being evaluated.
class AggregateSource {
 public:
  virtual Result<Value> value_of(const ast::Expression& node) = 0;

 protected:
  ~AggregateSource() = default;
};

class GroupEvaluator {
 public:
  explicit GroupEvaluator(StatementRuntime& runtime);
  // Takes each count(*) and aggregate call from `source` rather than from the group's rows.
  GroupEvaluator(StatementRuntime& runtime, AggregateSource& source);

  Result<Value> evaluate(const GroupedItem& item, const GroupView& group);

 private:
  Result<Value> part_value(const GroupedItem::Part& part, const GroupView& group);
  Result<Value> aggregate_call(const ast::FunctionCall& call, const GroupView& group);
  // The list of a comprehension or quantifier over the group: null, or its elements.
  Result<Value> elements_of(const GroupedItem& list, const GroupView& group, std::string_view what,
                            std::vector<Value>& elements, bool& is_null);

  ExpressionEvaluator& evaluator_;
  const Frame base_;
  AggregateSource* source_ = nullptr;
  int depth_ = 0;  // items nested in parts
};

// Group keys hashed and compared by value identity, so a key held as a span is looked up
// without building a vector. Not noexcept: hashing a nested value may allocate.
struct GroupKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::span<const Value> values) const {
    std::size_t hash = values.size();
    for (const Value& value : values) hash = hash_combine(hash, value_identity_hash(value));
    return hash;
  }
  std::size_t operator()(const std::vector<Value>& values) const {
    return (*this)(std::span<const Value>(values));
  }
};

struct GroupKeyEqual {
  using is_transparent = void;
  static bool equal(std::span<const Value> a, std::span<const Value> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!value_identity_equal(a[i], b[i])) return false;
    }
    return true;
  }
  bool operator()(const std::vector<Value>& a, const std::vector<Value>& b) const {
    return equal(a, b);
  }
  bool operator()(std::span<const Value> a, const std::vector<Value>& b) const {
    return equal(a, b);
  }
  bool operator()(const std::vector<Value>& a, std::span<const Value> b) const {
    return equal(a, b);
  }
};

class ProjectionStream;
// The row-by-row form of an aggregating projection (REQUIRES: can_stream_groups). Its rows
// are distinct whether the projection is DISTINCT or not: each holds its own group's key.
std::unique_ptr<ProjectionStream> make_group_stream(StatementRuntime& runtime,
                                                    const ast::Projection& projection);

// Adds the ORDER BY keys to grouped rows as hidden columns, ready for finish_projection. A key
// never fails: one that cannot be computed is null. Only a stopped statement ends it, with the
// Interrupted error.
[[nodiscard]] Result<void> add_grouped_sort_keys(StatementRuntime& runtime,
                                                 const ast::Projection& projection,
                                                 std::vector<Row>& rows);

// Whether add_grouped_sort_keys reads `key` from an item's column, the key repeating that item
// (`ORDER BY a.age` after `RETURN a.age`): then it reads nothing but the grouped rows, whatever
// names the key holds.
bool sort_key_repeats_item(const ast::Projection& projection, const ast::Expression& key);

}  // namespace tarn
