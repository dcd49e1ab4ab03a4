// Aggregating projection: grouping rows by the identity of their grouping values, evaluating
// items over the rows of each group (aggregates nested in ordinary expressions included), and
// the sort keys of grouped rows.
#include <algorithm>
#include <unordered_map>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/column_names.h"
#include "executor/eval/comprehensions.h"
#include "executor/functions/aggregate.h"
#include "executor/predicates/list_concatenation.h"
#include "executor/projection.h"
#include "executor/runtime.h"
#include "result/unicode.h"

namespace tarn {

// Turns input rows into one output row per group. The test below splits the projection's items
// into grouping items, whose values form a hash key for each row, and aggregate items, which
// GroupEvaluator works out over a group's row indexes once all rows are grouped. When there is an
// ORDER BY, a last pass computes the sort keys and stores them in extra columns of each output
// row; the rows themselves are not sorted here. An evaluation error in an item ends the
// projection, while one in a sort key leaves that key null.
bool is_aggregate_expression(const ast::Expression& expression) {
  using ast::ExpressionKind;
  auto any = [](const std::vector<ast::Expression>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); });
  };
  auto optional = [](const std::optional<ast::Box<ast::Expression>>& e) {
    return e.has_value() && is_aggregate_expression(**e);
  };
  switch (expression.kind()) {
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      // A call counts through its own name or through its arguments, so an ordinary function
      // around an aggregate lands among the aggregate items and is evaluated per group.
      return is_aggregate_function(ast::function_full_name(call)) || any(call.arguments);
    }
    case ExpressionKind::PropertyAccess:
      return is_aggregate_expression(*expression.as<ast::PropertyAccess>()->object);
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return is_aggregate_expression(*access.object) || is_aggregate_expression(*access.index);
    }
    case ExpressionKind::ListSlice: {
      const auto& slice = *expression.as<ast::ListSlice>();
      return is_aggregate_expression(*slice.object) || optional(slice.start) || optional(slice.end);
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return is_aggregate_expression(*binary.left) || is_aggregate_expression(*binary.right);
    }
    case ExpressionKind::UnaryOp:
      return is_aggregate_expression(*expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::List:
      return any(expression.as<ast::ListLiteral>()->items);
    case ExpressionKind::Map:
      return any(expression.as<ast::MapLiteral>()->entries.values());
    case ExpressionKind::Case: {
      const auto& case_expression = *expression.as<ast::CaseExpression>();
      if (optional(case_expression.operand) || optional(case_expression.default_value)) return true;
      for (const ast::CaseAlternative& alternative : case_expression.alternatives) {
        if (is_aggregate_expression(*alternative.when) ||
            is_aggregate_expression(*alternative.then)) {
          return true;
        }
      }
      return false;
    }
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      return is_aggregate_expression(*comprehension.list) || optional(comprehension.filter) ||
             optional(comprehension.projection);
    }
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return is_aggregate_expression(*predicate.left) || is_aggregate_expression(*predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return is_aggregate_expression(*predicate.element) ||
             is_aggregate_expression(*predicate.list);
    }
    case ExpressionKind::NullPredicate:
      return is_aggregate_expression(*expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::Reduce: {
      const auto& reduce = *expression.as<ast::ReduceExpression>();
      return is_aggregate_expression(*reduce.init) || is_aggregate_expression(*reduce.list) ||
             is_aggregate_expression(*reduce.expression);
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      return is_aggregate_expression(*quantifier.list) ||
             is_aggregate_expression(*quantifier.condition);
    }
    // Never searched: `RETURN (count(*))` does not aggregate.
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
    case ExpressionKind::LabelCheck:
    case ExpressionKind::PatternComprehension:
    case ExpressionKind::ExistsSubquery:
    case ExpressionKind::PatternPredicate:
    case ExpressionKind::Parenthesized:
      return false;
  }
  return false;
}

namespace {

// Booleans, numbers and texts survive; every other value becomes null, as it does when an
// operator over aggregated operands is rebuilt from literals.
Value literal_value_of(const Value& value) {
  // The accessors return pointers, so this asks which type is held, not whether the value is true:
  // `false` and 0 pass through unchanged.
  if (value.as_boolean() || value.as_integer() || value.as_float() || value.as_string()) {
    return value;
  }
  return Value();
}

// Takes the same four types as literal_value_of and makes a null literal of the rest. A list
// column used inside a larger sort expression therefore enters it as null, whereas a sort key that
// is the column itself is copied whole in project_groups before any rewriting.
ast::Literal to_literal(const Value& value) {
  if (const bool* b = value.as_boolean()) return ast::Literal::boolean(*b);
  if (const std::int64_t* i = value.as_integer()) return ast::Literal::integer(*i);
  if (const double* d = value.as_float()) return ast::Literal::floating(*d);
  if (const std::string* s = value.as_string()) return ast::Literal::string(*s);
  return ast::Literal::null();
}

// Hashes a group key. The transparent tag here and on GroupKeyEqual lets the map be searched with
// a span over the scratch key, so a row of a known group needs no new vector.
struct GroupKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::span<const Value> values) const noexcept {
    std::size_t hash = values.size();
    // The multiplication binds before the xor, so the position of a value matters. Values that
    // value_identity_equal calls equal must have equal value_identity_hash results, or one group
    // would split in two.
    for (const Value& value : values) hash = hash * 1000003u ^ value_identity_hash(value);
    return hash;
  }
  // Delegates to the span form, because a stored key and the span used to look for it must hash
  // alike.
  std::size_t operator()(const std::vector<Value>& values) const noexcept {
    return (*this)(std::span<const Value>(values));
  }
};

// Compares keys value by value under the identity rule, not the query language's `=` operator. The
// overloads let a stored vector meet another vector or a span on either side.
struct GroupKeyEqual {
  using is_transparent = void;
  static bool equal(std::span<const Value> a, std::span<const Value> b) {
    // Must come before the loop, which indexes `b` by the length of `a`.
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

// The rows of one group, as indexes into the projection's input rows.
struct GroupView {
  // Both members only refer to data held elsewhere: the input rows and the index list must outlive
  // the view and stay unchanged while it is used.
  const std::vector<Row>& rows;
  std::span<const std::uint32_t> members;

  // Null for a group without members, which project_groups makes only when there are no input rows
  // and nothing to group by.
  const Row* first() const { return members.empty() ? nullptr : &rows[members.front()]; }
};

// Evaluates one aggregate item over a group by recursion: aggregates read every member row, parts
// without an aggregate read the first row, and operators combine the results. In `n.x + count(*)`
// over three rows, `n.x` comes from the first row and the count is 3.
class GroupEvaluator {
 public:
  explicit GroupEvaluator(StatementRuntime& runtime)
      : evaluator_(runtime.evaluator()), base_(runtime.scope()) {}

  Result<Value> evaluate(const ast::Expression& expression, const GroupView& group);

 private:
  // Gives an expression the group's first row as its scope, laid over the base frame. Where the
  // rows of a group differ in a column that is not grouped, the first row decides; an empty group
  // gives null.
  Result<Value> on_first_row(const ast::Expression& expression, const GroupView& group) {
    const Row* first = group.first();
    if (first == nullptr) return Value();
    const Frame frame(base_, *first);
    return evaluator_.evaluate(expression, frame);
  }
  Result<Value> aggregate_call(const ast::FunctionCall& call, const GroupView& group);
  // The returned value alone cannot tell a null list from a successful listing, as both return an
  // empty Value; `is_null` tells them apart. It is set only when the list evaluated without error,
  // so callers test the result first.
  Result<Value> element_loop(const ast::Expression& list_expression, const GroupView& group,
                             std::string_view what, std::vector<Value>& elements, bool& is_null);

  ExpressionEvaluator& evaluator_;
  // The statement's scope without any row, for parts that must not depend on a member of the
  // group.
  const Frame base_;
};

// Feeds the first argument, evaluated once per member row, to an accumulator. Arguments after the
// first configure the accumulator and are evaluated once, over the base frame, so they cannot use
// a column of the rows: in a call of the form `f(x, 0.5)`, `x` varies and 0.5 is fixed.
Result<Value> GroupEvaluator::aggregate_call(const ast::FunctionCall& call,
                                             const GroupView& group) {
  std::vector<Value> extra;
  for (std::size_t i = 1; i < call.arguments.size(); ++i) {
    auto value = evaluator_.evaluate(call.arguments[i], base_);
    if (!value) return value;
    extra.push_back(std::move(*value));
  }
  auto accumulator = create_accumulator(ast::function_full_name(call), call.distinct, extra);
  if (!accumulator) return std::unexpected(std::move(accumulator.error()));
  for (std::uint32_t member : group.members) {
    // A call without arguments has nothing to evaluate, so each row adds the integer 1 in its
    // place.
    if (call.arguments.empty()) {
      auto added = accumulator->add(Value::integer(1));
      if (!added) return std::unexpected(std::move(added.error()));
      continue;
    }
    const Frame frame(base_, group.rows[member]);
    auto value = evaluator_.evaluate(call.arguments[0], frame);
    if (!value) return value;
    auto added = accumulator->add(std::move(*value));
    if (!added) return std::unexpected(std::move(added.error()));
  }
  // Finishing consumes the accumulator. For an empty group it runs with nothing added, and the
  // accumulator decides what that yields.
  return std::move(*accumulator).finish();
}

// Evaluates the list of a comprehension or quantifier over the group: null, or its elements.
Result<Value> GroupEvaluator::element_loop(const ast::Expression& list_expression,
                                           const GroupView& group, std::string_view what,
                                           std::vector<Value>& elements, bool& is_null) {
  // Evaluated over the group and not over a single row, so the list may itself be built by an
  // aggregate, as in `[v IN collect(n.x) | v + 1]`.
  auto list = evaluate(list_expression, group);
  if (!list) return list;
  is_null = list->is_null();
  if (is_null) return Value();
  const std::vector<Value>* items = list->as_list();
  if (items == nullptr) {
    return std::unexpected(QueryError(
        QueryErrorKind::TypeMismatch,
        "Expected list in " + std::string(what) + ", got " + std::string(type_name(*list))));
  }
  // Copied, because `items` points into `list`, which ends with this call.
  elements = *items;
  return Value();
}

// Chooses for each kind how the group is read. A kind with its own case recurses or works on the
// whole group; the rest go to the ordinary evaluator with the first row. The first error met is
// returned at once.
Result<Value> GroupEvaluator::evaluate(const ast::Expression& expression, const GroupView& group) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      return evaluator_.evaluate(expression, base_);
    case ExpressionKind::CountAll:
      // Counts rows without evaluating anything, so an empty group gives 0 and not null.
      return Value::integer(static_cast<std::int64_t>(group.members.size()));
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      if (is_aggregate_function(call.name)) return aggregate_call(call, group);
      const bool has_aggregate = std::any_of(
          call.arguments.begin(), call.arguments.end(),
          [](const ast::Expression& argument) { return is_aggregate_expression(argument); });
      // Without an aggregate among the arguments the whole call goes to the ordinary evaluator;
      // only the mixed case evaluates the arguments one by one here.
      if (!has_aggregate) return on_first_row(expression, group);
      std::vector<Value> arguments;
      for (const ast::Expression& argument : call.arguments) {
        auto value = evaluate(argument, group);
        if (!value) return value;
        arguments.push_back(std::move(*value));
      }
      // The bare name: `date.truncate('day', max(d))` calls the function named "truncate".
      return evaluator_.call_lowered(unicode_lower(call.name), arguments);
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      auto left = evaluate(*binary.left, group);
      if (!left) return left;
      // Both sides are evaluated before the operator is looked at, so there is no short cut for
      // AND or OR: an error on the right is returned even if the left is false.
      auto right = evaluate(*binary.right, group);
      if (!right) return right;
      // Lists join here, a null operand included; other values enter the operator as literals.
      if (binary.op == ast::BinaryOperator::Add && joins_lists(*left, *right)) {
        return concatenate_lists(*left, *right);
      }
      // By now a list, map or other compound operand turns into null. The list join must therefore
      // be tried first, or `collect(a) + collect(b)` would add two nulls.
      return apply_binary_operator(binary.op, literal_value_of(*left), literal_value_of(*right),
                                   evaluator_.regex_cache());
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      auto operand = evaluate(*unary.operand, group);
      if (!operand) return operand;
      return apply_unary_operator(unary.op, literal_value_of(*operand));
    }
    case ExpressionKind::List: {
      const auto& items = expression.as<ast::ListLiteral>()->items;
      // A list without aggregates is evaluated whole on the first row. Otherwise each item is
      // evaluated by itself: `[n.x, count(*)]` takes `n.x` from the first row and the count from
      // all of them.
      if (!std::any_of(items.begin(), items.end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); })) {
        return on_first_row(expression, group);
      }
      std::vector<Value> values;
      for (const ast::Expression& item : items) {
        auto value = evaluate(item, group);
        if (!value) return value;
        values.push_back(std::move(*value));
      }
      return Value::list(std::move(values));
    }
    case ExpressionKind::Map: {
      const ast::ExpressionMap& entries = expression.as<ast::MapLiteral>()->entries;
      if (!std::any_of(entries.values().begin(), entries.values().end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); })) {
        return on_first_row(expression, group);
      }
      ValueMap map;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        auto value = evaluate(entries.values()[i], group);
        if (!value) return value;
        // Values are evaluated in entry order, and a key met again would keep the later value.
        map.insert_or_assign(entries.keys()[i], std::move(*value));
      }
      return Value::map(std::move(map));
    }
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = element_loop(*comprehension.list, group, "comprehension", elements, is_null);
      // `listed` holds either the error or the null that is the result for a null list, so it can
      // be returned as it stands in both cases.
      if (!listed || is_null) return listed;
      // The filter and projection run over the base frame and the elements; no row of the group is
      // passed on.
      return comprehend(evaluator_, comprehension, elements, base_);
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = element_loop(*quantifier.list, group, "quantifier", elements, is_null);
      if (!listed || is_null) return listed;
      return fold_quantifier(evaluator_, quantifier, elements, base_, QuantifierFold::FirstDecides);
    }
    default: {
      // Kinds without a case of their own are evaluated whole, on the first row if there is one.
      if (group.first() != nullptr) return on_first_row(expression, group);
      auto value = evaluator_.evaluate(expression, base_);
      // With no row to read, an error becomes null, so this kind of item cannot keep the single
      // row of an empty input from coming out.
      return value ? std::move(*value) : Value();
    }
  }
}

// The item map of grouped ORDER BY: an item's expression, by its debug text, to its name.
using ItemMap = std::unordered_map<std::string, std::string>;

// An ORDER BY expression rebuilt over the literal values of the grouped row, or none.
std::optional<ast::Expression> rewrite_sort_expression(const ast::Expression& expression,
                                                       const Row& row, const ItemMap& items) {
  using ast::ExpressionKind;
  // The whole expression is looked up before its parts. With `count(*) AS c` and a row where c is
  // 3, `ORDER BY count(*) + 1` finds no match for the sum, then matches the left operand and
  // becomes `3 + 1`.
  if (auto found = items.find(ast::debug_text(expression)); found != items.end()) {
    if (const Value* value = row.find(found->second)) return ast::Expression(to_literal(*value));
  }
  switch (expression.kind()) {
    case ExpressionKind::Variable: {
      if (const Value* value = row.find(expression.as<ast::Variable>()->name)) {
        return ast::Expression(to_literal(*value));
      }
      // One part that cannot be resolved gives up the entire rewrite, as every caller passes the
      // empty result on; project_groups then tries the original expression over the row.
      return std::nullopt;
    }
    case ExpressionKind::Literal:
      return expression;
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      auto left = rewrite_sort_expression(*binary.left, row, items);
      if (!left) return std::nullopt;
      auto right = rewrite_sort_expression(*binary.right, row, items);
      if (!right) return std::nullopt;
      return ast::Expression(ast::BinaryOp{std::move(*left), binary.op, std::move(*right)});
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      auto operand = rewrite_sort_expression(*unary.operand, row, items);
      if (!operand) return std::nullopt;
      return ast::Expression(ast::UnaryOp{unary.op, std::move(*operand)});
    }
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      // Keeps the namespace, name and DISTINCT flag and replaces only the arguments, so the same
      // function is called on values of the finished row.
      ast::FunctionCall rewritten{call.namespace_parts, call.name, {}, call.distinct};
      for (const ast::Expression& argument : call.arguments) {
        auto value = rewrite_sort_expression(argument, row, items);
        if (!value) return std::nullopt;
        rewritten.arguments.push_back(std::move(*value));
      }
      return ast::Expression(std::move(rewritten));
    }
    case ExpressionKind::List: {
      ast::ListLiteral rewritten;
      for (const ast::Expression& item : expression.as<ast::ListLiteral>()->items) {
        auto value = rewrite_sort_expression(item, row, items);
        if (!value) return std::nullopt;
        rewritten.items.push_back(std::move(*value));
      }
      return ast::Expression(std::move(rewritten));
    }
    // Other kinds can be used only through the text match above, as a complete projection item.
    default:
      return std::nullopt;
  }
}

}  // namespace

// Works in three passes: group the rows, build one output row per group, then add the sort keys.
// Row and group numbers are stored in 32 bits, so the input must have fewer than 2^32 rows.
Result<std::vector<Row>> project_groups(StatementRuntime& runtime,
                                        const ast::Projection& projection,
                                        const std::vector<Row>& rows) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::size_t> grouping;
  std::vector<std::size_t> aggregates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    (is_aggregate_expression(items[i].expression) ? aggregates : grouping).push_back(i);
  }

  // With `*` beside the items, every visible input column groups too, ahead of the items.
  // Rows of one schema share a star layout; the layout's number leads the group key, so rows
  // whose visible columns have other names never share a group.
  struct OutputLayout {
    std::vector<std::size_t> star_slots;  // input columns copied by `*`
    SchemaPtr schema;
    // Indexed by the item's position in the projection, not by output order. Items of the same
    // name share a slot.
    std::vector<std::size_t> slot_of_item;
  };
  std::vector<OutputLayout> layouts;
  // With `*`, entry i holds the visible names of layouts[i], so the two lists must grow together.
  // It stays empty otherwise.
  std::vector<std::vector<std::string>> layout_names;
  auto make_layout = [&](const ColumnSchema* input) {
    OutputLayout layout;
    std::vector<std::string> names;
    if (input != nullptr) {
      for (std::size_t i = 0; i < input->size(); ++i) {
        // Columns with this prefix are left out of `*`. The prefix test in layout_of has to stay
        // the same, since its name list stands for the columns chosen here.
        if (input->names()[i].starts_with("__")) continue;
        layout.star_slots.push_back(i);
        names.push_back(input->names()[i]);
      }
    }
    // Then grouping items, then aggregate items, each inserted by name.
    layout.slot_of_item.resize(items.size());
    // Gives an item the slot of an equal name if there is one, else a new slot at the end. With
    // star columns a and b, the items `x AS b` and `count(*) AS c` get slots 1 and 2, and x
    // replaces the copied b.
    auto place = [&](std::size_t item) {
      std::string name = projection_item_name(items[item]);
      auto found = std::find(names.begin(), names.end(), name);
      layout.slot_of_item[item] = static_cast<std::size_t>(found - names.begin());
      if (found == names.end()) names.push_back(std::move(name));
    };
    // Grouping items are placed first, so `count(*) AS c, n.x AS x` produces the columns x, c.
    for (std::size_t item : grouping) place(item);
    for (std::size_t item : aggregates) place(item);
    layout.schema = std::make_shared<const ColumnSchema>(names);
    return layout;
  };
  const bool star = projection.has_star;
  const ColumnSchema* last_schema = nullptr;
  std::size_t last_layout = 0;
  // Returns a number and not a reference, because adding a layout may move the vector's elements.
  // Rows in a run that share a schema object skip the name comparison; different schema objects
  // with the same visible names in the same order get the same number.
  auto layout_of = [&](const Row& row) -> std::size_t {
    if (!star) return 0;
    if (row.schema.get() == last_schema) return last_layout;
    last_schema = row.schema.get();
    std::vector<std::string> visible;
    for (const std::string& name : row.schema->names()) {
      if (!name.starts_with("__")) visible.push_back(name);
    }
    auto found = std::find(layout_names.begin(), layout_names.end(), visible);
    // For a new layout the distance to the end is the index it will have once it is appended, so
    // it is taken before the push.
    last_layout = static_cast<std::size_t>(found - layout_names.begin());
    if (found == layout_names.end()) {
      layout_names.push_back(std::move(visible));
      layouts.push_back(make_layout(row.schema.get()));
    }
    return last_layout;
  };
  // Without `*` this single layout is number 0, the number layout_of returns and the one the group
  // for empty input uses.
  if (!star) layouts.push_back(make_layout(nullptr));

  // Group the rows; groups come out in the order of their first rows.
  std::unordered_map<std::vector<Value>, std::uint32_t, GroupKeyHash, GroupKeyEqual> group_of_key;
  // Groups and their layout numbers are parallel lists; the map gives a key's index into both. For
  // keys 1, 2, 1 the groups become [0, 2] and [1].
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<std::size_t> group_layout;
  const Frame base(runtime.scope());
  std::vector<Value> key;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Frame frame(base, rows[r]);
    const std::size_t layout = layout_of(rows[r]);
    // One buffer serves all rows, and clearing it keeps its capacity.
    key.clear();
    if (star) {
      key.push_back(Value::integer(static_cast<std::int64_t>(layout)));
      for (std::size_t slot : layouts[layout].star_slots) key.push_back(rows[r].values[slot]);
    }
    for (std::size_t item : grouping) {
      auto value = evaluator.evaluate(items[item].expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      key.push_back(std::move(*value));
    }
    auto found = group_of_key.find(std::span<const Value>(key));
    if (found == group_of_key.end()) {
      // The key is copied into the map because the buffer is reused for the next row. The group's
      // number is the list's size before the new group is appended.
      found = group_of_key.emplace(key, static_cast<std::uint32_t>(groups.size())).first;
      groups.emplace_back();
      group_layout.push_back(layout);
    }
    groups[found->second].push_back(static_cast<std::uint32_t>(r));
  }
  // Aggregates over no input still yield one row, so `count(*)` returns 0. With a grouping item or
  // `*` there is no value to group by, and the output stays empty.
  if (rows.empty() && grouping.empty() && !star) {
    groups.emplace_back();
    group_layout.push_back(0);
  }

  GroupEvaluator group_evaluator(runtime);
  std::vector<Row> output;
  output.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const GroupView group{rows, groups[g]};
    // Holding a reference is fine from here on, since no layout is added after grouping.
    const OutputLayout& layout = layouts[group_layout[g]];
    Row row{layout.schema, std::vector<Value>(layout.schema->size())};
    if (const Row* first = group.first()) {
      for (std::size_t i = 0; i < layout.star_slots.size(); ++i) {
        // Star columns take the first slots in order, so i is also the output slot. Grouping items
        // are written afterwards and replace a star column of the same name.
        row.values[i] = first->values[layout.star_slots[i]];
      }
      const Frame frame(base, *first);
      // Evaluated again on the first row rather than read from the key, whose positions also
      // include the layout number and star columns.
      for (std::size_t item : grouping) {
        auto value = evaluator.evaluate(items[item].expression, frame);
        if (!value) return std::unexpected(std::move(value.error()));
        row.values[layout.slot_of_item[item]] = std::move(*value);
      }
    }
    // Written last, so an aggregate item that shares its name with a grouping item supplies the
    // final value.
    for (std::size_t item : aggregates) {
      auto value = group_evaluator.evaluate(items[item].expression, group);
      if (!value) return std::unexpected(std::move(value.error()));
      row.values[layout.slot_of_item[item]] = std::move(*value);
    }
    output.push_back(std::move(row));
  }

  if (!projection.order_by) return output;

  ItemMap item_map;
  for (const ast::ProjectionItem& item : items) {
    // If two items have the same text, the later name is kept: `x AS a, x AS b` maps x to b.
    item_map.insert_or_assign(ast::debug_text(item.expression), projection_item_name(item));
  }
  const std::vector<ast::OrderItem>& order = *projection.order_by;
  // The schema with the sort keys inserted, per output schema (one unless `*` groups rows of
  // different columns).
  const ColumnSchema* keyed_for = nullptr;
  SchemaPtr keyed_schema;
  std::vector<std::size_t> key_slots;
  // Rebuilds the keyed schema and key slots only when the output schema changes. Comparing
  // addresses is enough because `layouts` keeps each output schema alive throughout.
  auto prepare_keys = [&](const Row& row) {
    if (row.schema.get() == keyed_for) return;
    keyed_for = row.schema.get();
    std::vector<std::string> keyed_names = row.schema->names();
    key_slots.clear();
    for (std::size_t k = 0; k < order.size(); ++k) {
      std::string name = sort_key_name(k);
      // A column that already has the key's name is reused. Otherwise keys follow the output
      // columns: with two columns and two new keys, the slots are 2 and 3.
      auto found = std::find(keyed_names.begin(), keyed_names.end(), name);
      key_slots.push_back(static_cast<std::size_t>(found - keyed_names.begin()));
      if (found == keyed_names.end()) keyed_names.push_back(std::move(name));
    }
    keyed_schema = std::make_shared<const ColumnSchema>(std::move(keyed_names));
  };
  // Rewritten keys hold literals alone: they are evaluated over an empty scope.
  const Scope fresh;
  const Frame fresh_frame(fresh);
  // Keys are gathered here and written only when all are known, so looking up a later key never
  // meets the sort columns of the same row.
  std::vector<Value> keys(order.size());
  for (Row& row : output) {
    for (std::size_t k = 0; k < order.size(); ++k) {
      const ast::Expression& expression = order[k].expression;
      // Clears what the previous row left, so a key for which every attempt below fails is null.
      keys[k] = Value();
      // Attempts go from most to least direct: a projected item with the same text, an output
      // column of that name, the rewritten expression, and last the original over the row.
      if (auto found = item_map.find(ast::debug_text(expression)); found != item_map.end()) {
        if (const Value* value = row.find(found->second)) {
          // The value is copied as it is, so a list or other compound value stays a sort key here,
          // which the rewrite would turn into null.
          keys[k] = *value;
          continue;
        }
      }
      if (const auto* variable = expression.as<ast::Variable>()) {
        if (const Value* value = row.find(variable->name)) {
          keys[k] = *value;
          continue;
        }
      }
      if (auto rewritten = rewrite_sort_expression(expression, row, item_map)) {
        // An error is dropped and the last attempt follows.
        if (auto value = evaluator.evaluate(*rewritten, fresh_frame)) {
          keys[k] = std::move(*value);
          continue;
        }
      }
      // The output row lies over the statement's scope, so the expression sees projected columns,
      // not the group's input rows. An error here leaves the key null and does not fail the
      // projection.
      const Frame frame(base, row);
      if (auto value = evaluator.evaluate(expression, frame)) keys[k] = std::move(*value);
    }
    // Must run while the row still has its output schema, which the next line replaces.
    prepare_keys(row);
    row.schema = keyed_schema;
    // Grows the row to the keyed schema's width before the slots past its old end are written.
    row.values.resize(keyed_schema->size());
    for (std::size_t k = 0; k < order.size(); ++k) row.values[key_slots[k]] = std::move(keys[k]);
  }
  return output;
}

}  // namespace tarn
