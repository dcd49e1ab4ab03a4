// The operator ladder: OR, XOR, AND, NOT, comparison chains, IN, arithmetic, power, signs and
// the string, regular-expression and null predicates; also the property targets of SET/REMOVE.
// Every binary level folds to the left; each NOT and each sign gives one node.
#include <array>
#include <limits>

#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// Levels that, holding a single operand, are that operand: skipped in a loop rather than by
// recursion, so a bare name costs one call however many levels stand above it.
bool is_ladder_rule(Rule rule) {
  // property_or_labels_expression is listed although it is not skipped for every single child;
  // transparent_operand narrows that case to a lone atom.
  switch (rule) {
    case Rule::expression:
    case Rule::or_expression:
    case Rule::xor_expression:
    case Rule::and_expression:
    case Rule::not_expression:
    case Rule::comparison_expression:
    case Rule::in_expression:
    case Rule::add_subtract_expression:
    case Rule::multiply_divide_expression:
    case Rule::power_expression:
    case Rule::unary_expression:
    case Rule::string_list_null_predicate_expression:
    case Rule::property_or_labels_expression:
      return true;
    default:
      return false;
  }
}

// True for any rule but these keywords. Signs are not listed and so count as operands here;
// transparent_operand tests them itself, while build_arithmetic and build_sign_run sort their
// children without this function.
bool is_operand_node(Rule rule) {
  switch (rule) {
    case Rule::OR:
    case Rule::XOR:
    case Rule::AND:
    case Rule::NOT:
    case Rule::STARTS:
    case Rule::ENDS:
    case Rule::CONTAINS:
    case Rule::IN:
    case Rule::IS:
      return false;
    default:
      return true;
  }
}

// The one operand of a ladder level that holds nothing else. A lone keyword or sign is no
// operand: such a level is left to its builder, which reports what is missing.
std::optional<NodeView> transparent_operand(NodeView node) {
  if (!is_ladder_rule(node.rule())) return std::nullopt;
  std::optional<NodeView> only = single_child(node);
  if (!only) return std::nullopt;
  // A lone child other than an atom must not be skipped here, so that the level still reaches
  // build_postfix_expression.
  if (node.rule() == Rule::property_or_labels_expression) {
    return only->rule() == Rule::atom ? only : std::nullopt;
  }
  Rule rule = only->rule();
  // If a level holding only NOT or a minus were skipped, build_expression would report the keyword
  // as an unexpected rule instead of saying that an expression is missing.
  if (!is_operand_node(rule) || rule == Rule::PLUS || rule == Rule::MINUS) return std::nullopt;
  return only;
}

// Operands arrive by value and are moved on, so a fold that moves its partial result in does not
// copy the tree at every step.
Expression binary(Expression left, BinaryOperator op, Expression right) {
  return BinaryOp{std::move(left), op, std::move(right)};
}

// or_expression  <- xor_expression (OR xor_expression)*
// xor_expression <- and_expression (XOR and_expression)*
// and_expression <- not_expression (AND not_expression)*
// power_expression <- unary_expression ("^" unary_expression)*
Built<Expression> build_binary_chain(BuildContext& context, NodeView node, BinaryOperator op) {
  // The keywords between operands are dropped: one chain has one operator, which the caller has
  // already chosen from the rule.
  std::vector<NodeView> operands;
  operands.reserve(node.child_count());
  for (NodeView child : node.children()) {
    if (is_operand_node(child.rule())) operands.push_back(child);
  }
  if (operands.empty()) return std::unexpected(missing_element("expression"));
  // A left fold of n operands nests n - 1 nodes: a OR b OR c is (a OR b) OR c, two levels for
  // three operands. The check comes before any operand is built, so an overlong chain costs no
  // work.
  DepthScope scope(context, static_cast<int>(operands.size()) - 1);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  // A failure here skips the loop and is returned at the end; a failure in a later operand returns
  // at once.
  Built<Expression> result = build_expression(context, operands[0]);
  for (std::size_t i = 1; result && i < operands.size(); ++i) {
    Built<Expression> right = build_expression(context, operands[i]);
    if (!right) return right;
    // The result so far becomes the left operand of the new node. This holds for power as well: 2
    // ^ 3 ^ 2 is built as (2 ^ 3) ^ 2.
    result = binary(std::move(*result), op, std::move(*right));
  }
  return result;
}

// not_expression <- NOT* comparison_expression
Built<Expression> build_not_run(BuildContext& context, NodeView node) {
  int count = 0;
  std::optional<NodeView> operand;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::NOT) {
      ++count;
    } else {
      operand = child;
    }
  }
  if (!operand) return std::unexpected(missing_element("expression"));
  // The run is wrapped by a loop, not by recursion, but its nodes still nest, so each NOT counts
  // as one level.
  DepthScope scope(context, count);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> result = build_expression(context, *operand);
  if (!result) return result;
  // Kept, never cancelled: NOT NOT x is two nodes.
  for (int i = 0; i < count; ++i)
    result = Expression(UnaryOp{UnaryOperator::Not, std::move(*result)});
  return result;
}

// unary_expression <- (PLUS | MINUS)* string_list_null_predicate_expression
Built<Expression> build_sign_run(BuildContext& context, NodeView node) {
  // Signs are kept in text order; the wrapping loop below depends on that.
  std::vector<UnaryOperator> signs;
  std::optional<NodeView> operand;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::PLUS) {
      signs.push_back(UnaryOperator::Positive);
    } else if (child.rule() == Rule::MINUS) {
      signs.push_back(UnaryOperator::Negate);
    } else {
      operand = child;
    }
  }
  if (!operand) return std::unexpected(missing_element("expression"));
  // -9223372036854775808 is the one integer whose magnitude alone does not fit.
  if (signs.size() == 1 && signs[0] == UnaryOperator::Negate) {
    // This must come before the operand is built, since the number would then be parsed without
    // its minus and refused as too large. The result is a single literal with no Negate node.
    // Other numbers take the general path, so -5 is Negate over 5.
    std::optional<std::string_view> text = find_integer_literal_text(*operand);
    if (text && (*text == "9223372036854775808" || *text == "0x8000000000000000" ||
                 *text == "0o1000000000000000000000")) {
      return Expression(Literal::integer(std::numeric_limits<std::int64_t>::min()));
    }
  }
  DepthScope scope(context, static_cast<int>(signs.size()));
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> result = build_expression(context, *operand);
  if (!result) return result;
  // The sign nearest the operand is innermost.
  for (auto it = signs.rbegin(); it != signs.rend(); ++it) {
    // For - + x the list is Negate, Positive. Walking it backwards wraps x in Positive first and
    // gives Negate(Positive(x)).
    result = Expression(UnaryOp{*it, std::move(*result)});
  }
  return result;
}

// in_expression <- add_subtract_expression (IN add_subtract_expression)?
Built<Expression> build_in_test(BuildContext& context, NodeView node) {
  std::vector<NodeView> operands;
  for (NodeView child : node.children()) {
    if (child.rule() != Rule::IN) operands.push_back(child);
  }
  if (operands.empty()) return std::unexpected(missing_element("expression"));
  // Without an IN the level stands for its operand alone and adds no depth.
  if (operands.size() == 1) return build_expression(context, operands[0]);
  DepthScope scope(context, 1);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> element = build_expression(context, operands[0]);
  if (!element) return element;
  Built<Expression> list = build_expression(context, operands[1]);
  if (!list) return list;
  // The order of the operands carries meaning: the left one is the element looked for, the right
  // one the list.
  return Expression(InPredicate{std::move(*element), std::move(*list)});
}

// The texts are compared whole, so "<" cannot match "<=" and the order of the tests does not
// matter. Text not named here gives Equal, which is how "=" gets its result.
BinaryOperator comparison_operator(std::string_view text) {
  if (text == "<>") return BinaryOperator::NotEqual;
  if (text == "<=") return BinaryOperator::LessThanOrEqual;
  if (text == ">=") return BinaryOperator::GreaterThanOrEqual;
  if (text == "<") return BinaryOperator::LessThan;
  if (text == ">") return BinaryOperator::GreaterThan;
  return BinaryOperator::Equal;
}

// comparison_expression         <- in_expression partial_comparison_expression*
// partial_comparison_expression <- comparison_operator in_expression
Built<Expression> build_comparison(BuildContext& context, NodeView node) {
  // The first child is the leftmost operand, and each later one is a link holding an operator and
  // its right operand.
  std::vector<NodeView> children = child_list(node);
  if (children.empty()) return std::unexpected(missing_element("expression"));
  if (children.size() == 1) return build_expression(context, children[0]);
  // Links join from the left with And: a < b < c is (a < b) AND (b < c).
  DepthScope scope(context, static_cast<int>(children.size()) - 1);
  // The tree is as deep as the chain has links: one comparison at the bottom and an And for each
  // further link. For a < b < c, three children give two levels.
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> left = build_expression(context, children[0]);
  if (!left) return left;
  // Empty until the first link is built, so a lone comparison is returned bare, without an And
  // around it.
  std::optional<Expression> result;
  for (std::size_t i = 1; i < children.size(); ++i) {
    std::vector<NodeView> parts = child_list(children[i]);
    // The operator is the first part and the operand the second, and both must exist before they
    // are indexed.
    if (parts.size() < 2) return std::unexpected(missing_element("expression"));
    Built<Expression> right = build_expression(context, parts[1]);
    if (!right) return right;
    // The middle operand stands in two links, as two independent copies; every other operand
    // moves into its one link (a copy walks the whole operand, as deep as it nests).
    const bool last = i + 1 == children.size();
    Expression link = binary(std::move(*left), comparison_operator(parts[0].text()),
                             last ? std::move(*right) : Expression(*right));
    result =
        result ? binary(std::move(*result), BinaryOperator::And, std::move(link)) : std::move(link);
    // The right operand becomes the left one of the next link. After the last link it has already
    // been moved from, but the loop ends before it is read again.
    left = std::move(right);
  }
  // The result has a value here: with at least two children the loop has run at least once.
  return std::move(*result);
}

// add_subtract_expression    <- multiply_divide_expression ((PLUS | MINUS)
// multiply_divide_expression)* multiply_divide_expression <- power_expression ((MULT | DIV | MOD)
// power_expression)*
Built<Expression> build_arithmetic(BuildContext& context, NodeView node) {
  std::vector<NodeView> children = child_list(node);
  if (children.empty()) return std::unexpected(missing_element("expression"));
  if (children.size() == 1) return build_expression(context, children[0]);
  // Operands and operators alternate, so 2k + 1 children hold k operators: a - b + c has five
  // children, and 5 / 2 gives its two levels.
  DepthScope scope(context, static_cast<int>(children.size() / 2));
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> result = build_expression(context, children[0]);
  // Operators stand at odd positions with their right operand next to them; the bound on i + 1
  // keeps that read inside the list.
  for (std::size_t i = 1; result && i + 1 < children.size(); i += 2) {
    BinaryOperator op;
    // The operator is looked up at each step because one level mixes operators of equal rank: a -
    // b + c becomes (a - b) + c.
    switch (children[i].rule()) {
      case Rule::PLUS:
        op = BinaryOperator::Add;
        break;
      case Rule::MINUS:
        op = BinaryOperator::Subtract;
        break;
      case Rule::MULT:
        op = BinaryOperator::Multiply;
        break;
      case Rule::DIV:
        op = BinaryOperator::Divide;
        break;
      case Rule::MOD:
        op = BinaryOperator::Modulo;
        break;
      default:
        return std::unexpected(unexpected_rule("expression", children[i].rule()));
    }
    Built<Expression> right = build_expression(context, children[i + 1]);
    if (!right) return right;
    result = binary(std::move(*result), op, std::move(*right));
  }
  return result;
}

// string_list_null_predicate_expression <- property_or_labels_expression predicate_expression?
// predicate_expression <- string_predicate | null_predicate
// string_predicate <- (STARTS WITH_KW | ENDS WITH_KW | CONTAINS | REGEX_MATCH)
// property_or_labels_expression null_predicate   <- IS NOT? NULL
Built<Expression> build_predicate_expression(BuildContext& context, NodeView node) {
  std::vector<NodeView> children = child_list(node);
  if (children.empty()) return std::unexpected(missing_element("expression"));
  if (children.size() == 1) return build_expression(context, children[0]);
  DepthScope scope(context, 1);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<Expression> base = build_expression(context, children[0]);
  if (!base) return base;
  // The second child is only a wrapper; the string or null predicate is the first node inside it.
  std::optional<NodeView> predicate = first_child(children[1]);
  if (!predicate) return std::unexpected(missing_element("predicate"));
  if (predicate->rule() == Rule::null_predicate) {
    // The two null tests differ only in the NOT child: x IS NOT NULL gives false here, x IS NULL
    // gives true.
    bool is_null = !find_child_node(*predicate, Rule::NOT).has_value();
    return Expression(NullPredicate{std::move(*base), is_null});
  }
  if (predicate->rule() != Rule::string_predicate) {
    return std::unexpected(unexpected_rule("predicate", predicate->rule()));
  }
  // The operator and its operand are separate children, so both are gathered before a node is
  // built. This value is ignored when the regex flag is set.
  StringOperator op = StringOperator::Contains;
  bool regex = false;
  std::optional<Expression> operand;
  for (NodeView child : predicate->children()) {
    switch (child.rule()) {
      case Rule::STARTS:
        op = StringOperator::StartsWith;
        break;
      case Rule::ENDS:
        op = StringOperator::EndsWith;
        break;
      case Rule::CONTAINS:
        op = StringOperator::Contains;
        break;
      case Rule::REGEX_MATCH:
        regex = true;
        break;
      case Rule::property_or_labels_expression: {
        Built<Expression> built = build_expression(context, child);
        if (!built) return built;
        operand = std::move(*built);
        break;
      }
      default:
        break;
    }
  }
  if (!operand) return std::unexpected(missing_element("predicate expression"));
  // A regular-expression match becomes a BinaryOp, unlike the other three operators, which share
  // StringPredicate.
  if (regex) return binary(std::move(*base), BinaryOperator::RegexMatch, std::move(*operand));
  return Expression(StringPredicate{std::move(*base), op, std::move(*operand)});
}

// property_expr <- atom property_lookup+
Built<Expression> build_property_target(BuildContext& context, NodeView node) {
  // Lookups are counted in a pass of their own so that the depth is checked before the atom is
  // built. Each of them becomes one nested node.
  int lookups = 0;
  for (NodeView child : node.children()) lookups += child.rule() == Rule::property_lookup ? 1 : 0;
  DepthScope scope(context, lookups);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  std::optional<Expression> base;
  std::vector<std::string> keys;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::atom) {
      Built<Expression> built = build_atom(context, child);
      if (!built) return built;
      base = std::move(*built);
    } else if (child.rule() == Rule::property_lookup) {
      std::optional<NodeView> key = first_child(child);
      if (!key) return std::unexpected(missing_element("property key"));
      // Trimmed first, so that white space around the key in the node's text does not become part
      // of the property name.
      keys.push_back(symbol_text(trim_white_space(key->text())));
    }
  }
  if (!base) return std::unexpected(missing_element("atom"));
  Expression result = std::move(*base);
  // Each key wraps what has been built so far: for a.b.c, first a with b, then that with c. The
  // outermost node therefore holds the last key, the property the target names.
  for (std::string& key : keys) result = PropertyAccess{std::move(result), std::move(key)};
  return result;
}

}  // namespace

// Follows levels with a single child down to a number and returns its text unparsed. The text may
// also be that of a float, so callers must compare it themselves. A level with a second child,
// such as a property lookup, gives nullopt, because a sign in front then applies to the larger
// expression and not to the number.
std::optional<std::string_view> find_integer_literal_text(NodeView node) {
  while (true) {
    switch (node.rule()) {
      case Rule::number_literal:
        return node.text();
      case Rule::string_list_null_predicate_expression:
      case Rule::property_or_labels_expression:
      case Rule::atom:
      case Rule::literal: {
        std::optional<NodeView> only = single_child(node);
        if (!only) return std::nullopt;
        node = *only;
        break;
      }
      default:
        return std::nullopt;
    }
  }
}

// expression <- or_expression
Built<Expression> build_expression(BuildContext& context, NodeView node) {
  while (std::optional<NodeView> only = transparent_operand(node)) node = *only;
  // The levels above a lone operand are gone by now, so a ladder rule that arrives here has
  // something to build or lacks an operand. The builders call back into this function for their
  // operands, which makes it the centre of the recursion.
  switch (node.rule()) {
    case Rule::expression: {
      // Reached only when the node was not skipped above; its first child is built, and an empty
      // node is an error.
      std::optional<NodeView> child = first_child(node);
      if (!child) return std::unexpected(missing_element("expression"));
      return build_expression(context, *child);
    }
    case Rule::or_expression:
      return build_binary_chain(context, node, BinaryOperator::Or);
    case Rule::xor_expression:
      return build_binary_chain(context, node, BinaryOperator::Xor);
    case Rule::and_expression:
      return build_binary_chain(context, node, BinaryOperator::And);
    case Rule::not_expression:
      return build_not_run(context, node);
    case Rule::comparison_expression:
      return build_comparison(context, node);
    case Rule::in_expression:
      return build_in_test(context, node);
    case Rule::add_subtract_expression:
    case Rule::multiply_divide_expression:
      return build_arithmetic(context, node);
    case Rule::power_expression:
      return build_binary_chain(context, node, BinaryOperator::Power);
    case Rule::unary_expression:
      return build_sign_run(context, node);
    case Rule::string_list_null_predicate_expression:
      return build_predicate_expression(context, node);
    case Rule::property_or_labels_expression:
      return build_postfix_expression(context, node);
    case Rule::atom:
      return build_atom(context, node);
    // Not a ladder level: the target of SET or REMOVE, an atom with its lookups, comes in through
    // this case.
    case Rule::property_expr:
      return build_property_target(context, node);
    default:
      return std::unexpected(unexpected_rule("expression", node.rule()));
  }
}

}  // namespace tarn::ast::detail
