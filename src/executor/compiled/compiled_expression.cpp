// Compiling the common expression shapes, and evaluating them over slots.
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/entry_program.h"

#include <algorithm>

#include "ast/expression.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/compiled/shared_texts.h"
#include "executor/compiled/truth_tables.h"
#include "executor/eval/families.h"
#include "executor/functions/argument_buffer.h"
#include "executor/plan/plain_form.h"
#include "executor/predicates/access.h"
#include "executor/predicates/comparison.h"
#include "executor/predicates/logic.h"
#include "executor/predicates/membership.h"
#include "executor/predicates/regex_match.h"
#include "executor/predicates/string_predicates.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Compiled nodes below this depth are left to the general evaluator, which guards its own
// recursion; compiling stays shallow whatever the tree's depth.
constexpr int kMaxCompiledDepth = 48;

// Two Integers under + - * / %: the answers apply_binary_operator gives them into `out`,
// without a Result built and moved per row. False for every other pair of operands and for
// the other operators.
bool integer_arithmetic(ast::BinaryOperator op, const Value& left, const Value& right, Value& out) {
  // An empty integer_answer becomes null and still counts as handled, so the caller must not
  // evaluate again on a null `out`. `out` is written only where true is returned: after false it
  // holds what it held before, and the general operator has to answer.
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a == nullptr || b == nullptr || !is_integer_operator(op)) return false;
  const std::optional<std::int64_t> answer = integer_answer(op, *a, *b);
  out = answer ? Value::integer(*answer) : Value::null();
  return true;
}

// The value-level predicate of a STARTS WITH, ENDS WITH or CONTAINS node.
StringPredicate string_predicate_of(ast::StringOperator op) {
  // Contains leaves the switch for the return below it, which also answers for a value no case
  // lists, so each path returns a predicate.
  switch (op) {
    case ast::StringOperator::StartsWith:
      return StringPredicate::StartsWith;
    case ast::StringOperator::EndsWith:
      return StringPredicate::EndsWith;
    case ast::StringOperator::Contains:
      break;
  }
  return StringPredicate::Contains;
}

// List literals nested deeper than this are left to the general evaluator.
constexpr int kMaxConstantListNesting = 16;

// Whether no evaluation level in [from, to] can meet the depth guard: all within the limit,
// few enough for the stack's reserve to hold them unchecked, and the stack not short here.
bool levels_clear(int from, int to, const StackFloor& floor) {
  // The callers pass base + 1 and base + deepest + 1, so the span tested is the tree's own depth:
  // a deepest level of 31 passes (31 < 32) and one of 32 does not. A false answer costs speed
  // only, since the callers then check level by level or take the general path.
  constexpr int kUncheckedLevels = 32;
  return from >= 0 && to <= kMaxEvaluationDepth && to - from < kUncheckedLevels && !floor.reached();
}

}  // namespace

// The steps run in order: compile() lays out the nodes with the root at index 0, the depth is
// taken over them, plan_record_test() reads the finished tree, and last scratch_ and memos_ get
// their sizes. Evaluations hand out pointers into those two, so neither may be resized afterwards.
CompiledExpression::CompiledExpression(const ast::Expression& expression, StatementRuntime& runtime)
    : runtime_(runtime), expression_(expression) {
  if (runtime.rules().allows(PlanRule::CompiledExpression)) {
    compile(expression, 0);
  } else {
    // The reference run evaluates the whole expression with the general evaluator.
    nodes_.emplace_back();
    // The node's op is left as made: `general` is read under Op::General, so a fresh Node must
    // start with that op. compile() relies on the same default wherever it sets `general` and
    // returns without calling set().
    nodes_.back().general = &expression;
  }
  // Nodes that a fold has left unreachable count as well, so max_depth_ may be larger than the
  // deepest level evaluated but never smaller. One levels_clear() over it therefore covers every
  // node.
  for (const Node& node : nodes_) max_depth_ = std::max(max_depth_, node.depth);
  integer_form_ = integer_shape(0);
  plan_record_test();
  scratch_.resize(nodes_.size());
  memos_.resize(memo_keys_.size());
}

// Equal names share one slot, numbered by first appearance. In `n.age > 3 AND n.name = 'x'` the
// projected column of n.age takes slot 0, n takes 1 and the column of n.name takes 2, while the
// second n finds 1 again.
std::uint32_t CompiledExpression::slot_of(const std::string& name) {
  auto found = std::find(slot_names_.begin(), slot_names_.end(), name);
  if (found != slot_names_.end()) return static_cast<std::uint32_t>(found - slot_names_.begin());
  slot_names_.push_back(name);
  return static_cast<std::uint32_t>(slot_names_.size() - 1);
}

// Two reads of the same key of the same variable get one memo, so the second read in an evaluation
// finds the first one's value. The key's address is kept, not its text: the syntax tree must
// outlive this object.
std::uint32_t CompiledExpression::memo_of(std::uint32_t slot, const std::string& key) {
  for (std::size_t i = 0; i < memo_keys_.size(); ++i) {
    if (memo_keys_[i].first == slot && *memo_keys_[i].second == key) {
      return static_cast<std::uint32_t>(i);
    }
  }
  // Past the limit a property simply has no memo: eval_property then keeps the value in the node's
  // own scratch and reads the record each time.
  if (memo_keys_.size() == kMaxMemos) return kNone;
  memo_keys_.emplace_back(slot, &key);
  return static_cast<std::uint32_t>(memo_keys_.size() - 1);
}

// Returns the index of the node made for `expression`. The node is added before its operands,
// which puts the root at 0 and operands after their parent. Nodes are reached by index throughout,
// because a reference taken before a recursive call could dangle once nodes_ has grown.
std::uint32_t CompiledExpression::compile(const ast::Expression& expression, int depth) {
  using ast::ExpressionKind;
  // Parentheses make no node of their own: `((n.age))` compiles to the shape of `n.age` with the
  // property at depth 2 instead of 0, and the later shape tests need not look through them.
  if (expression.kind() == ExpressionKind::Parenthesized) {
    // The evaluator spends a level on the parentheses.
    return compile(*expression.as<ast::Parenthesized>()->inner, depth + 1);
  }
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(Node{});
  nodes_[index].depth = depth;
  auto set = [&](Op op, std::uint8_t detail = 0) {
    nodes_[index].op = op;
    nodes_[index].detail = detail;
  };
  // The whole subtree becomes one general node at this depth, with nothing below it compiled. It
  // is not truth_valued, so the connectives above it combine values, not truths.
  if (depth >= kMaxCompiledDepth) {
    nodes_[index].general = &expression;
    return index;
  }
  switch (expression.kind()) {
    case ExpressionKind::Literal:
      literals_.push_back(*evaluate_literal(*expression.as<ast::Literal>()));
      // The node points into literals_ while later literals are still being added, so literals_
      // has to be a container whose elements stay in place as it grows at the end.
      nodes_[index].constant = &literals_.back();
      set(Op::Constant);
      return index;
    case ExpressionKind::Parameter: {
      const std::string& name = expression.as<ast::Parameter>()->name;
      nodes_[index].name = &name;
      // The parameter's value is looked up once, here, and the pointer kept for the life of the
      // form. An unbound one is no error yet: it becomes Op::Parameter, which fails only when an
      // evaluation reaches it, so a right operand skipped by AND or OR raises nothing.
      nodes_[index].constant = runtime_.parameter(name);
      set(nodes_[index].constant != nullptr ? Op::Constant : Op::Parameter);
      return index;
    }
    case ExpressionKind::List: {
      // Made once: the items cannot fail and read nothing of the row. The node stands at the
      // deepest level the items' evaluation would enter, so the depth guard stops it where it
      // would stop them.
      int deepest = depth;
      // For `[1, [2]]` at depth 0 the items stand at depth 1 and the inner 2 at depth 2, so
      // `deepest` comes back as 2 and becomes the depth of the constant node.
      std::optional<Value> list = constant_list(expression, depth, deepest);
      // One item that is not constant sends the whole list to the general evaluator; the constant
      // items found before it are dropped.
      if (!list) {
        nodes_[index].general = &expression;
        return index;
      }
      literals_.push_back(std::move(*list));
      nodes_[index].constant = &literals_.back();
      nodes_[index].depth = deepest;
      set(Op::Constant);
      return index;
    }
    case ExpressionKind::Variable: {
      const std::string& name = expression.as<ast::Variable>()->name;
      nodes_[index].name = &name;
      nodes_[index].slot = slot_of(name);
      set(Op::Variable);
      return index;
    }
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      nodes_[index].name = &access.key;
      // Only a variable written directly before the dot has a projected `v.key` column. `(n).age`
      // gets no column slot, yet its object still compiles to a Variable node, so it has a memo
      // below like any other read.
      if (const ast::Variable* variable = access.object->as<ast::Variable>()) {
        nodes_[index].slot = slot_of(projected_column_name(variable->name, access.key));
      }
      const std::uint32_t object = compile(*access.object, depth + 1);
      nodes_[index].left = object;
      if (nodes_[object].op == Op::Variable) {
        nodes_[index].memo = memo_of(nodes_[object].slot, access.key);
      }
      set(Op::Property);
      return index;
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      const std::uint32_t left = compile(*binary.left, depth + 1);
      const std::uint32_t right = compile(*binary.right, depth + 1);
      // The fold has to come before the node is filled in, since it may replace the node with a
      // copy of its operand. The operand nodes stay in nodes_ though nothing need refer to them
      // any more.
      if (fold_truth_comparison(index, binary.op, left, right)) return index;
      nodes_[index].left = left;
      nodes_[index].right = right;
      // Empty for AND, OR, XOR, arithmetic and `=~`. The rest of the class tells a comparison from
      // the other binary operators by this field, and reads `detail` for which operator it is.
      nodes_[index].comparison = comparison_operator(binary.op);
      set(Op::Binary, static_cast<std::uint8_t>(binary.op));
      // Runs last, as it reads the op, detail and operands just set on the node.
      plan_stored_test(index);
      return index;
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      const std::uint32_t operand = compile(*unary.operand, depth + 1);
      // A negated constant is a constant, as a literal written negative is: at the operand's
      // level, which the evaluator enters.
      if (unary.op == ast::UnaryOperator::Negate && nodes_[operand].op == Op::Constant) {
        // Where negated_exactly gives no value the node stays a Unary and the negation is applied
        // at evaluation, with whatever answer or error it has there.
        if (std::optional<Value> value = negated_exactly(*nodes_[operand].constant)) {
          literals_.push_back(std::move(*value));
          nodes_[index].constant = &literals_.back();
          // In `-(5)` the 5 stands at depth 2 behind its parentheses, and the folded constant
          // takes that depth, so the depth check still fails at the level the operand would have
          // reached.
          nodes_[index].depth = nodes_[operand].depth;
          set(Op::Constant);
          return index;
        }
      }
      nodes_[index].left = operand;
      set(Op::Unary, static_cast<std::uint8_t>(unary.op));
      // NOT over something that may be neither a Boolean nor null, such as a bare property, must
      // go through apply_unary_operator: truth_of() would turn such a value into Null.
      nodes_[index].truth_valued =
          unary.op == ast::UnaryOperator::Not && nodes_[operand].truth_valued;
      return index;
    }
    case ExpressionKind::NullPredicate: {
      const auto& predicate = *expression.as<ast::NullPredicate>();
      const std::uint32_t operand = compile(*predicate.operand, depth + 1);
      // `detail` is 1 for IS NULL and 0 for IS NOT NULL; plan_stored_test and eval both read it
      // so.
      nodes_[index].left = operand;
      set(Op::NullTest, predicate.is_null ? 1 : 0);
      plan_stored_test(index);
      return index;
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      const std::uint32_t element = compile(*predicate.element, depth + 1);
      const std::uint32_t list = compile(*predicate.list, depth + 1);
      nodes_[index].left = element;
      nodes_[index].right = list;
      set(Op::In);
      plan_stored_test(index);
      return index;
    }
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      const std::uint32_t left = compile(*predicate.left, depth + 1);
      const std::uint32_t right = compile(*predicate.right, depth + 1);
      nodes_[index].left = left;
      nodes_[index].right = right;
      set(Op::StringTest, static_cast<std::uint8_t>(predicate.op));
      plan_stored_test(index);
      return index;
    }
    case ExpressionKind::PatternPredicate:
    case ExpressionKind::ExistsSubquery: {
      // Kept even when the semi-join is compiled: semi_join_holds can decline for a given row, and
      // eval then evaluates this expression in full.
      nodes_[index].general = &expression;
      if (!runtime_.rules().allows(PlanRule::SemiJoin)) return index;
      std::optional<SemiJoin> semi_join =
          expression.kind() == ExpressionKind::PatternPredicate
              ? SemiJoin::of(*expression.as<ast::PatternPredicate>(), runtime_)
              : SemiJoin::of(*expression.as<ast::ExistsSubquery>(), runtime_);
      if (!semi_join) return index;
      // An existence test yields true or false, or falls back to the general evaluation of the
      // same predicate, so the node may be combined as a truth.
      nodes_[index].semi_join = add_semi_join(std::move(*semi_join));
      nodes_[index].truth_valued = true;
      set(Op::SemiJoin);
      return index;
    }
    case ExpressionKind::FunctionCall: {
      // The size of a pattern comprehension can be had by counting hops without building the list.
      // If no counter can be made, control goes on to compile size() as an ordinary call over its
      // argument.
      if (const ast::PatternComprehension* counted = sized_comprehension(expression)) {
        nodes_[index].general = &expression;
        if (!runtime_.rules().allows(PlanRule::SemiJoin)) return index;
        if (std::optional<SemiJoin> counter = SemiJoin::of(*counted, runtime_)) {
          nodes_[index].semi_join = add_semi_join(std::move(*counter));
          set(Op::HopCount);
          return index;
        }
      }
      const BuiltinFunction function = compiled_function(expression);
      if (function == nullptr) {
        nodes_[index].general = &expression;
        return index;
      }
      // Built aside and added only after its arguments are compiled, as those may add compounds of
      // their own: for `f(g(x))`, g's compound is number 0 and f's number 1. An index taken before
      // the loop would point at the wrong one.
      Compound compound;
      compound.function = function;
      const auto& call = *expression.as<ast::FunctionCall>();
      if (call.namespace_parts.empty()) {
        const std::string& name = runtime_.evaluator().call_sites().resolve(call).lower_name;
        if (StoredTextFunction::names_one(name)) compound.text_function = name;
      }
      for (const ast::Expression& argument : call.arguments) {
        compound.parts.push_back(compile(argument, depth + 1));
      }
      nodes_[index].compound = static_cast<std::uint32_t>(compounds_.size());
      compounds_.push_back(std::move(compound));
      set(Op::Call);
      return index;
    }
    case ExpressionKind::Case: {
      const auto& written = *expression.as<ast::CaseExpression>();
      // `parts` is laid out as eval_case walks it: the operand if there is one, then each WHEN
      // followed by its THEN, then the ELSE. `CASE x WHEN 1 THEN 'a' ELSE 'b' END` gives x, 1,
      // 'a', 'b' with both flags set.
      Compound compound;
      compound.operand = written.operand.has_value();
      compound.otherwise = written.default_value.has_value();
      if (written.operand) compound.parts.push_back(compile(**written.operand, depth + 1));
      for (const ast::CaseAlternative& alternative : written.alternatives) {
        compound.parts.push_back(compile(*alternative.when, depth + 1));
        compound.parts.push_back(compile(*alternative.then, depth + 1));
      }
      if (written.default_value) {
        compound.parts.push_back(compile(**written.default_value, depth + 1));
      }
      nodes_[index].compound = static_cast<std::uint32_t>(compounds_.size());
      compounds_.push_back(std::move(compound));
      set(Op::Case);
      return index;
    }
    default:
      nodes_[index].general = &expression;
      return index;
  }
}

// The names are turned into slots before the semi-join is moved, because `end` points into it. An
// end without a variable is kNone. The own names get slots too, so that a row which already binds
// one of them can be noticed and left to the general evaluation.
std::uint32_t CompiledExpression::add_semi_join(SemiJoin semi_join) {
  const std::uint32_t start = slot_of(semi_join.start_variable());
  const std::string* end = semi_join.end_variable();
  const std::uint32_t end_slot = end != nullptr ? slot_of(*end) : kNone;
  std::vector<std::uint32_t> own_slots;
  for (const std::string& name : semi_join.own_names()) own_slots.push_back(slot_of(name));
  semi_joins_.push_back(SemiJoinLeaf{std::move(semi_join), start, end_slot, std::move(own_slots)});
  return static_cast<std::uint32_t>(semi_joins_.size() - 1);
}

// Gives the comprehension inside `size([...])`, looking through parentheses around the argument,
// or nullptr for any other call. DISTINCT, a namespace or a second argument rules it out.
// `expression` must be a FunctionCall, as the cast is dereferenced unchecked.
const ast::PatternComprehension* CompiledExpression::sized_comprehension(
    const ast::Expression& expression) const {
  const auto& call = *expression.as<ast::FunctionCall>();
  if (call.distinct || !call.namespace_parts.empty() || call.arguments.size() != 1) {
    return nullptr;
  }
  if (runtime_.evaluator().call_sites().resolve(call).lower_name != "size") return nullptr;
  const ast::Expression* argument = &call.arguments.front();
  while (argument->kind() == ast::ExpressionKind::Parenthesized) {
    argument = &*argument->as<ast::Parenthesized>()->inner;
  }
  return argument->as<ast::PatternComprehension>();
}

// The function eval_call can apply to plain argument values, or nullptr to leave the call to the
// general evaluator. Aggregates and DISTINCT calls depend on more than one row's arguments, and a
// name resolved to no function is likewise left for the general path to answer.
BuiltinFunction CompiledExpression::compiled_function(const ast::Expression& expression) const {
  const auto& call = *expression.as<ast::FunctionCall>();
  if (call.distinct || is_aggregate_expression(expression)) return nullptr;
  const CallSites::Resolved& resolved = runtime_.evaluator().call_sites().resolve(call);
  // The evaluator answers these from the store or the deleted ids, which registry functions
  // never see.
  const std::string& name = resolved.lower_name;
  if (name == "keys" || name == "labels" || name == "startnode" || name == "endnode") {
    return nullptr;
  }
  return resolved.function;
}

// Builds the value of a list whose items are literals, parameters or further such lists; a
// variable or an operator among them gives none. `deepest` grows as the walk goes, even on a walk
// that ends with no value, so it means something only beside a result.
std::optional<Value> CompiledExpression::constant_list(const ast::Expression& expression, int depth,
                                                       int& deepest) const {
  deepest = std::max(deepest, depth);
  switch (expression.kind()) {
    case ast::ExpressionKind::Literal:
      return *evaluate_literal(*expression.as<ast::Literal>());
    case ast::ExpressionKind::Parameter:
      if (const Value* value = runtime_.parameter(expression.as<ast::Parameter>()->name)) {
        return *value;
      }
      return std::nullopt;  // fails when reached
    case ast::ExpressionKind::Parenthesized:
      return constant_list(*expression.as<ast::Parenthesized>()->inner, depth + 1, deepest);
    case ast::ExpressionKind::List: {
      // `depth` counts from the root of the whole expression, so the limit is 48 + 16 = 64: a list
      // entered at depth 63 is built, one at 64 is not.
      if (depth >= kMaxCompiledDepth + kMaxConstantListNesting) return std::nullopt;
      std::vector<Value> items;
      items.reserve(expression.as<ast::ListLiteral>()->items.size());
      for (const ast::Expression& item : expression.as<ast::ListLiteral>()->items) {
        std::optional<Value> value = constant_list(item, depth + 1, deepest);
        if (!value) return std::nullopt;
        items.push_back(std::move(*value));
      }
      return Value::list(std::move(items));
    }
    default:
      return std::nullopt;
  }
}

// Walks from a test's operand down to the `v.key` it reads, collecting the arithmetic and the text
// functions on the way, outermost first. `(n.age + 1) * 2` gives the steps `* 2`, `+ 1` and the
// index of n.age. The out parameters are assigned only on success, so a caller may try one operand
// and then the other with the same vectors.
std::uint32_t CompiledExpression::stored_read_through(
    std::uint32_t index, std::vector<StoredTextFunction>& functions,
    std::vector<StoredArithmetic>& arithmetic) const {
  std::vector<StoredArithmetic> steps;
  while (nodes_[index].op == Op::Binary && !nodes_[index].comparison) {
    const auto op = static_cast<ast::BinaryOperator>(nodes_[index].detail);
    if (!is_integer_operator(op)) return kNone;
    // The side matters where the operator does not commute: `10 - n.age` is kept with
    // constant_first set, `n.age - 10` without. With two constants, as in `1 + 2`, the walk ends
    // on a Constant and the property check below refuses it.
    const bool constant_first = nodes_[nodes_[index].left].op == Op::Constant;
    const Node& constant = nodes_[constant_first ? nodes_[index].left : nodes_[index].right];
    if (constant.op != Op::Constant) return kNone;
    const std::int64_t* integer = constant.constant->as_integer();
    if (integer == nullptr) return kNone;
    steps.push_back(StoredArithmetic{op, *integer, constant_first});
    index = constant_first ? nodes_[index].right : nodes_[index].left;
  }
  std::vector<StoredTextFunction> found;
  // The text a function takes is no count: size is only ever the outermost one, and the
  // only one arithmetic takes.
  bool counted = false;
  while (nodes_[index].op == Op::Call) {
    const Compound& compound = compounds_[nodes_[index].compound];
    if (compound.text_function.empty() || counted) return kNone;
    std::vector<const Value*> constants;
    for (std::size_t i = 1; i < compound.parts.size(); ++i) {
      // Only the first argument may come from the record; the others must be constants, since the
      // function is prepared with them once for all rows.
      const Node& part = nodes_[compound.parts[i]];
      if (part.op != Op::Constant) return kNone;
      constants.push_back(part.constant);
    }
    if (compound.parts.empty()) return kNone;
    std::optional<StoredTextFunction> function =
        StoredTextFunction::of(compound.text_function, constants);
    // Arithmetic works on numbers, so directly under it the function must be one that counts:
    // `size(n.name) + 1` can be planned, while a function giving a text under `+ 1` is refused.
    if (!function || (!steps.empty() && found.empty() && !function->counts())) return kNone;
    counted = function->counts();
    found.push_back(std::move(*function));
    index = compound.parts.front();
  }
  // The chain must end at a key of a plain variable. In `n.a.b` the object is itself a property,
  // so no single entry of a record holds the answer.
  if (nodes_[index].op != Op::Property || nodes_[nodes_[index].left].op != Op::Variable) {
    return kNone;
  }
  functions = std::move(found);
  arithmetic = std::move(steps);
  return index;
}

// Removes `= true`, `= false` and their `<>` forms around a node that gives only a Boolean or
// null, so the inner test can still be decided on the stored entry. Null is kept: null compared
// with a Boolean is null, and so is NOT null.
bool CompiledExpression::fold_truth_comparison(std::uint32_t index, ast::BinaryOperator op,
                                               std::uint32_t left, std::uint32_t right) {
  if (op != ast::BinaryOperator::Equal && op != ast::BinaryOperator::NotEqual) return false;
  const auto boolean = [&](std::uint32_t i) {
    return nodes_[i].op == Op::Constant ? nodes_[i].constant->as_boolean() : nullptr;
  };
  const bool* constant = boolean(right);
  std::uint32_t tested = left;
  if (constant == nullptr) {
    constant = boolean(left);
    tested = right;
  }
  if (constant == nullptr || !nodes_[tested].truth_valued) return false;
  const int depth = nodes_[index].depth;
  // True where the comparison leaves the truth as it is: `p = true` (true == true) and `p <>
  // false` (false == false). `p = false` and `p <> true` compare unequal and become NOT p.
  if (*constant == (op == ast::BinaryOperator::Equal)) {
    // The copy brings the stored test, operands and memo indices of the inner node along, sharing
    // them with the original. Only the depth must not be copied: it is put back to the
    // comparison's own level below.
    nodes_[index] = nodes_[tested];
  } else {
    nodes_[index].left = tested;
    nodes_[index].op = Op::Unary;
    nodes_[index].detail = static_cast<std::uint8_t>(ast::UnaryOperator::Not);
    nodes_[index].truth_valued = true;
  }
  nodes_[index].depth = depth;
  return true;
}

// Marks which nodes give only a Boolean or null, and gives a leaf over one stored property a
// StoredTest that decides it on the entry without making a Value. Returning early is no failure:
// the node keeps its operands and is evaluated on values.
void CompiledExpression::plan_stored_test(std::uint32_t index) {
  Node& node = nodes_[index];
  const auto constant = [&](std::uint32_t i) { return nodes_[i].op == Op::Constant; };
  const bool regex =
      node.op == Op::Binary && !node.comparison &&
      static_cast<ast::BinaryOperator>(node.detail) == ast::BinaryOperator::RegexMatch;
  if (node.op == Op::Binary && !node.comparison && !regex) {
    const auto op = static_cast<ast::BinaryOperator>(node.detail);
    if (op == ast::BinaryOperator::And || op == ast::BinaryOperator::Or ||
        op == ast::BinaryOperator::Xor) {
      // One operand that may hold some other value is enough to refuse: the connective then goes
      // through the value operators, which see that value and can fail on it. Arithmetic operators
      // stay unmarked.
      node.truth_valued = nodes_[node.left].truth_valued && nodes_[node.right].truth_valued;
    }
    return;
  }
  // Each of these gives a Boolean or null, or fails.
  node.truth_valued = true;
  std::optional<StoredTest> test;
  // The property read, and the text functions between it and the test, outermost first.
  std::vector<StoredTextFunction> functions;
  std::vector<StoredArithmetic> arithmetic;
  std::uint32_t read = kNone;
  bool property_left = true;
  switch (node.op) {
    case Op::Binary:
    case Op::StringTest: {
      if (regex) {
        // A stored text (or a text function of it) against a constant pattern that compiles:
        // an invalid one is the general evaluation's error.
        const std::string* pattern =
            constant(node.right) ? nodes_[node.right].constant->as_string() : nullptr;
        // A pattern known only per row cannot be compiled ahead, so the node has no stored test
        // and `=~` is evaluated through the evaluator's regex cache.
        if (pattern == nullptr) return;
        read = stored_read_through(node.left, functions, arithmetic);
        if (read == kNone || !arithmetic.empty()) return;
        std::shared_ptr<const re2::RE2> compiled = compiled_pattern(*pattern);
        if (!compiled) return;
        test = StoredTest::regex_test(std::move(compiled));
        break;
      }
      // The constant is looked for on the right first. For `5 < n.age` it is on the left: the
      // property is read from the right operand and the test is told that its sides are swapped,
      // as it would otherwise decide n.age < 5.
      if (constant(node.right)) read = stored_read_through(node.left, functions, arithmetic);
      if (read == kNone && constant(node.left)) {
        read = stored_read_through(node.right, functions, arithmetic);
        property_left = false;
      }
      if (read == kNone) return;
      const Value& value = *nodes_[property_left ? node.right : node.left].constant;
      test = node.op == Op::Binary
                 ? StoredTest::comparison(*node.comparison, value, !property_left)
                 : StoredTest::string_test(
                       string_predicate_of(static_cast<ast::StringOperator>(node.detail)), value,
                       !property_left);
      break;
    }
    case Op::In: {
      if (!constant(node.right)) return;
      const Value& collection = *nodes_[node.right].constant;
      if (const std::vector<Value>* items = collection.as_list()) {
        // Set before the left side is looked at, so it serves both ways: the stored test shares
        // it, and where the left side is no stored property eval still asks it for the evaluated
        // element. A null collection leaves it empty, and the stored test is then made from the
        // empty pointer.
        node.membership = std::make_shared<const MembershipSet>(*items);
      } else if (!collection.is_null()) {
        return;  // IN over a text, or one that fails, is the general evaluation's
      }
      read = stored_read_through(node.left, functions, arithmetic);
      if (read == kNone) return;
      test = StoredTest::membership(node.membership);
      break;
    }
    case Op::NullTest:
      read = stored_read_through(node.left, functions, arithmetic);
      if (read == kNone) return;
      test = StoredTest::null_test(node.detail != 0);
      break;
    default:
      return;
  }
  // The innermost function's value is the one the test reads: wrapped from the outermost in.
  for (const StoredArithmetic& step : arithmetic) {
    test = StoredTest::of_arithmetic(step.op, step.constant, step.constant_first, std::move(*test));
  }
  for (StoredTextFunction& function : functions) {
    test = StoredTest::of_function(std::move(function), std::move(*test));
  }
  // `stored_property` is the property node whose entry is read, while `stored_operand` is the
  // direct operand it sits under, perhaps through functions or arithmetic. compare_in_place finds
  // the constant as the operand that is not `stored_operand`.
  node.stored_property = read;
  node.stored_operand = property_left ? node.left : node.right;
  node.stored_test = static_cast<std::uint32_t>(stored_tests_.size());
  stored_tests_.push_back(std::move(*test));
}

// Decides whether the whole expression can be tested on one record: NOT, AND, OR and XOR over
// leaves that each read the same variable. `n.age > 3 AND m.age > 3` is refused at the second
// variable. The members are set only at the end, so an early return leaves record_test_ unset and
// any `read` numbers already given unused.
void CompiledExpression::plan_record_test() {
  std::vector<std::uint32_t> pending{0};
  std::uint32_t variable = kNone;
  std::vector<std::uint32_t> columns;
  std::vector<std::uint32_t> reads;
  bool semi_joins = false;
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    Node& node = nodes_[index];
    const bool connective =
        (node.op == Op::Unary &&
         static_cast<ast::UnaryOperator>(node.detail) == ast::UnaryOperator::Not) ||
        (node.op == Op::Binary && !node.comparison &&
         (static_cast<ast::BinaryOperator>(node.detail) == ast::BinaryOperator::And ||
          static_cast<ast::BinaryOperator>(node.detail) == ast::BinaryOperator::Or ||
          static_cast<ast::BinaryOperator>(node.detail) == ast::BinaryOperator::Xor));
    if (connective) {
      pending.push_back(node.left);
      if (node.op == Op::Binary) pending.push_back(node.right);
      continue;
    }
    if (node.op == Op::SemiJoin && node.semi_join != kNone) {
      // A hop out of the record's node to any node reads nothing else; its own names must be
      // unbound, as the `v.key` names the record's reads would take first.
      const SemiJoinLeaf& leaf = semi_joins_[node.semi_join];
      // A semi-join that also needs its end node bound cannot be decided from the record alone,
      // and one such leaf rules out the whole record test.
      if (!leaf.test.decided_by_start()) return;
      if (variable != kNone && leaf.start_slot != variable) return;
      variable = leaf.start_slot;
      semi_joins = true;
      for (std::uint32_t own : leaf.own_slots) {
        if (std::find(columns.begin(), columns.end(), own) == columns.end()) {
          columns.push_back(own);
        }
      }
      continue;
    }
    // A leaf without a stored test needs a Value made for it, which the record path never does.
    if (node.stored_property == kNone) return;
    const Node& property = nodes_[node.stored_property];
    const std::uint32_t slot = nodes_[property.left].slot;
    if (variable != kNone && slot != variable) return;
    variable = slot;
    // The projected `v.key` column takes precedence over the record, so its slot is remembered:
    // when a row binds it, the record must not be read in its place.
    if (property.slot != kNone &&
        std::find(columns.begin(), columns.end(), property.slot) == columns.end()) {
      columns.push_back(property.slot);
    }
    // Leaves of one key share its read.
    std::size_t read = 0;
    while (read < reads.size() && *nodes_[reads[read]].name != *property.name) ++read;
    if (read == reads.size()) {
      // record_truth marks each read with the bit `1u << read`, so the limit must not exceed the
      // bits of an unsigned int.
      if (reads.size() == kMaxRecordReads) return;
      reads.push_back(node.stored_property);
    }
    node.read = static_cast<std::uint8_t>(read);
  }
  // The walk ends only after meeting at least one leaf, and each leaf names its variable, so
  // `variable` is a real slot here.
  record_test_ = true;
  record_variable_ = variable;
  record_columns_ = std::move(columns);
  record_reads_ = std::move(reads);
  record_semi_joins_ = semi_joins;
  // With one key and no lists to walk, the truth depends on a single entry, and for Integers it
  // can be tabled. This comes after the reads are numbered, because tabling runs record_truth,
  // which uses those numbers.
  if (record_reads_.size() == 1 && !semi_joins) record_pieces_ = record_integer_pieces();
}

// Collects the places where a leaf's truth can change as the stored Integer grows, then asks the
// whole test for its truth between them. `n.age > 3 AND n.age < 9` is False up to 3, True from 4
// to 8 and False from 9. If one leaf cannot name its changes there are no pieces.
std::optional<IntegerPieces> CompiledExpression::record_integer_pieces() const {
  std::vector<std::int64_t> changes;
  for (const Node& node : nodes_) {
    if (node.stored_test != kNone && !stored_tests_[node.stored_test].integer_changes(changes)) {
      return std::nullopt;
    }
  }
  return IntegerPieces::of(std::move(changes), [&](const StoredProperty& entry) {
    const Node& root = nodes_.front();
    if (root.stored_test != kNone) return stored_tests_[root.stored_test].decide(&entry);
    // The single read is filled in and marked loaded (bit 0) beforehand, so record_truth takes the
    // given entry and never looks into the null block.
    RecordReads reads;
    reads.loaded = 1;
    reads.tags[0] = entry.tag();
    reads.payloads[0] = entry.payload();
    return record_truth(0, nullptr, reads);
  });
}

// Writes the record test as steps for a stack: `NOT a AND b` becomes a, Not, b, And. The program
// holds pointers to this object's tests, semi-joins and pieces and to the key names, so it is
// usable only while this object and the syntax tree stay where they are.
std::optional<RecordProgram> CompiledExpression::record_program() const {
  if (!record_test_) return std::nullopt;
  RecordProgram program;
  for (std::uint32_t read : record_reads_) program.keys.push_back(nodes_[read].name);
  if (record_pieces_) program.pieces = &*record_pieces_;
  // Postfix order: a node's operands before it, the left one first.
  std::vector<std::pair<std::uint32_t, bool>> pending{{0, false}};
  while (!pending.empty()) {
    const auto [index, expanded] = pending.back();
    pending.pop_back();
    const Node& node = nodes_[index];
    if (node.stored_test != kNone) {
      program.steps.push_back(
          RecordStep{RecordStep::Kind::Leaf, node.read, &stored_tests_[node.stored_test]});
      continue;
    }
    if (node.op == Op::SemiJoin) {
      // A semi-join leaf has no test and its read number means nothing; whoever runs the program
      // tells the two sorts of leaf apart by which pointer is set.
      program.steps.push_back(
          RecordStep{RecordStep::Kind::Leaf, 0, nullptr, &semi_joins_[node.semi_join].test});
      continue;
    }
    if (!expanded) {
      // A connective is put back marked as expanded, beneath its operands, and so comes out after
      // both. The right operand is pushed before the left because the last one pushed is the first
      // taken.
      pending.emplace_back(index, true);
      if (node.op == Op::Binary) pending.emplace_back(node.right, false);
      pending.emplace_back(node.left, false);
      continue;
    }
    RecordStep step;
    if (node.op == Op::Unary) {
      step.kind = RecordStep::Kind::Not;
    } else {
      switch (static_cast<ast::BinaryOperator>(node.detail)) {
        case ast::BinaryOperator::And:
          step.kind = RecordStep::Kind::And;
          break;
        case ast::BinaryOperator::Or:
          step.kind = RecordStep::Kind::Or;
          break;
        // Only AND, OR and XOR were admitted as binary connectives by plan_record_test, so what
        // remains is XOR.
        default:
          step.kind = RecordStep::Kind::Xor;
          break;
      }
    }
    program.steps.push_back(step);
  }
  return program;
}

// Names the variable whose record test_record or read_record wants: that of the record test, or
// that of an expression which is just `v.key`. Null for any other shape, for which neither of the
// two applies.
const std::string* CompiledExpression::record_variable() const {
  if (record_test_) return &slot_names_[record_variable_];
  const Node& root = nodes_.front();
  if (root.op == Op::Property && nodes_[root.left].op == Op::Variable) {
    return nodes_[root.left].name;
  }
  return nullptr;
}

// The names that would be read before the record. test_record and read_record take a bare block
// and cannot see a row's columns, so a caller must use them only where none of these names is
// bound.
std::vector<std::string> CompiledExpression::record_columns() const {
  std::vector<std::string> names;
  if (record_test_) {
    for (std::uint32_t slot : record_columns_) names.push_back(slot_names_[slot]);
  } else if (nodes_.front().slot != kNone) {
    names.push_back(slot_names_[nodes_.front().slot]);
  }
  return names;
}

// Direct reads skip the depth check made per level, so the levels from the evaluator's current one
// down to `deepest` must be clear beforehand. While an evaluation of this form is running the
// answer is no, and the caller takes the general way.
bool CompiledExpression::may_read_directly(int deepest) const {
  const int base = runtime_.evaluator().depth();
  return !running_ && levels_clear(base + 1, base + deepest + 1, stack_floor_);
}

// Null either when the expression has no pieces or when the store does not know the key yet; the
// key is then looked up again on the next call. `key` is written only when the pieces are
// returned.
const IntegerPieces* CompiledExpression::record_integer_runs(PropertyKey& key) const {
  if (!record_pieces_) return nullptr;
  const Node& property = nodes_[record_reads_.front()];
  if (!property.key) property.key = runtime_.storage().find_property_key(*property.name);
  if (!property.key) return nullptr;
  key = *property.key;
  return &*record_pieces_;
}

// An empty answer does not mean false: the record could not decide, and the caller has to run the
// full test, which may also fail with an error.
std::optional<bool> CompiledExpression::test_record(PropertyEntries block, Slot node) const {
  if (!record_test_ || !may_read_directly(max_depth_)) return std::nullopt;
  return record_over(block, node);
}

// False means that nothing was read and `out` is untouched. True with a null `out` means that the
// record is absent or has no such key.
bool CompiledExpression::read_record(PropertyEntries block, Value& out) const {
  const Node& root = nodes_.front();
  if (root.op != Op::Property || nodes_[root.left].op != Op::Variable ||
      !may_read_directly(nodes_[root.left].depth)) {
    return false;
  }
  const std::optional<StoredProperty> entry = entry_of(root, block);
  if (!entry) {
    out = Value();
  } else if (entry->tag() >= PropertyTag::Int8 && entry->tag() <= PropertyTag::Int64) {
    out = Value::integer(entry->integer());  // the common case, without a call
  } else {
    out = entry_value(*entry);
  }
  return true;
}

// A compiled form is evaluated once at a time; should a general part ever reach the same form
// again, that inner evaluation goes to the general evaluator, which needs no scratch.
Result<Value> CompiledExpression::evaluate(SlotSource& source) const {
  // scratch_, the memos and generation_ belong to the evaluation under way; a second one over them
  // would overwrite values the first still points to.
  if (running_) return runtime_.evaluator().evaluate(expression_, source.frame());
  // A plain `v.key` over a stored record, read where it lies.
  if (nodes_.front().op == Op::Property && nodes_[nodes_.front().left].op == Op::Variable) {
    const int base = runtime_.evaluator().depth();
    if (levels_clear(base + 1, base + nodes_[nodes_.front().left].depth + 1, stack_floor_)) {
      // An empty result only means that this row has a projected column or no stored record, so
      // the evaluation goes on in full. A missing property comes back as a null Value, which is an
      // answer.
      if (std::optional<Value> value = read_in_place(source)) return std::move(*value);
    }
  }
  Evaluation evaluation(*this, source);
  auto value = eval(0, evaluation);
  if (!value) return std::unexpected(std::move(value.error()));
  // Copied out, because the pointer may lead into scratch_, a memo, a constant or the row itself,
  // and the first two are overwritten by the next evaluation.
  return **value;
}

// For an expression that is just a variable, the record it is bound to, so the caller need not
// have a Value made. An entity of kind None says to evaluate instead.
StoredEntity CompiledExpression::root_record(SlotSource& source) const {
  const Node& root = nodes_.front();
  if (root.op != Op::Variable || !may_read_directly(root.depth)) return {};
  return source.stored(root.slot);
}

// Gives the entry behind a plain `v.key` without making a Value. False means that the caller must
// evaluate; true with `entry` empty means that the property is null.
bool CompiledExpression::root_entry(SlotSource& source,
                                    std::optional<StoredProperty>& entry) const {
  const Node& property = nodes_.front();
  if (property.op != Op::Property || nodes_[property.left].op != Op::Variable ||
      !may_read_directly(nodes_[property.left].depth)) {
    return false;
  }
  // A bound `v.key` column is the value to use, whatever the record holds.
  if (property.slot != kNone && source.value(property.slot) != nullptr) return false;
  PropertyEntries block = nullptr;
  if (!record_block(source, nodes_[property.left].slot, block)) return false;
  entry = entry_of(property, block);
  return true;
}

// Requires the root to be a property of a variable, with the levels down to that variable already
// checked, as evaluate() and evaluate_view() do. None means that it cannot be read here.
std::optional<Value> CompiledExpression::read_in_place(SlotSource& source) const {
  const Node& property = nodes_.front();
  if (property.slot != kNone && source.value(property.slot) != nullptr) return std::nullopt;
  PropertyEntries block = nullptr;
  if (!record_block(source, nodes_[property.left].slot, block)) return std::nullopt;
  const std::optional<StoredProperty> entry = entry_of(property, block);
  return entry ? entry_value(*entry) : Value();
}

// Texts go through shared_texts_, so that rows with equal texts can share one payload; the other
// kinds are made directly from the entry.
Value CompiledExpression::entry_value(const StoredProperty& entry) const {
  return entry.tag() == PropertyTag::Text ? shared_texts_.text(entry.text()) : entry.value();
}

// False when the source has no stored record in the slot, with `block` left as it was. True can
// still come with a null block, for a record the store has none for, and entry_of and
// property_entry both check for that.
bool CompiledExpression::record_block(SlotSource& source, std::uint32_t variable_slot,
                                      PropertyEntries& block) const {
  const StoredEntity stored = source.stored(variable_slot);
  if (stored.kind == StoredEntity::Kind::None) return false;
  // A record the store holds now was not deleted (deletion removes it at once), and an
  // absent one reads as null either way.
  const GraphStorage& storage = runtime_.storage();
  block = stored.kind == StoredEntity::Kind::Node ? storage.node_property_block(stored.id)
                                                  : storage.relationship_property_block(stored.id);
  return true;
}

std::optional<StoredProperty> CompiledExpression::entry_of(const Node& property,
                                                           PropertyEntries block) const {
  if (block == nullptr) return std::nullopt;
  // A key the store has never seen is on no record; one not found is looked for again, in
  // case a write has made it since.
  if (!property.key) property.key = runtime_.storage().find_property_key(*property.name);
  if (!property.key) return std::nullopt;
  return block->find(*property.key);
}

// The form of test_record for a row rather than a bare block: it checks the projected columns and
// the semi-joins' own names itself and finds the record through the source. None leaves the row to
// the full evaluation.
std::optional<bool> CompiledExpression::test_record_source(SlotSource& source) const {
  for (std::uint32_t column : record_columns_) {
    if (source.value(column) != nullptr) return std::nullopt;
  }
  PropertyEntries block = nullptr;
  if (!record_semi_joins_) {
    if (!record_block(source, record_variable_, block)) return std::nullopt;
    // Without semi-join leaves no step asks for the node's slot, so kNoSlot will do and a
    // relationship's record can be tested as well.
    return record_over(block, kNoSlot);
  }
  // A semi-join leaf reads the node's slot as well; a record that is no node leaves it to
  // the general evaluation.
  const StoredEntity stored = source.stored(record_variable_);
  if (stored.kind != StoredEntity::Kind::Node) return std::nullopt;
  const GraphStorage& storage = runtime_.storage();
  const Slot node = storage.slot_of_node(stored.id);
  if (node == kNoSlot) return std::nullopt;
  return record_over(storage.node_properties_at(node), node);
}

[[gnu::always_inline]] inline StoredProperty CompiledExpression::record_entry(
    const Node& node, const PropertyEntries& block) const {
  return property_entry(nodes_[node.stored_property], block);
}

[[gnu::always_inline]] inline StoredProperty CompiledExpression::property_entry(
    const Node& property, const PropertyEntries& block) const {
  // As entry_of, but an absent record, key or property comes back as an entry tagged Null, which
  // fits the plain tag and payload arrays of RecordReads. A stored test therefore has to treat a
  // Null entry as it treats a null pointer.
  if (!property.key) property.key = runtime_.storage().find_property_key(*property.name);
  if (block == nullptr || !property.key) return StoredProperty(PropertyTag::Null, nullptr);
  return block->find_or_null(*property.key);
}

// Tries the cheapest way first: the table of integer pieces, then the single leaf, then the whole
// tree. A stored value that is no Integer cannot use the pieces and goes on to one of the other
// two.
std::optional<bool> CompiledExpression::record_over(const PropertyEntries& block, Slot node) const {
  const Node& root = nodes_.front();
  StoredTruth truth = StoredTruth::Undecided;
  const StoredProperty* integer_entry = nullptr;
  StoredProperty entry(PropertyTag::Null, nullptr);
  if (record_pieces_) {
    entry = property_entry(nodes_[record_reads_.front()], block);
    if (is_integer_tag(entry.tag())) integer_entry = &entry;
  }
  if (integer_entry != nullptr) {
    truth = record_pieces_->truth(integer_entry->integer());
  } else if (root.stored_test != kNone) {  // one leaf, the common WHERE
    const StoredProperty entry = record_entry(root, block);
    truth = stored_tests_[root.stored_test].decide(&entry);
  } else {
    RecordReads reads;
    reads.node = node;
    truth = record_truth(0, block, reads);
  }
  // WHERE keeps a row only on True, so Null joins False here. Undecided must not: it becomes an
  // empty answer, which sends the row to the full evaluation.
  switch (truth) {
    case StoredTruth::True:
      return true;
    case StoredTruth::False:
    case StoredTruth::Null:
      return false;
    case StoredTruth::Undecided:
      break;
  }
  return std::nullopt;
}

// No leaf fails, so skipping the right operand where the left one decides changes nothing but
// the work; an undecided leaf leaves the whole test to the general path, which may fail there.
StoredTruth CompiledExpression::record_truth(std::uint32_t index, const PropertyEntries& block,
                                             RecordReads& reads) const {
  const Node& node = nodes_[index];
  if (node.stored_test != kNone) {
    // `n.age > 3 AND n.age < 9` finds its entry once: the first leaf sets the bit and stores tag
    // and payload, and the second one rebuilds the entry from them.
    const std::uint32_t bit = 1u << node.read;
    if ((reads.loaded & bit) == 0) {
      reads.loaded |= bit;
      const StoredProperty entry = record_entry(node, block);
      reads.tags[node.read] = entry.tag();
      reads.payloads[node.read] = entry.payload();
    }
    const StoredProperty entry(reads.tags[node.read], reads.payloads[node.read]);
    return stored_tests_[node.stored_test].decide(&entry);
  }
  if (node.op == Op::SemiJoin) {
    // Without a slot there are no lists to read, and saying False here would drop rows that may
    // match.
    if (reads.node == kNoSlot) return StoredTruth::Undecided;
    const std::optional<bool> holds =
        semi_joins_[node.semi_join].test.holds_at(runtime_.storage(), reads.node);
    if (!holds) return StoredTruth::Undecided;
    return *holds ? StoredTruth::True : StoredTruth::False;
  }
  const StoredTruth left = record_truth(node.left, block, reads);
  // Returned at once, even where the right operand alone would settle the connective: the general
  // evaluation reaches the left operand first and may fail on it.
  if (left == StoredTruth::Undecided) return left;
  if (node.op == Op::Unary) return truth_not(left);
  const auto op = static_cast<ast::BinaryOperator>(node.detail);
  if (op == ast::BinaryOperator::And && left == StoredTruth::False) return left;
  if (op == ast::BinaryOperator::Or && left == StoredTruth::True) return left;
  const StoredTruth right = record_truth(node.right, block, reads);
  if (right == StoredTruth::Undecided) return right;
  switch (op) {
    case ast::BinaryOperator::And:
      return truth_and(left, right);
    case ast::BinaryOperator::Or:
      return truth_or(left, right);
    default:
      return truth_xor(left, right);
  }
}

// Three ways in order of cost: the record where it lies, then truths without Values, then the
// value itself. Each leaves to the next what it cannot decide, and only True keeps a row.
Result<bool> CompiledExpression::test(SlotSource& source) const {
  if (running_) {
    auto value = runtime_.evaluator().evaluate(expression_, source.frame());
    if (!value) return std::unexpected(std::move(value.error()));
    return is_truthy(*value);
  }
  if (record_test_) {
    const int base = runtime_.evaluator().depth();
    if (levels_clear(base + 1, base + max_depth_ + 1, stack_floor_)) {
      if (std::optional<bool> holds = test_record_source(source)) return *holds;
    }
  }
  Evaluation evaluation(*this, source);
  if (nodes_.front().truth_valued) {
    auto truth_value = truth(0, evaluation);
    if (!truth_value) return std::unexpected(std::move(truth_value.error()));
    return *truth_value == StoredTruth::True;
  }
  auto value = eval(0, evaluation);
  if (!value) return std::unexpected(std::move(value.error()));
  if (const bool* flag = (*value)->as_boolean()) return *flag;
  return is_truthy(**value);
}

// The leaves an operator most often has, with the same depth check eval() makes first.
inline Result<const Value*> CompiledExpression::eval_operand(std::uint32_t index,
                                                             Evaluation& evaluation) const {
  // Constants and properties are answered here without going through eval()'s switch. The
  // property's value goes to the scratch of its own node, so the two operands of an operator never
  // overwrite each other.
  const Node& node = nodes_[index];
  if (node.op != Op::Constant && node.op != Op::Property) return eval(index, evaluation);
  if (too_deep_at(evaluation.base + node.depth + 1)) return std::unexpected(nested_too_deeply());
  if (node.op == Op::Constant) return node.constant;
  return eval_property(node, evaluation, scratch_[index]);
}

// Like evaluate() but without the final copy. The pointer may lead to `holder`, to this form's
// scratch or memos, to a constant or to the row's own value, so it must be used before the form is
// evaluated again, `holder` is reused or the row changes.
Result<const Value*> CompiledExpression::evaluate_view(SlotSource& source, Value& holder) const {
  if (running_) {
    auto value = runtime_.evaluator().evaluate(expression_, source.frame());
    if (!value) return std::unexpected(std::move(value.error()));
    holder = std::move(*value);
    return &holder;
  }
  // A plain `v.key` over a stored record, read where it lies, as evaluate() reads it.
  if (nodes_.front().op == Op::Property && nodes_[nodes_.front().left].op == Op::Variable) {
    const int base = runtime_.evaluator().depth();
    if (levels_clear(base + 1, base + 2, stack_floor_)) {
      if (std::optional<Value> value = read_in_place(source)) {
        holder = std::move(*value);
        return &holder;
      }
    }
  }
  // The Evaluation ends on return, but that only clears running_; scratch_ and the memos are
  // members, so the pointer returned outlives it.
  Evaluation evaluation(*this, source);
  return eval_operand(0, evaluation);
}

// The value of a decided truth.
static Value value_of(StoredTruth truth) {
  // Undecided would come out as false, so callers must rule it out first.
  return truth == StoredTruth::Null ? Value::null() : Value::boolean(truth == StoredTruth::True);
}

// The truth of a value that is a Boolean or null, as every comparison gives.
static StoredTruth truth_of(const Value& value) {
  // Any value that is not a Boolean becomes Null, which is right only for truth_valued nodes.
  if (const bool* flag = value.as_boolean()) return *flag ? StoredTruth::True : StoredTruth::False;
  return StoredTruth::Null;
}

// Evaluates a truth_valued node without making a Value for each connective. Leaves are tried on
// the stored entries first and go through eval() only when undecided, so errors arise just as they
// would there.
Result<StoredTruth> CompiledExpression::truth(std::uint32_t index, Evaluation& evaluation) const {
  const Node& node = nodes_[index];
  if (node.stored_property != kNone) {
    const StoredTruth decided = compare_in_place(node, evaluation);
    if (decided != StoredTruth::Undecided) return decided;
  }
  if (node.comparison && node.stored_property == kNone) {
    const StoredTruth decided = compare_entries_in_place(node, evaluation);
    if (decided != StoredTruth::Undecided) return decided;
  }
  // Of the truth-valued nodes, NOT, AND, OR and XOR combine truths; `=~` is a leaf.
  const bool connective = node.op == Op::Unary || (node.op == Op::Binary && !node.comparison &&
                                                   static_cast<ast::BinaryOperator>(node.detail) !=
                                                       ast::BinaryOperator::RegexMatch);
  if (!connective) {
    auto value = eval(index, evaluation);
    if (!value) return std::unexpected(std::move(value.error()));
    return truth_of(**value);
  }
  // The level check that eval() would make for this connective, skipped where the whole tree was
  // found to fit at the start.
  if (!evaluation.shallow && too_deep_at(evaluation.base + node.depth + 1)) {
    return std::unexpected(nested_too_deeply());
  }
  auto left = truth(node.left, evaluation);
  if (!left) return left;
  if (node.op == Op::Unary) return truth_not(*left);  // NOT
  const auto op = static_cast<ast::BinaryOperator>(node.detail);
  // Leaving here means that the right operand is never evaluated, so an error it would raise does
  // not appear. Null decides neither AND nor OR, so the right operand is still needed then.
  if (op == ast::BinaryOperator::And && *left == StoredTruth::False) return StoredTruth::False;
  if (op == ast::BinaryOperator::Or && *left == StoredTruth::True) return StoredTruth::True;
  auto right = truth(node.right, evaluation);
  if (!right) return right;
  switch (op) {
    case ast::BinaryOperator::And:
      return truth_and(*left, *right);
    case ast::BinaryOperator::Or:
      return truth_or(*left, *right);
    default:  // XOR
      return truth_xor(*left, *right);
  }
}

// False means that the entry cannot be read here and the operand must be evaluated. True with
// `entry` empty means null, for a missing property or record.
bool CompiledExpression::entry_in_place(const Node& property, int from_depth,
                                        Evaluation& evaluation,
                                        std::optional<StoredProperty>& entry) const {
  const Node& variable = nodes_[property.left];
  if (!evaluation.shallow) {
    // Reading in place skips the nodes between the test and the variable, but their levels still
    // count. For `size(n.name) > 3` at depth 0 the variable is at depth 3, so the levels base + 1
    // to base + 4 are checked. One too deep gives false, and the evaluation itself then reports
    // the error.
    for (int depth = from_depth; depth <= variable.depth; ++depth) {
      if (too_deep_at(evaluation.base + depth + 1)) return false;
    }
  }
  // This evaluation was handed its entries, so the row and the store are not asked at all. The
  // Null tag is turned into the empty form that the other branch gives.
  if (evaluation.entries != nullptr) {
    const StoredProperty given = given_entry(property, evaluation);
    if (given.tag() == PropertyTag::Null) {
      entry.reset();
    } else {
      entry = given;
    }
    return true;
  }
  SlotSource& source = evaluation.source;
  if (property.slot != kNone && source.value(property.slot) != nullptr) return false;
  // The last variable's block is kept, so `n.a > 1 AND n.b < 2` looks the record up once.
  // record_block writes the block only when it succeeds, so after a failure block and block_slot
  // still belong together.
  if (evaluation.block_slot != variable.slot) {
    if (!record_block(source, variable.slot, evaluation.block)) return false;
    evaluation.block_slot = variable.slot;
  }
  entry = entry_of(property, evaluation.block);
  return true;
}

StoredTruth CompiledExpression::compare_in_place(const Node& node, Evaluation& evaluation) const {
  // A constant list may sit deeper than the property it is tested against.
  const std::uint32_t constant = node.stored_operand == node.left ? node.right : node.left;
  if (constant != kNone && !evaluation.shallow &&
      too_deep_at(evaluation.base + nodes_[constant].depth + 1)) {
    return StoredTruth::Undecided;
  }
  std::optional<StoredProperty> entry;
  if (!entry_in_place(nodes_[node.stored_property], node.depth, evaluation, entry)) {
    return StoredTruth::Undecided;
  }
  return stored_tests_[node.stored_test].decide(entry ? &*entry : nullptr);
}

// For `a.x < b.y`, with both sides plain properties, compares the two stored entries directly. If
// either is missing or cannot be read the answer is Undecided, and the comparison is made on
// values.
StoredTruth CompiledExpression::compare_entries_in_place(const Node& node,
                                                         Evaluation& evaluation) const {
  const Node& left = nodes_[node.left];
  const Node& right = nodes_[node.right];
  if (left.op != Op::Property || right.op != Op::Property || nodes_[left.left].op != Op::Variable ||
      nodes_[right.left].op != Op::Variable) {
    return StoredTruth::Undecided;
  }
  // Each entry lies in its record's block, which stays where it is while the store does not
  // change: the second read may take the evaluation's block without losing the first.
  std::optional<StoredProperty> first;
  std::optional<StoredProperty> second;
  if (!entry_in_place(left, node.depth, evaluation, first) || !first ||
      !entry_in_place(right, node.depth, evaluation, second) || !second) {
    return StoredTruth::Undecided;
  }
  return compare_stored_entries(*node.comparison, *first, *second);
}

// The eval() side of compare_in_place: the decided truth is written to `scratch` as a Boolean or
// null. `scratch` is untouched when false is returned.
bool CompiledExpression::set_in_place(const Node& node, Evaluation& evaluation,
                                      Value& scratch) const {
  const StoredTruth decided = compare_in_place(node, evaluation);
  if (decided == StoredTruth::Undecided) return false;
  scratch = value_of(decided);
  return true;
}

// Claims the form's scratch and memos for one evaluation. Stepping generation_ makes each memo of
// the previous row stale without visiting it. `shallow` settles the depth question once, so that
// the levels need not be checked one by one.
CompiledExpression::Evaluation::Evaluation(const CompiledExpression& form, SlotSource& from)
    : compiled(form),
      source(from),
      base(form.runtime_.evaluator().depth()),
      shallow(levels_clear(base + 1, base + form.max_depth_ + 1, form.stack_floor_)) {
  compiled.running_ = true;
  ++compiled.generation_;
}

// Runs on error returns too; were running_ left set, each later evaluation would take the general
// path.
CompiledExpression::Evaluation::~Evaluation() { compiled.running_ = false; }

Result<const Value*> CompiledExpression::eval_general(const Node& node, Evaluation& evaluation,
                                                      Value& scratch) const {
  ExpressionEvaluator& evaluator = runtime_.evaluator();
  // The compiled nodes above this one never entered the evaluator, so it is told how many levels
  // they stand for: with base 2, a node at depth 3 and the evaluator still at 2, it goes 3 levels
  // lower before it starts.
  auto value = evaluator.evaluate_below(*node.general, evaluation.source.frame(),
                                        evaluation.base + node.depth - evaluator.depth());
  if (!value) return std::unexpected(std::move(value.error()));
  scratch = std::move(*value);
  return &scratch;
}

// Returns a pointer rather than a Value, so constants and row values are passed up without a copy.
// A computed value lives in the scratch of its own node and stays good until that node is
// evaluated again, which lets a parent hold its left operand while it evaluates the right.
Result<const Value*> CompiledExpression::eval(std::uint32_t index, Evaluation& evaluation) const {
  SlotSource& source = evaluation.source;
  const int base = evaluation.base;
  const Node& node = nodes_[index];
  Value& scratch = scratch_[index];
  // Ahead of the depth check because the general evaluator counts and guards these levels itself.
  if (node.op == Op::General) return eval_general(node, evaluation, scratch);
  // The evaluator enters one level per expression it evaluates, the root one below `base`.
  if (too_deep_at(base + node.depth + 1)) return std::unexpected(nested_too_deeply());
  switch (node.op) {
    case Op::Constant:
      return node.constant;
    case Op::Parameter:
      return std::unexpected(unbound_parameter(*node.name));
    case Op::Variable:
      if (const Value* value = source.value(node.slot)) return value;
      return std::unexpected(unbound_variable(*node.name));
    case Op::Property:
      return eval_property(node, evaluation, scratch);
    case Op::Binary: {
      if (node.stored_property != kNone && set_in_place(node, evaluation, scratch)) {
        return &scratch;
      }
      if (node.comparison && node.stored_property == kNone) {
        if (const StoredTruth decided = compare_entries_in_place(node, evaluation);
            decided != StoredTruth::Undecided) {
          scratch = value_of(decided);
          return &scratch;
        }
      }
      const auto op = static_cast<ast::BinaryOperator>(node.detail);
      auto left = eval_operand(node.left, evaluation);
      if (!left) return left;
      // Asked before the right operand is touched, so `false AND x` neither evaluates x nor raises
      // its error.
      if (op == ast::BinaryOperator::And) {
        if (std::optional<Value> decided = and_decided_by_left(**left)) {
          scratch = std::move(*decided);
          return &scratch;
        }
      } else if (op == ast::BinaryOperator::Or) {
        if (std::optional<Value> decided = or_decided_by_left(**left)) {
          scratch = std::move(*decided);
          return &scratch;
        }
      }
      auto right = eval_operand(node.right, evaluation);
      if (!right) return right;
      // Tried first since it writes straight to `scratch`. Anything other than two Integers under
      // an arithmetic operator falls to the general operators below, which also give the errors.
      if (!node.comparison && integer_arithmetic(op, **left, **right, scratch)) return &scratch;
      auto value = node.comparison ? evaluate_comparison(*node.comparison, **left, **right)
                                   : apply_binary_operator(op, **left, **right,
                                                           runtime_.evaluator().regex_cache());
      if (!value) return std::unexpected(std::move(value.error()));
      scratch = std::move(*value);
      return &scratch;
    }
    case Op::Unary: {
      auto operand = eval(node.left, evaluation);
      if (!operand) return operand;
      auto value = apply_unary_operator(static_cast<ast::UnaryOperator>(node.detail), **operand);
      if (!value) return std::unexpected(std::move(value.error()));
      scratch = std::move(*value);
      return &scratch;
    }
    case Op::NullTest: {
      if (node.stored_property != kNone && set_in_place(node, evaluation, scratch)) {
        return &scratch;
      }
      // A variable bound to a stored record is not null: its value need not be made.
      if (const Node& operand = nodes_[node.left];
          operand.op == Op::Variable && !too_deep_at(base + operand.depth + 1) &&
          source.stored(operand.slot).kind != StoredEntity::Kind::None) {
        scratch = Value::boolean(node.detail == 0);
        return &scratch;
      }
      auto operand = eval(node.left, evaluation);
      if (!operand) return operand;
      scratch = evaluate_null_predicate(**operand, node.detail != 0);
      return &scratch;
    }
    case Op::In:
    case Op::StringTest: {
      if (node.stored_property != kNone && set_in_place(node, evaluation, scratch)) {
        return &scratch;
      }
      auto left = eval(node.left, evaluation);
      if (!left) return left;
      auto right = eval(node.right, evaluation);
      if (!right) return right;
      if (node.op == Op::StringTest) {
        scratch =
            apply_string_operator(static_cast<ast::StringOperator>(node.detail), **left, **right);
        return &scratch;
      }
      // The set built from a constant list is asked before the list is walked. It may answer
      // Undecided, and evaluate_in then compares item by item.
      if (node.membership != nullptr) {
        if (const StoredTruth found = node.membership->find(**left);
            found != StoredTruth::Undecided) {
          scratch = value_of(found);
          return &scratch;
        }
      }
      auto value = evaluate_in(**left, **right);
      if (!value) return std::unexpected(std::move(value.error()));
      scratch = std::move(*value);
      return &scratch;
    }
    case Op::SemiJoin: {
      if (const std::optional<bool> holds = semi_join_holds(node, source)) {
        scratch = Value::boolean(*holds);
        return &scratch;
      }
      return eval_general(node, evaluation, scratch);
    }
    case Op::HopCount: {
      if (const std::optional<std::int64_t> count = hop_count(node, source)) {
        scratch = Value::integer(*count);
        return &scratch;
      }
      return eval_general(node, evaluation, scratch);
    }
    case Op::Call:
      return eval_call(node, evaluation, scratch);
    case Op::Case:
      return eval_case(node, evaluation, scratch);
    case Op::General:
      break;
  }
  // Op::General was handled at the top, so this answers only for an op that no case knows.
  return std::unexpected(QueryError::internal("unknown compiled expression"));
}

// Evaluates each argument, null ones included, and leaves it to the function what null means.
Result<const Value*> CompiledExpression::eval_call(const Node& node, Evaluation& evaluation,
                                                   Value& scratch) const {
  const Compound& compound = compounds_[node.compound];
  const ArgumentBuffer buffer(compound.parts.size());
  const std::span<Value> arguments = buffer.values();
  // Left to right: the first argument's error wins.
  for (std::size_t i = 0; i < compound.parts.size(); ++i) {
    auto value = eval(compound.parts[i], evaluation);
    if (!value) return value;
    // The function takes its arguments as one contiguous span, so each is copied out of wherever
    // its node keeps it.
    arguments[i] = **value;
  }
  auto value = compound.function(arguments);
  if (!value) return std::unexpected(std::move(value.error()));
  scratch = std::move(*value);
  return &scratch;
}

// The operand is evaluated once and held by pointer while the WHENs run, which works because each
// node writes only to its own scratch. Without an operand each WHEN is a condition that must be
// truthy.
Result<const Value*> CompiledExpression::eval_case(const Node& node, Evaluation& evaluation,
                                                   Value& scratch) const {
  const Compound& compound = compounds_[node.compound];
  std::size_t next = 0;
  const Value* operand = nullptr;
  if (compound.operand) {
    auto value = eval(compound.parts[next++], evaluation);
    if (!value) return value;
    operand = *value;
  }
  // Leaves the ELSE out of the walk in pairs: with the parts x, 1, 'a', 'b' the end is 3, so the
  // loop takes the pair at 1 and 2 and stops.
  const std::size_t alternatives_end = compound.parts.size() - (compound.otherwise ? 1 : 0);
  for (; next < alternatives_end; next += 2) {
    auto when = eval(compound.parts[next], evaluation);
    if (!when) return when;
    const bool taken = operand != nullptr ? value_equals(*operand, **when) : is_truthy(**when);
    // Only the branch taken is evaluated, so an error in another THEN or in a later WHEN does not
    // appear.
    if (taken) return eval(compound.parts[next + 1], evaluation);
  }
  if (compound.otherwise) return eval(compound.parts.back(), evaluation);
  scratch = Value::null();
  return &scratch;
}

namespace {

// The id of the node a slot binds: the stored record, else a node value; none for anything
// else (null, another kind, nothing bound).
std::optional<NodeId> bound_node(SlotSource& source, std::uint32_t slot) {
  const StoredEntity stored = source.stored(slot);
  if (stored.kind == StoredEntity::Kind::Node) return stored.id;
  // A stored relationship is no node, so its slot is not searched for a value either.
  if (stored.kind != StoredEntity::Kind::None) return std::nullopt;
  const Value* value = source.value(slot);
  const NodeValue* node = value != nullptr ? value->as_node() : nullptr;
  if (node == nullptr) return std::nullopt;
  return node->id;
}

}  // namespace

// None when the row binds one of the names the pattern introduces itself: the pattern would then
// mean that bound thing, and the semi-join takes the name for a free one.
std::optional<NodeId> CompiledExpression::semi_join_start(const SemiJoinLeaf& leaf,
                                                          SlotSource& source) const {
  for (std::uint32_t own : leaf.own_slots) {
    if (source.value(own) != nullptr) return std::nullopt;
  }
  if (!leaf.test.reads_start()) return bound_node(source, leaf.start_slot);
  // The condition reads the start's properties from the store: a node value (of a deleted
  // node, say) reads otherwise.
  const StoredEntity stored = source.stored(leaf.start_slot);
  if (stored.kind != StoredEntity::Kind::Node) return std::nullopt;
  return stored.id;
}

// None, for an unusable start or end or an undecided walk, makes eval() run the predicate's
// general expression. An end that is bound in the row must be a node, whereas an unnamed end or
// one of the pattern's own is left for the semi-join to match.
std::optional<bool> CompiledExpression::semi_join_holds(const Node& node,
                                                        SlotSource& source) const {
  const SemiJoinLeaf& leaf = semi_joins_[node.semi_join];
  const std::optional<NodeId> start = semi_join_start(leaf, source);
  if (!start) return std::nullopt;
  std::optional<NodeId> end;
  if (leaf.end_slot != kNone && !leaf.test.end_is_own()) {
    end = bound_node(source, leaf.end_slot);
    if (!end) return std::nullopt;
  }
  return leaf.test.holds(runtime_.storage(), *start, end);
}

// No end is looked up here, since the count is taken over the hops from the start alone; an
// unusable start gives none, and eval() then sizes the list in the general way.
std::optional<std::int64_t> CompiledExpression::hop_count(const Node& node,
                                                          SlotSource& source) const {
  const SemiJoinLeaf& leaf = semi_joins_[node.semi_join];
  const std::optional<NodeId> start = semi_join_start(leaf, source);
  if (!start) return std::nullopt;
  return leaf.test.count(runtime_.storage(), *start);
}

// As the general evaluator reads `object.key`: the projected `v.key` column first, then the
// object, a deleted node or relationship failing, then the property.
Result<const Value*> CompiledExpression::eval_property(const Node& node, Evaluation& evaluation,
                                                       Value& scratch) const {
  SlotSource& source = evaluation.source;
  const int base = evaluation.base;
  const Node& object_node = nodes_[node.left];
  // Entries handed to the evaluation take the place of both the projected column and the record,
  // so they are read before either.
  if (evaluation.entries != nullptr && object_node.op == Op::Variable) {
    if (too_deep_at(base + object_node.depth + 1)) return std::unexpected(nested_too_deeply());
    const StoredProperty entry = given_entry(node, evaluation);
    scratch = entry.tag() == PropertyTag::Null ? Value() : entry_value(entry);
    return &scratch;
  }
  if (node.slot != kNone) {
    if (const Value* column = source.value(node.slot)) return column;
  }
  if (object_node.op == Op::Variable) {
    if (too_deep_at(base + object_node.depth + 1)) return std::unexpected(nested_too_deeply());
    // A record the store holds now was not deleted (deletion removes it at once), and an
    // absent one reads as null either way.
    Memo* memo = node.memo != kNone ? &memos_[node.memo] : nullptr;
    // Looked at only after the column and the depth check, so a memo cannot hide a column's value
    // or an error of depth. A memo from an earlier row carries an older generation and is not
    // used.
    if (memo != nullptr && memo->generation == generation_) return &memo->value;
    PropertyEntries block = nullptr;
    if (record_block(source, object_node.slot, block)) {
      // A text shares the payload of an equal one read before, so no block is made per row.
      const std::optional<StoredProperty> entry = entry_of(node, block);
      // Without a memo the node's scratch holds the value. The generation is stamped only once the
      // value is in place.
      Value& kept = memo != nullptr ? memo->value : scratch;
      kept = entry ? entry_value(*entry) : Value();
      if (memo != nullptr) memo->generation = generation_;
      return &kept;
    }
  }
  // Reached when the slot holds no stored record: the variable is bound to a plain value, such as
  // a map or a node value, or is not bound. Its level was checked above, so it is read here
  // directly; another kind of object is evaluated.
  auto object = object_node.op == Op::Variable ? [&]() -> Result<const Value*> {
    if (const Value* value = source.value(object_node.slot)) return value;
    return std::unexpected(unbound_variable(*object_node.name));
  }()
      : eval(node.left, evaluation);
  if (!object) return object;
  const Value& value = **object;
  // A node value can outlive its node within a statement, and reading a property of a deleted one
  // has to fail rather than give the old value. Relationships are checked the same way below.
  if (const NodeValue* entity = value.as_node();
      entity != nullptr && runtime_.is_node_deleted(entity->id)) {
    return std::unexpected(QueryError::node_not_found(entity->id));
  }
  if (const RelationshipValue* entity = value.as_relationship();
      entity != nullptr && runtime_.is_relationship_deleted(entity->id)) {
    return std::unexpected(QueryError::relationship_not_found(entity->id));
  }
  auto property = property_value(value, *node.name);
  if (!property) return std::unexpected(std::move(property.error()));
  scratch = std::move(*property);
  return &scratch;
}

}  // namespace tarn
