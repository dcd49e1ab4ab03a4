// The postfix level: property lookups, index and slice accesses and label checks after an
// atom, and the small arithmetic sub-grammar inside square brackets.
#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// One access read from the query but not yet applied to its base. Property uses key alone, Index
// keeps its expression in first, and Slice uses first and second as lower and upper bound, either
// of which may be empty.
struct PendingAccess {
  enum class Kind { Property, Index, Slice } kind;
  std::string key;
  std::optional<Expression> first;
  std::optional<Expression> second;
};

// bracket_atom <- literal | parameter | function_invocation | parenthesized_expression | variable
Built<Expression> build_bracket_atom(BuildContext& context, NodeView node) {
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("bracket_atom"));
  switch (child->rule()) {
    case Rule::literal:
      return build_literal(context, *child);
    case Rule::parameter:
      return Expression(Parameter{parameter_name(*child)});
    case Rule::function_invocation:
      return build_function_invocation(context, *child);
    case Rule::parenthesized_expression: {
      std::optional<NodeView> inner = find_child_node(*child, Rule::expression);
      if (!inner) return std::unexpected(missing_element("expression"));
      // The parentheses are kept as a Parenthesized node of their own, so they cost one level. The
      // scope covers the build of the inner expression, which limits how far nested parentheses
      // can recurse.
      DepthScope scope(context, 1);
      if (scope.too_deep()) return std::unexpected(too_deep(context, *child));
      Built<Expression> built = build_expression(context, *inner);
      if (!built) return built;
      return Expression(Parenthesized{std::move(*built)});
    }
    case Rule::variable:
      return build_variable(*child);
    default:
      return std::unexpected(unexpected_rule("bracket_atom", child->rule()));
  }
}

// bracket_unary <- (PLUS | MINUS)? bracket_atom
Built<Expression> build_bracket_unary(BuildContext& context, NodeView node) {
  bool negate = false;
  for (NodeView child : node.children()) {
    // A plus sign leaves no trace in the tree: "+x" builds the same expression as "x".
    if (child.rule() == Rule::PLUS) continue;
    if (child.rule() == Rule::MINUS) {
      negate = true;
      continue;
    }
    // The first child that isn't a sign is the operand, and the function returns from inside the
    // loop once it is reached. Without a minus no node is added, so no depth is charged.
    if (!negate) return build_bracket_atom(context, child);
    DepthScope scope(context, 1);
    if (scope.too_deep()) return std::unexpected(too_deep(context, node));
    Built<Expression> operand = build_bracket_atom(context, child);
    if (!operand) return operand;
    return Expression(UnaryOp{UnaryOperator::Negate, std::move(*operand)});
  }
  return std::unexpected(missing_element("bracket_atom"));
}

// Decides which operators bind to the running term in build_bracket_expression. An operator left
// out here is folded as an additive one.
bool is_multiplicative(Rule rule) {
  return rule == Rule::MULT || rule == Rule::DIV || rule == Rule::MOD;
}

// Rule::MOD has no case of its own and is covered by the default, as is every rule not listed. A
// new operator therefore needs a case here, or it would turn into Modulo.
BinaryOperator bracket_operator(Rule rule) {
  switch (rule) {
    case Rule::PLUS:
      return BinaryOperator::Add;
    case Rule::MINUS:
      return BinaryOperator::Subtract;
    case Rule::MULT:
      return BinaryOperator::Multiply;
    case Rule::DIV:
      return BinaryOperator::Divide;
    default:
      return BinaryOperator::Modulo;
  }
}

// slice_expression <- bracket_expression? ".." bracket_expression?
Built<PendingAccess> build_slice(BuildContext& context, NodeView node) {
  // Bounds are collected in order without their side, because a single bound looks the same in
  // "[1..]" and "[..1]". The leading dots settle that case below, and with no bounds, as in
  // "[..]", both ends stay empty.
  std::vector<Expression> bounds;
  for (NodeView child : node.children()) {
    if (child.rule() != Rule::bracket_expression) continue;
    Built<Expression> bound = build_bracket_expression(context, child);
    if (!bound) return std::unexpected(std::move(bound.error()));
    bounds.push_back(std::move(*bound));
  }
  PendingAccess slice{PendingAccess::Kind::Slice, {}, std::nullopt, std::nullopt};
  // The text begins with ".." exactly when the lower bound is absent.
  bool lower_absent = node.text().starts_with("..");
  if (bounds.size() >= 2) {
    slice.first = std::move(bounds[0]);
    slice.second = std::move(bounds[1]);
  } else if (bounds.size() == 1) {
    (lower_absent ? slice.second : slice.first) = std::move(bounds[0]);
  }
  return slice;
}

}  // namespace

// bracket_expression <- bracket_unary ((PLUS | MINUS | MULT | DIV | MOD) bracket_unary)*
// Folds with the usual precedence: "*", "/" and "%" before "+" and "-", each left to right.
Built<Expression> build_bracket_expression(BuildContext& context, NodeView node) {
  std::vector<NodeView> children = child_list(node);
  if (children.empty()) return std::unexpected(missing_element("bracket_atom"));
  // Operands and operators alternate, so half the child count, rounded down, is the number of
  // operators: "1 + 2 + 3" has five children and gives 2. A left-leaning tree can be that deep,
  // and the first operand sits at its bottom.
  DepthScope scope(context, static_cast<int>(children.size() / 2));
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  // sum holds the finished additive part, pending_additive the operator waiting to join it to the
  // running term, and term the product still being read. The two optionals are set together, so
  // pending_additive has a value whenever sum does.
  std::optional<Expression> sum;
  std::optional<BinaryOperator> pending_additive;
  Built<Expression> term = build_bracket_unary(context, children[0]);
  if (!term) return term;
  // Each round takes the operator at an odd index and the operand after it. For "1 + 2 * 3 - 4",
  // "+" moves 1 to sum, "*" makes the term 2 * 3, and "-" makes the sum 1 + (2 * 3). The last line
  // of the function then subtracts 4.
  for (std::size_t i = 1; i < children.size(); i += 2) {
    if (i + 1 >= children.size()) return std::unexpected(missing_element("bracket_atom"));
    Built<Expression> operand = build_bracket_unary(context, children[i + 1]);
    if (!operand) return operand;
    Rule op = children[i].rule();
    if (is_multiplicative(op)) {
      term = Expression(BinaryOp{std::move(*term), bracket_operator(op), std::move(*operand)});
      continue;
    }
    // An additive operator closes the running term.
    sum = sum ? Expression(BinaryOp{std::move(*sum), *pending_additive, std::move(*term)})
              : std::move(*term);
    pending_additive = bracket_operator(op);
    term = std::move(*operand);
  }
  // With no additive operator the term is the whole result, as for "2 * 3" or a lone operand.
  if (!sum) return term;
  return Expression(BinaryOp{std::move(*sum), *pending_additive, std::move(*term)});
}

// property_or_labels_expression <- atom (property_lookup | bracket_access | node_labels)*
// bracket_access   <- "[" bracket_contents "]"
// bracket_contents <- slice_expression | bracket_expression
Built<Expression> build_postfix_expression(BuildContext& context, NodeView node) {
  // Counted before anything is built, so the atom and the indexes are built at the depth they
  // will end up at.
  int levels = 0;
  bool has_labels = false;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::property_lookup || child.rule() == Rule::bracket_access) ++levels;
    if (child.rule() == Rule::node_labels) has_labels = true;
  }
  // Each access wraps the base in one more node, and a label check adds one however many groups
  // there are: "a.b[0]:L" charges three levels.
  DepthScope scope(context, levels + (has_labels ? 1 : 0));
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  std::optional<Expression> base;
  // Accesses are gathered first and applied after the loop, when the base is known to exist. Their
  // order is the order of application.
  std::vector<PendingAccess> accesses;
  accesses.reserve(static_cast<std::size_t>(levels));
  std::vector<std::string> labels;
  for (NodeView child : node.children()) {
    switch (child.rule()) {
      case Rule::atom: {
        Built<Expression> built = build_atom(context, child);
        if (!built) return built;
        base = std::move(*built);
        break;
      }
      case Rule::property_lookup: {
        std::optional<NodeView> key = first_child(child);
        if (!key) return std::unexpected(missing_element("property key"));
        accesses.push_back({PendingAccess::Kind::Property,
                            symbol_text(trim_white_space(key->text())), std::nullopt,
                            std::nullopt});
        break;
      }
      case Rule::bracket_access: {
        std::optional<NodeView> contents = first_child(child);
        // bracket_contents is only a wrapper, so the form that was written, slice or index, is its
        // first child.
        std::optional<NodeView> inner = contents ? first_child(*contents) : std::nullopt;
        if (!inner) return std::unexpected(missing_element("bracket_expression"));
        if (inner->rule() == Rule::slice_expression) {
          Built<PendingAccess> slice = build_slice(context, *inner);
          if (!slice) return std::unexpected(std::move(slice.error()));
          accesses.push_back(std::move(*slice));
        } else {
          Built<Expression> index = build_bracket_expression(context, *inner);
          if (!index) return index;
          accesses.push_back({PendingAccess::Kind::Index, {}, std::move(*index), std::nullopt});
        }
        break;
      }
      case Rule::node_labels:
        // A later label group replaces an earlier one.
        labels = build_node_labels(child);
        break;
      default:
        break;
    }
  }
  if (!base) return std::unexpected(missing_element("atom"));
  Expression result = std::move(*base);
  // Each round moves the result so far into a new node that becomes the result, so the first
  // access ends up innermost: "a.b[0]" becomes an IndexAccess over a PropertyAccess over a.
  for (PendingAccess& access : accesses) {
    switch (access.kind) {
      case PendingAccess::Kind::Property:
        result = PropertyAccess{std::move(result), std::move(access.key)};
        break;
      case PendingAccess::Kind::Index:
        result = IndexAccess{std::move(result), std::move(*access.first)};
        break;
      case PendingAccess::Kind::Slice: {
        ListSlice slice{std::move(result), std::nullopt, std::nullopt};
        // A bound is boxed only if it was written, so an open end stays empty in the ListSlice and
        // isn't replaced by a default value.
        if (access.first) slice.start = Box<Expression>(std::move(*access.first));
        if (access.second) slice.end = Box<Expression>(std::move(*access.second));
        result = std::move(slice);
        break;
      }
    }
  }
  // The label check applies last, to everything before it, wherever the group stood.
  if (!labels.empty()) result = LabelCheck{std::move(result), std::move(labels)};
  return result;
}

}  // namespace tarn::ast::detail
