// Atoms: literals, parameters, CASE, count(*), comprehensions, quantifiers, reduce, pattern
// predicates, function calls, EXISTS subqueries, parenthesised expressions and variables.
#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// Tree levels between an EXISTS expression and the expressions of its query's clauses.
constexpr int kSubqueryLevels = 4;
// Tree levels between a pattern predicate or comprehension and its pattern's expressions.
constexpr int kPatternLevels = 2;

// What a filter_expression yields before its user decides which parts are required. A list
// comprehension accepts a missing predicate, a quantifier does not, so each part is optional here
// and the callers check before they dereference.
struct Filter {
  std::optional<std::string> variable;
  std::optional<Expression> list;
  std::optional<Expression> predicate;
};

// filter_expression <- symbol IN expression (WHERE expression)?
Built<Filter> read_filter(BuildContext& context, NodeView node) {
  Filter filter;
  // List and predicate are both plain expression children, told apart only by text order: the
  // first fills list, a later one predicate. In x IN xs WHERE x > 1, xs is built first and x > 1
  // second.
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) {
      filter.variable = symbol_text(child.text());
    } else if (child.rule() == Rule::expression) {
      Built<Expression> built = build_expression(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      (filter.list ? filter.predicate : filter.list) = std::move(*built);
    }
  }
  return filter;
}

// case_expression   <- CASE (expression case_alternatives+ else_clause? END
//                          | case_alternatives+ else_clause? END)
// case_alternatives <- WHEN expression THEN expression
// else_clause       <- ELSE expression
Built<Expression> build_case(BuildContext& context, NodeView node) {
  CaseExpression result;
  // An expression that is a direct child is the operand only before the first alternative. CASE x
  // WHEN 1 THEN 2 END sets it from x, while CASE WHEN a THEN b END leaves it empty, because a and
  // b sit inside case_alternatives.
  bool operand_allowed = true;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::expression) {
      if (!operand_allowed) continue;
      Built<Expression> operand = build_expression(context, child);
      if (!operand) return operand;
      result.operand = Box<Expression>(std::move(*operand));
      operand_allowed = false;
    } else if (child.rule() == Rule::case_alternatives) {
      operand_allowed = false;
      // Only expressions are collected, so other children cannot shift the indexes: parts[0] is
      // the WHEN side and parts[1] the THEN side.
      std::vector<NodeView> parts;
      for (NodeView part : child.children()) {
        if (part.rule() == Rule::expression) parts.push_back(part);
      }
      if (parts.size() < 2) continue;
      Built<Expression> when = build_expression(context, parts[0]);
      if (!when) return when;
      Built<Expression> then = build_expression(context, parts[1]);
      if (!then) return then;
      result.alternatives.push_back(CaseAlternative{std::move(*when), std::move(*then)});
    } else if (child.rule() == Rule::else_clause) {
      std::optional<NodeView> value = find_child_node(child, Rule::expression);
      if (!value) continue;
      Built<Expression> built = build_expression(context, *value);
      if (!built) return built;
      result.default_value = Box<Expression>(std::move(*built));
    }
  }
  return Expression(std::move(result));
}

// list_comprehension <- "[" filter_expression ("|" expression)? "]"
Built<Expression> build_list_comprehension(BuildContext& context, NodeView node) {
  Filter filter;
  std::optional<Expression> projection;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::filter_expression) {
      Built<Filter> read = read_filter(context, child);
      if (!read) return std::unexpected(std::move(read.error()));
      filter = std::move(*read);
    } else if (child.rule() == Rule::expression) {
      // The list and the predicate lie inside filter_expression, so an expression found at this
      // level can only be the projection after the bar.
      Built<Expression> built = build_expression(context, child);
      if (!built) return built;
      projection = std::move(*built);
    }
  }
  // Both checks must come before the moves below, which dereference the optionals. Predicate and
  // projection may stay empty: [x IN xs] is a complete comprehension.
  if (!filter.variable) return std::unexpected(missing_element("variable"));
  if (!filter.list) return std::unexpected(missing_element("list"));
  ListComprehension result{std::move(*filter.variable), std::move(*filter.list), std::nullopt,
                           std::nullopt};
  if (filter.predicate) result.filter = Box<Expression>(std::move(*filter.predicate));
  if (projection) result.projection = Box<Expression>(std::move(*projection));
  return Expression(std::move(result));
}

// quantifier <- (ALL | ANY_KW | NONE | SINGLE) "(" filter_expression ")"
// all_expression <- ^"all" "(" filter_expression ")", and likewise any, none, single
Built<Expression> build_quantifier(BuildContext& context, NodeView node) {
  // The kind comes from one of two places. A node such as any_expression names it by its own rule;
  // a quantifier node names it by a keyword child, read in the loop below. All is the starting
  // value and also serves all_expression, which falls to the default case.
  QuantifierKind kind = QuantifierKind::All;
  switch (node.rule()) {
    case Rule::any_expression:
      kind = QuantifierKind::Any;
      break;
    case Rule::none_expression:
      kind = QuantifierKind::None;
      break;
    case Rule::single_expression:
      kind = QuantifierKind::Single;
      break;
    default:
      break;
  }
  Filter filter;
  for (NodeView child : node.children()) {
    if (node.rule() == Rule::quantifier) {
      if (child.rule() == Rule::ALL) kind = QuantifierKind::All;
      if (child.rule() == Rule::ANY_KW) kind = QuantifierKind::Any;
      if (child.rule() == Rule::NONE) kind = QuantifierKind::None;
      if (child.rule() == Rule::SINGLE) kind = QuantifierKind::Single;
    }
    if (child.rule() == Rule::filter_expression) {
      Built<Filter> read = read_filter(context, child);
      if (!read) return std::unexpected(std::move(read.error()));
      filter = std::move(*read);
    }
  }
  if (!filter.variable) return std::unexpected(missing_element("variable"));
  if (!filter.list) return std::unexpected(missing_element("list"));
  // The grammar makes WHERE optional in a filter, but a quantifier needs a condition to test, so
  // all(x IN xs) parses and is then turned down here.
  if (!filter.predicate) return std::unexpected(missing_element("condition"));
  return Expression(QuantifierExpression{kind, std::move(*filter.variable), std::move(*filter.list),
                                         std::move(*filter.predicate)});
}

// pattern_comprehension <- "[" (symbol "=")? relationships_pattern where_clause? "|" expression "]"
Built<Expression> build_pattern_comprehension(BuildContext& context, NodeView node) {
  std::optional<std::string> variable;
  std::optional<Pattern> pattern;
  std::optional<Expression> filter;
  std::optional<Expression> projection;
  for (NodeView child : node.children()) {
    switch (child.rule()) {
      case Rule::relationships_pattern: {
        // The extra levels cover the pattern alone: the scope ends with this case's braces, before
        // the WHERE clause and the projection are built. With the level build_atom adds around the
        // whole comprehension, the pattern is charged 1 + 2 = 3 levels.
        DepthScope scope(context, kPatternLevels);
        if (scope.too_deep()) return std::unexpected(too_deep(context, child));
        Built<Pattern> built = build_relationships_pattern(context, child);
        if (!built) return std::unexpected(std::move(built.error()));
        pattern = std::move(*built);
        break;
      }
      case Rule::symbol:
        variable = symbol_text(child.text());
        break;
      case Rule::where_clause: {
        Built<std::optional<Expression>> built = build_where(context, child);
        if (!built) return std::unexpected(std::move(built.error()));
        filter = std::move(*built);
        break;
      }
      case Rule::expression: {
        Built<Expression> built = build_expression(context, child);
        if (!built) return built;
        projection = std::move(*built);
        break;
      }
      default:
        break;
    }
  }
  // The name and the WHERE clause are optional in the grammar, so only the pattern and the
  // projection are demanded before they are dereferenced.
  if (!pattern) return std::unexpected(missing_element("pattern"));
  if (!projection) return std::unexpected(missing_element("projection"));
  PatternComprehension result{std::move(variable), std::move(*pattern), std::nullopt,
                              std::move(*projection)};
  if (filter) result.filter = Box<Expression>(std::move(*filter));
  return Expression(std::move(result));
}

// reduce_expression <- ^"reduce" "(" symbol "=" expression "," symbol IN expression "|" expression
// ")"
Built<Expression> build_reduce(BuildContext& context, NodeView node) {
  // Names and expressions are gathered separately, each in text order, and their positions carry
  // the meaning. reduce(s = 0, x IN xs | s + x) gives the names s, x and the expressions 0, xs, s
  // + x.
  std::vector<std::string> names;
  std::vector<Expression> expressions;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) names.push_back(symbol_text(child.text()));
    if (child.rule() != Rule::expression) continue;
    Built<Expression> built = build_expression(context, child);
    if (!built) return built;
    expressions.push_back(std::move(*built));
  }
  // Guards the fixed indexes used below: two names and three expressions.
  if (names.size() < 2 || expressions.size() < 3) {
    return std::unexpected(missing_element("reduce parts"));
  }
  return Expression(ReduceExpression{std::move(names[0]), std::move(expressions[0]),
                                     std::move(names[1]), std::move(expressions[1]),
                                     std::move(expressions[2])});
}

// existential_subquery <- EXISTS "{" (regular_query | pattern where_clause?) "}"
Built<Expression> build_exists(BuildContext& context, NodeView node) {
  // Charges the subquery's levels itself, which is why build_atom calls it without its nested
  // helper. The scope lasts until the function returns, so it covers the full query form as well
  // as the pattern form.
  DepthScope scope(context, kSubqueryLevels);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  std::optional<Pattern> pattern;
  std::optional<Expression> condition;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::regular_query) {
      Built<Query> query = build_regular_query(context, child);
      if (!query) return std::unexpected(std::move(query.error()));
      // A full query is the entire content of the braces, so it returns at once; the code after
      // the loop serves the pattern form only.
      return Expression(ExistsSubquery(std::move(*query)));
    }
    if (child.rule() == Rule::pattern) {
      Built<Pattern> built = build_pattern(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      pattern = std::move(*built);
    } else if (child.rule() == Rule::where_clause) {
      Built<std::optional<Expression>> built = build_where(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      condition = std::move(*built);
    }
  }
  if (!pattern) return std::unexpected(missing_element("exists subquery content"));
  // The pattern form is the query MATCH pattern WHERE condition RETURN *.
  SingleQuery single;
  // Without a WHERE clause the condition is still an empty optional and passes into the clause as
  // such.
  single.clauses.push_back(
      Clause::make<ClauseKind::Match>(MatchClause{std::move(*pattern), std::move(condition), {}}));
  single.clauses.push_back(Clause::make<ClauseKind::Return>(
      ReturnClause{Projection{false, ProjectionItems{ProjectionItems::All{}}, false, std::nullopt,
                              std::nullopt, std::nullopt}}));
  // Wrapping the single query in a Query gives both forms of EXISTS the same shape, so a reader of
  // the tree handles one case.
  return Expression(ExistsSubquery(query_of_single(std::move(single))));
}

}  // namespace

// variable <- symbol
Built<Expression> build_variable(NodeView node) {
  // The name is taken from the symbol child, not from the variable node itself. No context is
  // needed, as a variable holds no further expressions and adds no depth.
  std::optional<NodeView> symbol = first_child(node);
  if (!symbol) return std::unexpected(missing_element("variable"));
  return Expression(Variable{symbol_text(symbol->text())});
}

// function_invocation <- function_name "(" DISTINCT? (expression ("," expression)*)? ")"
// function_name       <- namespace symbol
Built<Expression> build_function_invocation(BuildContext& context, NodeView node) {
  // The call counts its own level, so it is charged whichever function builds it. Wrapping it in
  // build_atom's nested helper too would charge it twice.
  DepthScope scope(context, 1);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  FunctionCall call;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::DISTINCT) {
      call.distinct = true;
    } else if (child.rule() == Rule::function_name) {
      // The last symbol stands directly under function_name and the earlier ones under namespace_.
      // For a.b.f(1) the parts are a and b, in order, and the name is f.
      for (NodeView part : child.children()) {
        if (part.rule() == Rule::symbol) call.name = symbol_text(part.text());
        if (part.rule() != Rule::namespace_) continue;
        for (NodeView prefix : part.children()) {
          if (prefix.rule() == Rule::symbol)
            call.namespace_parts.push_back(symbol_text(prefix.text()));
        }
      }
    } else if (child.rule() == Rule::expression) {
      Built<Expression> argument = build_expression(context, child);
      if (!argument) return argument;
      // Arguments keep their text order. A call without any, such as f(), leaves the vector empty
      // and is not an error.
      call.arguments.push_back(std::move(*argument));
    }
  }
  return Expression(std::move(call));
}

// atom <- literal | parameter | case_expression | count_all | list_comprehension
//       | pattern_comprehension | quantifier | reduce_expression | extract_expression
//       | all_expression | any_expression | none_expression | single_expression
//       | relationships_pattern | function_invocation | existential_subquery
//       | parenthesized_expression | variable
Built<Expression> build_atom(BuildContext& context, NodeView node) {
  // An atom is a choice of one alternative, so its first child decides which builder runs.
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("atom"));
  // Every compound atom is one tree level above what it holds.
  auto nested = [&](auto build) -> Built<Expression> {
    // The scope has to be a local here: it stays alive while build() runs and so counts for
    // everything built inside. The check comes before the descent, so an expression nested too
    // deep ends in an error instead of further recursion.
    DepthScope scope(context, 1);
    if (scope.too_deep()) return std::unexpected(too_deep(context, *child));
    return build();
  };
  switch (child->rule()) {
    // Literals, parameters, count(*) and variables are built without a level of their own at this
    // point.
    case Rule::literal:
      return build_literal(context, *child);
    case Rule::parameter:
      return Expression(Parameter{parameter_name(*child)});
    case Rule::case_expression:
      return nested([&] { return build_case(context, *child); });
    case Rule::count_all:
      return Expression(CountAll{});
    case Rule::list_comprehension:
      return nested([&] { return build_list_comprehension(context, *child); });
    case Rule::pattern_comprehension:
      return nested([&] { return build_pattern_comprehension(context, *child); });
    case Rule::quantifier:
    case Rule::all_expression:
    case Rule::any_expression:
    case Rule::none_expression:
    case Rule::single_expression:
      return nested([&] { return build_quantifier(context, *child); });
    case Rule::reduce_expression:
      return nested([&] { return build_reduce(context, *child); });
    case Rule::relationships_pattern:
      return nested([&]() -> Built<Expression> {
        // Adds the pattern's levels to the one nested already holds, 1 + 2 = 3 in all, the same
        // charge as for the pattern of a comprehension.
        DepthScope scope(context, kPatternLevels);
        if (scope.too_deep()) return std::unexpected(too_deep(context, *child));
        Built<Pattern> pattern = build_relationships_pattern(context, *child);
        if (!pattern) return std::unexpected(std::move(pattern.error()));
        return Expression(PatternPredicate{std::move(*pattern)});
      });
    case Rule::function_invocation:
      return build_function_invocation(context, *child);
    case Rule::existential_subquery:
      return build_exists(context, *child);
    case Rule::parenthesized_expression:
      return nested([&]() -> Built<Expression> {
        std::optional<NodeView> inner = first_child(*child);
        if (!inner) return std::unexpected(missing_element("expression"));
        Built<Expression> built = build_expression(context, *inner);
        if (!built) return built;
        // The parentheses stay in the tree as a node of their own, so (a) and a give different
        // trees, and each pair of parentheses uses up one level of depth.
        return Expression(Parenthesized{std::move(*built)});
      });
    case Rule::variable:
      return build_variable(*child);
    default:
      // extract(...) among them: the grammar reads it, the tree has no form for it.
      return std::unexpected(unexpected_rule("atom", child->rule()));
  }
}

}  // namespace tarn::ast::detail
