// column-aggregate: the aggregating stream's keys and operands read over a walk of the start's
// label in slot runs (ChainMatcher::StartRun), from the store's property columns by slot
// instead of each node's block: a stored property of any kind, substring() of a stored text by
// constant counts, toString() of a stored scalar or of integer arithmetic, and integer
// arithmetic over the node's properties and constants. A key made from one stored entry is
// found again by that entry (a text by its code in its column, a small integer by its value),
// so its work is done once per distinct entry, not once per node; a key of two or three such
// parts, or small Integers, by the tuple of their codes (key_code_groups.h).
//
// It decides nothing the general road would answer otherwise: a node whose key or operand it
// cannot read so (an error, a value of a kind it does not make) is left to the stream's own
// add_match, and every value it gives is the one the general evaluation gives (the same
// wrapping arithmetic, integer_arithmetic.h; the same character walk as substring(); the same
// digits as toString()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "executor/functions/aggregate.h"
#include "executor/match/chain_matcher.h"
#include "executor/project/group_accumulators.h"
#include "executor/project/group_table.h"
#include "graph/storage.h"
#include "result/value.h"

namespace tarn {

class Frame;
class StatementRuntime;

namespace ast {
struct Expression;
}

// The aggregating stream's state the feed writes, as the stream's own add_match does.
struct GroupSink {
  GroupTable* table = nullptr;
  std::vector<std::int64_t>* counts = nullptr;  // count_items per group
  std::size_t count_items = 0;
  GroupAccumulators* accumulators = nullptr;  // call_items per group
  std::size_t call_items = 0;
  std::span<const std::size_t> states;  // per operand: its place among counts or accumulators
  // The earliest failed (group, operand): no later one is fed.
  const std::optional<std::pair<std::uint32_t, std::size_t>>* failed_at = nullptr;
  // A new group: its accumulators made.
  std::function<void(std::uint32_t)> made;
  // Operand `a` of `group` failed to feed.
  std::function<void(std::uint32_t, std::size_t, QueryError)> fail;
};

class ColumnAggregate {
 public:
  // What one aggregate call reads of each node.
  enum class OperandKind : std::uint8_t {
    Rows,       // count(*): the group's row count
    Node,       // count(v) of the scanned node: never null, nothing read
    Integer,    // integer arithmetic over the node's properties (any call without DISTINCT)
    Distinct,   // count(DISTINCT x): x read as a key is
    Evaluated,  // any other expression of the node's stored properties, in its compiled form
  };
  struct OperandShape {
    OperandKind kind = OperandKind::Rows;
    const ast::Expression* expression = nullptr;  // Integer, Distinct, Evaluated
    // min or max: a value fed again to its group changes nothing.
    bool idempotent = false;
  };

  // The reads of `keys` and `operands` over nodes bound to `variable`, or none when one of
  // them is no shape this reads, or `below` binds a `variable.key` name the general
  // evaluation would read first.
  static std::optional<ColumnAggregate> plan(StatementRuntime& runtime, const Frame& below,
                                             const std::string& variable,
                                             std::span<const ast::Expression* const> keys,
                                             std::span<const OperandShape> operands);
  // The operand of an aggregating item (count(*) or one call), read of nodes bound to
  // `variable`; none when the call is no kind this feeds. An Integer operand that is not
  // integer arithmetic is planned as Evaluated.
  static std::optional<OperandShape> operand_of(const ast::Expression& item,
                                                const std::string& variable);

  ColumnAggregate(ColumnAggregate&&) noexcept;
  ColumnAggregate& operator=(ColumnAggregate&&) noexcept;
  ~ColumnAggregate();

  // Asks the store for the columns the reads need over the run's walk (once; later calls
  // answer as the first did): false when one cannot be had, or more are needed than the walk
  // leaves free (then every node goes the general road).
  bool take_columns(const GraphStorage& storage, const ChainMatcher::StartRun& run,
                    const Proceed& proceed);

  // Feeds the True nodes of `run` from `from` on into `sink`, each as the stream's add_match
  // would, and answers the first position whose match add_match must see (an Undecided node,
  // one whose key or operand must be evaluated the general way), the run's length when none.
  // REQUIRES: take_columns held.
  std::size_t feed(const ChainMatcher::StartRun& run, std::size_t from, GroupSink& sink);

 private:
  ColumnAggregate();
  // feed(), made apart for a query with operands to evaluate, so the plain loop asks nothing.
  template <bool kEvaluating>
  std::size_t feed_nodes(const ChainMatcher::StartRun& run, std::size_t from, GroupSink& sink);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarn
