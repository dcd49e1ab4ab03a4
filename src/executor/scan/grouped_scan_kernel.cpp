// The kernel is all or nothing: it answers only when every node gave every item an Integer,
// and then the general run would have computed exactly those Integers (the same wrapping
// arithmetic, integer_arithmetic.h), met the nodes in the same order (the label set's) and so
// made the same groups in the same order, fed the same accumulators the same Integers, and
// finished the rows the same way. Anything else ends the loop and hands the query back.
#include "executor/scan/scan_kernels.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "ast/statement.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/eval/evaluator.h"
#include "executor/functions/aggregate.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "executor/scan/scan_kernel_parts.h"
#include "executor/scan/stored_comparison.h"
#include "graph/storage.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Small enough that the general evaluation never meets its nesting bound on them.
constexpr std::size_t kMaxSteps = 32;
constexpr std::size_t kMaxProperties = 8;

// Integer arithmetic over the node's properties and constants, in postfix order.
struct IntegerProgram {
  struct Step {
    enum class Kind : std::uint8_t { Constant, Property, Apply } kind;
    ast::BinaryOperator op = ast::BinaryOperator::Add;
    std::uint32_t property = 0;
    std::int64_t constant = 0;
  };
  std::vector<Step> steps;
  // The shapes most keys and operands take, run without the general loop.
  enum class Shape : std::uint8_t { Property, PropertyByConstant, General } shape = Shape::General;

  void settle() {
    using Kind = Step::Kind;
    if (steps.size() == 1 && steps[0].kind == Kind::Property) {
      shape = Shape::Property;
    } else if (steps.size() == 3 && steps[0].kind == Kind::Property &&
               steps[1].kind == Kind::Constant && steps[2].kind == Kind::Apply) {
      shape = Shape::PropertyByConstant;
    }
  }

  // The answer over `properties`, or none where it would be null (a zero divisor).
  [[gnu::always_inline]] std::optional<std::int64_t> run(const std::int64_t* properties) const {
    switch (shape) {
      case Shape::Property:
        return properties[steps[0].property];
      case Shape::PropertyByConstant:
        return answer(steps[2].op, properties[steps[0].property], steps[1].constant);
      case Shape::General:
        break;
    }
    return run_general(properties);
  }

 private:
  // integer_answer, dividing in 32 bits where both operands fit: the quotient and remainder
  // truncate alike at either width, and with -1 and 0 left to it nothing overflows.
  [[gnu::always_inline]] static std::optional<std::int64_t> answer(ast::BinaryOperator op,
                                                                   std::int64_t a, std::int64_t b) {
    if ((op == ast::BinaryOperator::Modulo || op == ast::BinaryOperator::Divide) && b > 0 &&
        a == static_cast<std::int32_t>(a) && b == static_cast<std::int32_t>(b)) {
      const auto x = static_cast<std::int32_t>(a);
      const auto y = static_cast<std::int32_t>(b);
      return op == ast::BinaryOperator::Modulo ? x % y : x / y;
    }
    return integer_answer(op, a, b);
  }

  [[gnu::noinline]] std::optional<std::int64_t> run_general(const std::int64_t* properties) const {
    std::array<std::int64_t, kMaxSteps> stack;
    std::size_t top = 0;
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::Constant:
          stack[top++] = step.constant;
          break;
        case Step::Kind::Property:
          stack[top++] = properties[step.property];
          break;
        case Step::Kind::Apply: {
          const std::optional<std::int64_t> result =
              answer(step.op, stack[top - 2], stack[top - 1]);
          if (!result) return std::nullopt;
          stack[--top - 1] = *result;
          break;
        }
      }
    }
    return stack[0];
  }
};

// What the items need of the node: property keys, by their texts.
struct Plan {
  const StatementRuntime* runtime = nullptr;
  const std::string* variable = nullptr;
  std::vector<const std::string*> keys;

  std::uint32_t property(const std::string& key) {
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      if (*keys[i] == key) return i;
    }
    keys.push_back(&key);
    return static_cast<std::uint32_t>(keys.size() - 1);
  }

  // Compiles `expression` into `program`; false when it is not integer arithmetic over
  // properties of the variable and integer constants.
  bool compile(const ast::Expression& expression, IntegerProgram& program) {
    if (program.steps.size() >= kMaxSteps) return false;
    using Step = IntegerProgram::Step;
    if (const std::optional<Value> constant = statement_constant(*runtime, expression)) {
      const std::int64_t* integer = constant->as_integer();
      if (integer == nullptr) return false;
      program.steps.push_back(Step{Step::Kind::Constant, {}, 0, *integer});
      return true;
    }
    if (const std::string* key = property_of(expression, *variable)) {
      program.steps.push_back(Step{Step::Kind::Property, {}, property(*key), 0});
      return keys.size() <= kMaxProperties;
    }
    if (const auto* binary = without_brackets(expression).as<ast::BinaryOp>()) {
      if (!is_integer_operator(binary->op)) return false;
      if (!compile(*binary->left, program) || !compile(*binary->right, program)) return false;
      program.steps.push_back(Step{Step::Kind::Apply, binary->op, 0, 0});
      return true;
    }
    return false;
  }
};

// A WHERE of comparisons between a property of the variable and a constant, joined by AND:
// decided on the stored bytes, which never fails, so a node passes exactly when each holds.
struct Condition {
  const std::string* key = nullptr;
  std::optional<PropertyKey> code;  // none for a key no record holds: every node reads null
  StoredComparison comparison;
};
constexpr std::size_t kMaxConditions = 8;

struct AggregateItem {
  std::size_t item = 0;
  bool counts_rows = false;  // count(*) or count(v): every node counts
  AggregateKind kind = AggregateKind::Count;
  IntegerProgram operand;
};

// Per group: its node count and its accumulators, one per aggregate.
struct GroupStates {
  std::vector<std::int64_t> row_counts;
  std::vector<AggregateAccumulator> accumulators;

  [[gnu::noinline]] bool add_group(const std::vector<AggregateItem>& aggregates) {
    row_counts.push_back(0);
    for (const AggregateItem& aggregate : aggregates) {
      Result<AggregateAccumulator> accumulator = create_accumulator(aggregate.kind, false, {});
      if (!accumulator) return false;
      accumulators.push_back(std::move(*accumulator));
    }
    return true;
  }
};

// Groups by one Integer key in the order they are made; small non-negative keys directly.
class IntegerGroups {
 public:
  std::size_t size() const { return keys_.size(); }
  std::int64_t key(std::size_t group) const { return keys_[group]; }

  // The group of `key`; `made` says whether it is new.
  std::uint32_t find_or_add(std::int64_t key, bool& made) {
    const auto small = static_cast<std::uint64_t>(key);
    if (small < kSmall) {
      std::uint32_t& held = small_[small];
      made = held == 0;
      if (made) {
        keys_.push_back(key);
        held = static_cast<std::uint32_t>(keys_.size());
      }
      return held - 1;
    }
    return find_or_add_large(key, made);
  }

 private:
  [[gnu::noinline]] std::uint32_t find_or_add_large(std::int64_t key, bool& made) {
    auto [found, added] = large_.try_emplace(key, static_cast<std::uint32_t>(keys_.size()));
    made = added;
    if (added) keys_.push_back(key);
    return found->second;
  }

  static constexpr std::uint64_t kSmall = 1024;
  std::array<std::uint32_t, kSmall> small_{};  // the group + 1; 0 for none yet
  std::unordered_map<std::int64_t, std::uint32_t> large_;
  std::vector<std::int64_t> keys_;
};

}  // namespace

std::optional<Result<QueryRows>> grouped_scan_kernel(StatementRuntime& runtime,
                                                     const ast::MatchClause& match,
                                                     const ast::Projection& projection) {
  const std::string* scanned = scanned_node_variable(runtime, match, false);
  if (scanned == nullptr) return std::nullopt;
  if (projection.has_star || !is_aggregating_projection(projection)) return std::nullopt;
  const std::string& variable = *scanned;
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  const Frame base(runtime.scope());
  std::vector<Condition> conditions;
  if (match.where_clause) {
    const std::optional<std::vector<ConditionLeaf>> leaves = condition_leaves(
        *match.where_clause, variable, kMaxConditions,
        [&](const ast::Expression& constant) { return scalar_constant(runtime, constant); });
    if (!leaves) return std::nullopt;
    for (const ConditionLeaf& leaf : *leaves) {
      conditions.push_back(Condition{
          leaf.key, std::nullopt, StoredComparison(leaf.op, leaf.constant, leaf.constant_first)});
    }
  }
  // Sort keys, SKIP and LIMIT would see the general run's first match in the scope.
  if (may_read(projection.skip, variable) || may_read(projection.limit, variable)) {
    return std::nullopt;
  }
  if (projection.order_by) {
    for (const ast::OrderItem& key : *projection.order_by) {
      if (may_read(key.expression, variable)) return std::nullopt;
    }
  }
  // Each step of a program or a condition may sit in brackets, which the general road counts.
  if (runtime.evaluator().too_deep_at(runtime.evaluator().depth() +
                                      static_cast<int>(kMaxSteps) * (kMaxPlainBrackets + 1) + 2)) {
    return std::nullopt;
  }

  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  Plan plan;
  plan.runtime = &runtime;
  plan.variable = &variable;
  std::optional<std::size_t> grouping_item;
  IntegerProgram key_program;
  std::vector<AggregateItem> aggregates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Expression& expression = without_brackets(items[i].expression);
    if (!is_aggregate_expression(expression)) {
      if (grouping_item || !plan.compile(expression, key_program)) return std::nullopt;
      key_program.settle();
      grouping_item = i;
      continue;
    }
    AggregateItem aggregate;
    aggregate.item = i;
    if (expression.kind() == ast::ExpressionKind::CountAll) {
      aggregate.counts_rows = true;
    } else {
      const auto* call = expression.as<ast::FunctionCall>();
      if (call == nullptr || call->distinct || !call->namespace_parts.empty() ||
          call->arguments.size() != 1) {
        return std::nullopt;
      }
      const std::optional<AggregateKind> kind = aggregate_kind(call->name);
      if (!kind || (*kind != AggregateKind::Count && *kind != AggregateKind::Sum &&
                    *kind != AggregateKind::Avg && *kind != AggregateKind::Min &&
                    *kind != AggregateKind::Max)) {
        return std::nullopt;
      }
      aggregate.kind = *kind;
      const ast::Expression& operand = call->arguments.front();
      const auto* counted = without_brackets(operand).as<ast::Variable>();
      if (*kind == AggregateKind::Count && counted != nullptr && counted->name == variable) {
        aggregate.counts_rows = true;  // a matched node is never null
      } else if (!plan.compile(operand, aggregate.operand)) {
        return std::nullopt;
      }
      aggregate.operand.settle();
    }
    aggregates.push_back(std::move(aggregate));
  }

  const GraphStorage& storage = runtime.storage();
  std::vector<PropertyKey> codes;
  for (const std::string* key : plan.keys) {
    // A key no record holds is missing on every node; a `v.key` column would be read first.
    const std::optional<PropertyKey> code = storage.find_property_key(*key);
    if (!code || base.dotted_variable(variable, *key) != nullptr) return std::nullopt;
    codes.push_back(*code);
  }
  for (Condition& condition : conditions) {
    if (base.dotted_variable(variable, *condition.key) != nullptr) return std::nullopt;
    condition.code = storage.find_property_key(*condition.key);
  }

  // The loop below keeps what it reads per node in registers: constants are copied in, and
  // the rare work (a new group) is out of line.
  struct Fed {
    const IntegerProgram* operand;
    std::size_t index;
  };
  std::vector<Fed> fed;
  for (std::size_t a = 0; a < aggregates.size(); ++a) {
    if (!aggregates[a].counts_rows) fed.push_back(Fed{&aggregates[a].operand, a});
  }
  const PropertyKey* const code_data = codes.data();
  const std::size_t code_count = codes.size();
  const Fed* const fed_data = fed.data();
  const std::size_t fed_count = fed.size();
  const IntegerProgram* const key_of = grouping_item ? &key_program : nullptr;
  const std::size_t width = aggregates.size();
  IntegerGroups groups;
  GroupStates states;
  bool handled = true;
  storage.for_each_node_slot_with_labels(chain.start.labels, [&, code_data, code_count, fed_data,
                                                              fed_count, key_of, width](Slot slot) {
    const PropertyEntries entries = storage.node_properties_at(slot);
    if (!conditions.empty()) {
      for (const Condition& condition : conditions) {
        const StoredProperty property = condition.code ? entries.find_or_null(*condition.code)
                                                       : StoredProperty(PropertyTag::Null, nullptr);
        switch (condition.comparison.compare(&property)) {
          case StoredTruth::True:
            continue;
          case StoredTruth::False:
          case StoredTruth::Null:
            return true;
          case StoredTruth::Undecided:
            return handled = false;
        }
      }
    }
    std::array<std::int64_t, kMaxProperties> values;  // the node's properties, by plan key
    for (std::size_t k = 0; k < code_count; ++k) {
      const std::optional<std::int64_t> integer =
          stored_integer(entries.find_or_null(code_data[k]));
      if (!integer) return handled = false;
      values[k] = *integer;
    }
    std::uint32_t group = 0;
    if (key_of != nullptr) {
      const std::optional<std::int64_t> key = key_of->run(values.data());
      if (!key) return handled = false;
      bool made = false;
      group = groups.find_or_add(*key, made);
      if (made && !states.add_group(aggregates)) return handled = false;
    } else if (states.row_counts.empty() && !states.add_group(aggregates)) {
      return handled = false;
    }
    ++states.row_counts[group];
    AggregateAccumulator* const row_accumulators = states.accumulators.data() + group * width;
    for (std::size_t f = 0; f < fed_count; ++f) {
      const std::optional<std::int64_t> operand = fed_data[f].operand->run(values.data());
      if (!operand || !row_accumulators[fed_data[f].index].add_integer(*operand)) {
        return handled = false;
      }
    }
    return true;
  });
  // No node: the general run's empty groups (or its one group of no rows) are cheap.
  if (!handled || states.row_counts.empty()) return std::nullopt;

  // Grouping item first, then aggregates, each inserted by name, as the grouped stream does.
  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items.size());
  if (grouping_item) {
    slot_of_item[*grouping_item] =
        slot_of_column(names, projection_item_name(items[*grouping_item]));
  }
  for (const AggregateItem& aggregate : aggregates) {
    slot_of_item[aggregate.item] =
        slot_of_column(names, projection_item_name(items[aggregate.item]));
  }
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  const std::size_t group_count = states.row_counts.size();
  std::vector<Row> output;
  output.reserve(group_count);
  for (std::size_t g = 0; g < group_count; ++g) {
    Row row{schema, {}};
    row.values.reserve(schema->size() + (projection.order_by ? projection.order_by->size() : 0));
    row.values.resize(schema->size());
    if (grouping_item) row.values[slot_of_item[*grouping_item]] = Value::integer(groups.key(g));
    for (std::size_t a = 0; a < width; ++a) {
      Value& out = row.values[slot_of_item[aggregates[a].item]];
      if (aggregates[a].counts_rows) {
        out = Value::integer(states.row_counts[g]);
      } else {
        // A sum past the 64-bit range fails; the general run reports it, after any error
        // that comes before it there.
        auto finished = std::move(states.accumulators[g * width + a]).finish();
        if (!finished) return std::nullopt;
        out = std::move(*finished);
      }
    }
    output.push_back(std::move(row));
  }
  if (projection.order_by) add_grouped_sort_keys(runtime, projection, output);
  auto finished =
      finish_projection(runtime, projection, std::move(output), projection.distinct, nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows = std::move(*finished);
  return result;
}

}  // namespace tarn
