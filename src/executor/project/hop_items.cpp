#include "executor/project/hop_items.h"

#include <algorithm>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/eval/evaluator.h"
#include "executor/functions/aggregate.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/composite_items.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/project/start_aggregates.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

class HopItemReads {
 public:
  HopItemReads(StatementRuntime& runtime, const HopNames& names)
      : runtime_(runtime), names_(names) {}

  // The end a variable names, brackets looked through; none for any other expression.
  std::optional<HopEnd> end_of(const ast::Expression& written) const {
    const auto* variable = without_brackets(written).as<ast::Variable>();
    if (variable == nullptr) return std::nullopt;
    if (variable->name == names_.start) return HopEnd::Start;
    if (variable->name == names_.relationship) return HopEnd::Relationship;
    if (variable->name == names_.far) return HopEnd::Far;
    return std::nullopt;
  }

  // What `written` reads when it is a record of the hop or a stored property of one.
  std::optional<HopRead> read_of(const ast::Expression& written) {
    const ast::Expression& expression = without_brackets(written);
    if (const std::optional<HopEnd> end = end_of(expression)) {
      const auto at = std::ranges::find(items_.records, *end);
      if (at == items_.records.end()) items_.records.push_back(*end);
      return HopRead{HopRead::Kind::Record,
                     static_cast<std::size_t>(std::ranges::find(items_.records, *end) -
                                              items_.records.begin())};
    }
    const auto* access = expression.as<ast::PropertyAccess>();
    if (access == nullptr) return std::nullopt;
    const std::optional<HopEnd> end = end_of(*access->object);
    if (!end) return std::nullopt;
    const auto& object = *without_brackets(*access->object).as<ast::Variable>();
    if (runtime_.scope().dotted_variable(object.name, access->key) != nullptr) return std::nullopt;
    for (std::size_t i = 0; i < items_.properties.size(); ++i) {
      if (items_.properties[i].end == *end && items_.properties[i].key == access->key &&
          !items_.properties[i].program) {
        return HopRead{HopRead::Kind::Property, i};
      }
    }
    items_.properties.push_back(HopProperty{*end, access->key, std::nullopt});
    return HopRead{HopRead::Kind::Property, items_.properties.size() - 1};
  }

  // What a grouping item reads: as read_of, or integer arithmetic over one stored property of
  // an end and Integer constants, read as a property of its own that carries the program.
  std::optional<HopRead> key_of(const ast::Expression& written) {
    if (std::optional<HopRead> read = read_of(written)) return read;
    // Each step may sit in brackets, which the general evaluation counts toward its bound.
    const ExpressionEvaluator& evaluator = runtime_.evaluator();
    if (evaluator.too_deep_at(
            evaluator.depth() +
            static_cast<int>(IntegerProgram::kMaxSteps) * (kMaxPlainBrackets + 1) + 2)) {
      return std::nullopt;
    }
    IntegerProgram program;
    std::optional<HopProperty> over;
    if (!compile(written, program, over) || !over) return std::nullopt;
    program.settle();
    over->program = std::move(program);
    items_.properties.push_back(std::move(*over));
    return HopRead{HopRead::Kind::Property, items_.properties.size() - 1};
  }

  // The read of an aggregating item: count(*), a count of a record, or one of the aggregates
  // whose result no Integer's order changes of a property.
  std::optional<HopRead> aggregate_of(const ast::Expression& written) {
    const ast::Expression& expression = without_brackets(written);
    if (expression.kind() == ast::ExpressionKind::CountAll) return HopRead{};
    const auto* call = expression.as<ast::FunctionCall>();
    if (call == nullptr || call->arguments.size() != 1) return std::nullopt;
    const std::optional<AggregateKind> kind = aggregate_kind(ast::function_full_name(*call));
    if (!kind || (*kind != AggregateKind::Count && *kind != AggregateKind::Sum &&
                  *kind != AggregateKind::Avg && *kind != AggregateKind::Min &&
                  *kind != AggregateKind::Max)) {
      return std::nullopt;
    }
    const std::optional<HopRead> read = read_of(call->arguments.front());
    if (!read || (read->kind == HopRead::Kind::Record && *kind != AggregateKind::Count)) {
      return std::nullopt;
    }
    return read;
  }

  HopItems& items() { return items_; }

 private:
  // Compiles `expression` into `program`, every property step reading `over` (property 0);
  // false when it is not Integer arithmetic over one stored property of an end and Integer
  // constants.
  bool compile(const ast::Expression& expression, IntegerProgram& program,
               std::optional<HopProperty>& over) {
    if (program.steps.size() >= IntegerProgram::kMaxSteps) return false;
    using Step = IntegerProgram::Step;
    if (const std::optional<Value> constant = statement_constant(runtime_, expression)) {
      const std::int64_t* integer = constant->as_integer();
      if (integer == nullptr) return false;
      program.steps.push_back(Step{Step::Kind::Constant, {}, 0, *integer});
      return true;
    }
    const ast::Expression& inner = without_brackets(expression);
    if (const auto* access = inner.as<ast::PropertyAccess>()) {
      const std::optional<HopEnd> end = end_of(*access->object);
      if (!end) return false;
      const auto& object = *without_brackets(*access->object).as<ast::Variable>();
      if (runtime_.scope().dotted_variable(object.name, access->key) != nullptr) return false;
      if (over && (over->end != *end || over->key != access->key)) return false;
      over = HopProperty{*end, access->key, std::nullopt};
      program.steps.push_back(Step{Step::Kind::Property, {}, 0, 0});
      return true;
    }
    const auto* binary = inner.as<ast::BinaryOp>();
    if (binary == nullptr || !is_integer_operator(binary->op)) return false;
    if (!compile(*binary->left, program, over) || !compile(*binary->right, program, over)) {
      return false;
    }
    program.steps.push_back(Step{Step::Kind::Apply, binary->op, 0, 0});
    return true;
  }

  StatementRuntime& runtime_;
  const HopNames& names_;
  HopItems items_;
};

// Whether a SKIP or LIMIT reads no variable.
bool reads_no_variable(const std::optional<ast::Expression>& expression) {
  if (!expression) return true;
  std::vector<std::string> names;
  return collect_read_names(*expression, names) && names.empty();
}

// Whether every grouping item is a property the ORDER BY sorts by as its column or the start
// record, and every aggregate's answer is the same in any order of Integers; the properties
// that must then read Integers into HopItems::integers.
bool order_free(const ast::Projection& projection, HopItems& items) {
  const std::vector<ast::ProjectionItem>& all = explicit_items(projection);
  std::size_t key = 0;
  std::size_t aggregate = 0;
  const auto needs_integers = [&](std::size_t property) {
    if (std::ranges::find(items.integers, property) == items.integers.end()) {
      items.integers.push_back(property);
    }
  };
  for (const ast::ProjectionItem& item : all) {
    if (is_aggregate_expression(item.expression)) {
      const auto calls = aggregate_calls_of_item(item.expression);
      if (!calls) return false;
      for (const ast::Expression* node : *calls) {
        const HopRead& read = items.aggregates[aggregate++];
        if (read.kind != HopRead::Kind::Property) continue;
        const auto& call = *node->as<ast::FunctionCall>();
        // A count of values tells no order; the other kinds keep or add up their values.
        if (aggregate_kind(ast::function_full_name(call)) != AggregateKind::Count) {
          needs_integers(read.at);
        }
      }
      continue;
    }
    const HopRead& read = items.keys[key++];
    if (read.kind == HopRead::Kind::Record && items.records[read.at] == HopEnd::Start) continue;
    if (read.kind != HopRead::Kind::Property || !projection.order_by) return false;
    const std::string name = projection_item_name(item);
    const std::string text = ast::debug_text(item.expression);
    const bool sorted = std::ranges::any_of(*projection.order_by, [&](const ast::OrderItem& by) {
      const auto* column = without_brackets(by.expression).as<ast::Variable>();
      return (column != nullptr && column->name == name) || ast::debug_text(by.expression) == text;
    });
    if (!sorted) return false;
    needs_integers(read.at);
  }
  return true;
}

}  // namespace

std::optional<HopItems> hop_items(StatementRuntime& runtime, const ast::Projection& projection,
                                  const HopNames& names) {
  if (names.path || !is_aggregating_projection(projection) || !can_stream_groups(projection) ||
      !reads_no_variable(projection.skip) || !reads_no_variable(projection.limit)) {
    return std::nullopt;
  }
  HopItemReads reads(runtime, names);
  std::vector<std::string> columns;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    columns.push_back(projection_item_name(item));
    if (!is_aggregate_expression(item.expression)) {
      const std::optional<HopRead> read = reads.key_of(item.expression);
      if (!read) return std::nullopt;
      reads.items().keys.push_back(*read);
      continue;
    }
    // One read per call, in the order the aggregating stream numbers its calls.
    const auto calls = aggregate_calls_of_item(item.expression);
    if (!calls) return std::nullopt;
    for (const ast::Expression* call : *calls) {
      const std::optional<HopRead> read = reads.aggregate_of(*call);
      if (!read) return std::nullopt;
      reads.items().aggregates.push_back(*read);
    }
  }
  if (projection.order_by) {
    // The sort reads the grouped rows' columns alone, the same whichever road made them: a key
    // that repeats an item (`ORDER BY a.age` after `RETURN a.age`) is read from its column.
    const auto is_hop_name = [&](std::string_view name) {
      return name == names.start || name == names.relationship || name == names.far;
    };
    for (const ast::OrderItem& key : *projection.order_by) {
      if (sort_key_repeats_item(projection, key.expression)) continue;
      std::vector<std::string> read;
      if (!collect_read_names(key.expression, read, ReadWalk::WithCalls)) return std::nullopt;
      for (const std::string& name : read) {
        const std::string_view base = std::string_view(name).substr(0, name.find('.'));
        if (is_hop_name(base) || std::ranges::find(columns, base) == columns.end()) {
          return std::nullopt;
        }
      }
    }
  }
  HopItems& items = reads.items();
  items.keys_of_start = !items.keys.empty();
  for (std::size_t k = 0; k < items.keys.size(); ++k) {
    const HopRead& read = items.keys[k];
    if (read.kind == HopRead::Kind::Record && items.records[read.at] == HopEnd::Start) {
      if (!items.start_key) items.start_key = k;
      continue;
    }
    items.keys_of_start = items.keys_of_start && read.kind == HopRead::Kind::Property &&
                          items.properties[read.at].end == HopEnd::Start;
  }
  items.keys_of_start = items.keys_of_start && items.start_key.has_value();
  items.order_free = order_free(projection, items);
  return std::move(items);
}

}  // namespace tarn
