// Clause builders: MATCH with its hints, UNWIND, CREATE, MERGE, DELETE, WITH, RETURN and CALL.
#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// hint       <- USING (index_hint | scan_hint | join_hint)
// index_hint <- INDEX symbol ":" symbol "(" property_key_name ")"
// scan_hint  <- SCAN symbol ":" symbol
// join_hint  <- JOIN ON symbol ("," symbol)*
Built<Hint> build_hint(NodeView node) {
  // The first child that is not the USING keyword decides which kind of hint this is, so the loop
  // stops there.
  std::optional<NodeView> kind;
  for (NodeView child : node.children()) {
    if (child.rule() != Rule::USING) {
      kind = child;
      break;
    }
  }
  // A node that holds only the keyword, or nothing, is an error rather than a hint with empty
  // fields.
  if (!kind) return std::unexpected(missing_element("hint"));
  // Symbols are told apart by position alone, so their text order must be kept: INDEX
  // n:Person(age) gives the list n, Person and the property age.
  std::vector<std::string> symbols;
  std::string property;
  for (NodeView child : kind->children()) {
    if (child.rule() == Rule::symbol) symbols.emplace_back(child.text());
    if (child.rule() == Rule::property_key_name) property = std::string(child.text());
  }
  // A position past the end gives an empty string instead of an out-of-bounds read.
  auto symbol_at = [&symbols](std::size_t i) { return i < symbols.size() ? symbols[i] : ""; };
  switch (kind->rule()) {
    case Rule::index_hint:
      return Hint{Hint::UseIndex{symbol_at(0), symbol_at(1), std::move(property)}};
    case Rule::scan_hint:
      return Hint{Hint::UseScan{symbol_at(0), symbol_at(1)}};
    // A join takes the whole list however long it is, so JOIN ON a, b, c hands over three names.
    case Rule::join_hint:
      return Hint{Hint::UseJoin{std::move(symbols)}};
    default:
      return std::unexpected(unexpected_rule("hint", kind->rule()));
  }
}

// yield_clause <- YIELD yield_items where_clause?
// yield_items  <- "*" | yield_item ("," yield_item)*
// yield_item   <- symbol (AS symbol)?
Built<YieldClause> build_yield_clause(BuildContext& context, NodeView node) {
  // All is the starting value, so a clause node without yield_items reads the same as YIELD *.
  YieldClause yield{YieldItems{YieldItems::All{}}, std::nullopt};
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::yield_items) {
      // The star is recognised by the node's text, not by a child rule. The text is trimmed first
      // because white space around the star would make the comparison fail.
      if (trim_white_space(child.text()) == "*") {
        yield.items = YieldItems{YieldItems::All{}};
        continue;
      }
      YieldItems::Explicit items;
      for (NodeView item_node : child.children()) {
        if (item_node.rule() != Rule::yield_item) continue;
        YieldItem item;
        bool has_name = false;
        for (NodeView symbol : item_node.children()) {
          if (symbol.rule() != Rule::symbol) continue;
          // Position decides the role: in "score AS s" the first symbol is the name and the second
          // the alias. With a single symbol the alias is not assigned.
          if (!has_name) {
            item.name = std::string(symbol.text());
            has_name = true;
          } else {
            item.alias = std::string(symbol.text());
          }
        }
        items.items.push_back(std::move(item));
      }
      yield.items = YieldItems{std::move(items)};
    } else if (child.rule() == Rule::where_clause) {
      // A failure inside the condition ends the whole clause, and the items read so far are
      // discarded with it.
      Built<std::optional<Expression>> where = build_where(context, child);
      if (!where) return std::unexpected(std::move(where.error()));
      yield.where_clause = std::move(*where);
    }
  }
  return yield;
}

}  // namespace

// where_clause <- WHERE expression
Built<std::optional<Expression>> build_where(BuildContext& context, NodeView node) {
  std::optional<NodeView> expression = find_child_node(node, Rule::expression);
  // A missing expression is a success with an empty optional, so the caller ends up in the same
  // state as with no WHERE at all. The two layers of the result differ: the outer one carries
  // failure, the inner one absence.
  if (!expression) return std::optional<Expression>();
  Built<Expression> built = build_expression(context, *expression);
  if (!built) return std::unexpected(std::move(built.error()));
  return std::optional<Expression>(std::move(*built));
}

// match_clause <- OPTIONAL? MATCH pattern hint* where_clause?
Built<Clause> build_match_clause(BuildContext& context, NodeView node) {
  bool optional = false;
  // Stays empty until a pattern child has been built, which lets the check after the loop tell a
  // missing pattern from a built one.
  std::optional<Pattern> pattern;
  std::optional<Expression> where;
  std::vector<Hint> hints;
  for (NodeView child : node.children()) {
    switch (child.rule()) {
      case Rule::OPTIONAL:
        // Only noted here. The payload is the same for both forms, so the flag matters once, when
        // the clause kind is chosen at the end.
        optional = true;
        break;
      case Rule::pattern: {
        Built<Pattern> built = build_pattern(context, child);
        if (!built) return std::unexpected(std::move(built.error()));
        pattern = std::move(*built);
        break;
      }
      case Rule::hint: {
        Built<Hint> hint = build_hint(child);
        if (!hint) return std::unexpected(std::move(hint.error()));
        // Hints add up in text order, while the pattern and the condition each have a single slot.
        hints.push_back(std::move(*hint));
        break;
      }
      case Rule::where_clause: {
        Built<std::optional<Expression>> built = build_where(context, child);
        if (!built) return std::unexpected(std::move(built.error()));
        where = std::move(*built);
        break;
      }
      // Nodes such as the MATCH keyword carry nothing that has to be stored.
      default:
        break;
    }
  }
  if (!pattern) return std::unexpected(missing_element("pattern"));
  MatchClause match{std::move(*pattern), std::move(where), std::move(hints)};
  if (optional) return Clause::make<ClauseKind::OptionalMatch>(std::move(match));
  return Clause::make<ClauseKind::Match>(std::move(match));
}

// unwind_clause <- UNWIND expression AS symbol
Built<Clause> build_unwind_clause(BuildContext& context, NodeView node) {
  std::optional<Expression> expression;
  std::optional<std::string> variable;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::expression) {
      Built<Expression> built = build_expression(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      expression = std::move(*built);
    } else if (child.rule() == Rule::symbol) {
      variable = symbol_text(child.text());
    }
  }
  // Both parts are checked before either is dereferenced; when both are missing, the expression is
  // the one reported.
  if (!expression) return std::unexpected(missing_element("expression"));
  if (!variable) return std::unexpected(missing_element("variable"));
  return Clause::make<ClauseKind::Unwind>(
      UnwindClause{std::move(*expression), std::move(*variable)});
}

// create_clause <- CREATE pattern
Built<CreateClause> build_create_clause(BuildContext& context, NodeView node) {
  // This builder, like those for MERGE and DELETE, returns its own struct rather than a Clause, so
  // turning it into a Clause is left to the caller.
  std::optional<NodeView> pattern_node = find_child_node(node, Rule::pattern);
  if (!pattern_node) return std::unexpected(missing_element("pattern"));
  Built<Pattern> pattern = build_pattern(context, *pattern_node);
  if (!pattern) return std::unexpected(std::move(pattern.error()));
  return CreateClause{std::move(*pattern)};
}

// merge_clause <- MERGE pattern_part merge_action*
// merge_action <- ON (MATCH | CREATE) set_clause
Built<MergeClause> build_merge_clause(BuildContext& context, NodeView node) {
  std::optional<PatternPart> pattern;
  std::optional<SetClause> on_create;
  std::optional<SetClause> on_match;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::pattern_part) {
      Built<PatternPart> part = build_pattern_part(context, child);
      if (!part) return std::unexpected(std::move(part.error()));
      pattern = std::move(*part);
    } else if (child.rule() == Rule::merge_action) {
      // An action counts as ON MATCH until a CREATE keyword is seen among its children. The target
      // is therefore chosen only after all of them have been read.
      bool is_create = false;
      std::vector<SetItem> items;
      for (NodeView action_child : child.children()) {
        if (action_child.rule() == Rule::CREATE) is_create = true;
        if (action_child.rule() == Rule::MATCH) is_create = false;
        if (action_child.rule() == Rule::set_clause) {
          Built<std::vector<SetItem>> built = build_set_items(context, action_child);
          if (!built) return std::unexpected(std::move(built.error()));
          items = std::move(*built);
        }
      }
      // Two actions of one kind both apply, in text order: the later one's items follow.
      std::optional<SetClause>& target = is_create ? on_create : on_match;
      // Created on first use, so a MERGE without ON CREATE leaves on_create empty instead of
      // holding an empty list. ON CREATE SET a.x = 1 ON CREATE SET a.y = 2 gives one clause with
      // two items, x before y.
      if (!target) target = SetClause{};
      for (SetItem& item : items) target->items.push_back(std::move(item));
    }
  }
  if (!pattern) return std::unexpected(missing_element("pattern"));
  return MergeClause{std::move(*pattern), std::move(on_create), std::move(on_match)};
}

// delete_clause <- DETACH? DELETE expression_list
Built<DeleteClause> build_delete_clause(BuildContext& context, NodeView node) {
  DeleteClause del;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::DETACH) del.detach = true;
    // Everything but the list stops here, DETACH included, whose flag has been set by then.
    if (child.rule() != Rule::expression_list) continue;
    // Children of the list go to build_expression unfiltered, so the list must hold expression
    // nodes only; a rule that function does not handle ends the clause with an error.
    for (NodeView element : child.children()) {
      Built<Expression> built = build_expression(context, element);
      if (!built) return std::unexpected(std::move(built.error()));
      del.expressions.push_back(std::move(*built));
    }
  }
  return del;
}

// with_clause <- WITH projection_body where_clause?
Built<Clause> build_with_clause(BuildContext& context, NodeView node) {
  std::optional<Projection> projection;
  // The condition is kept beside the projection, not inside it, and stays empty when there is no
  // WHERE.
  std::optional<Expression> where;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::projection_body) {
      Built<Projection> built = build_projection_body(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      projection = std::move(*built);
    } else if (child.rule() == Rule::where_clause) {
      Built<std::optional<Expression>> built = build_where(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      where = std::move(*built);
    }
  }
  // The condition may be absent but the projection may not, and it is dereferenced just below.
  if (!projection) return std::unexpected(missing_element("projection"));
  return Clause::make<ClauseKind::With>(WithClause{std::move(*projection), std::move(where)});
}

// return_clause <- RETURN projection_body
Built<Clause> build_return_clause(BuildContext& context, NodeView node) {
  std::optional<NodeView> body = find_child_node(node, Rule::projection_body);
  if (!body) return std::unexpected(missing_element("projection_body"));
  Built<Projection> projection = build_projection_body(context, *body);
  if (!projection) return std::unexpected(std::move(projection.error()));
  return Clause::make<ClauseKind::Return>(ReturnClause{std::move(*projection)});
}

// call_clause <- CALL procedure_call yield_clause?
Built<Clause> build_call_clause(BuildContext& context, NodeView node) {
  std::optional<ProcedureCall> procedure;
  // Left empty when there is no YIELD. That differs from YIELD *, which stores a clause whose
  // items are All.
  std::optional<YieldClause> yield;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::procedure_call) {
      Built<ProcedureCall> built = build_procedure_call(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      procedure = std::move(*built);
    } else if (child.rule() == Rule::yield_clause) {
      Built<YieldClause> built = build_yield_clause(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      yield = std::move(*built);
    }
  }
  if (!procedure) return std::unexpected(missing_element("procedure"));
  return Clause::make<ClauseKind::Call>(CallClause{std::move(*procedure), std::move(yield)});
}

// procedure_call <- procedure_name ("(" (expression ("," expression)*)? ")")?
// procedure_name <- namespace symbol
Built<ProcedureCall> build_procedure_call(BuildContext& context, NodeView node) {
  ProcedureCall call;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::procedure_name) {
      // For a call to a.b.c the namespace node gives the parts a and b, in order, and the symbol
      // beside it gives the name c. The prefix symbols sit one level deeper, so they are not
      // mistaken for the name.
      for (NodeView part : child.children()) {
        if (part.rule() == Rule::symbol) call.name = symbol_text(part.text());
        if (part.rule() != Rule::namespace_) continue;
        for (NodeView prefix : part.children()) {
          if (prefix.rule() == Rule::symbol)
            call.namespace_parts.push_back(symbol_text(prefix.text()));
        }
      }
    } else if (child.rule() == Rule::expression) {
      // Arguments are direct children, taken in call order. Empty parentheses and no parentheses
      // both leave the list empty, so the two spellings give the same node.
      Built<Expression> argument = build_expression(context, child);
      if (!argument) return std::unexpected(std::move(argument.error()));
      call.arguments.push_back(std::move(*argument));
    }
  }
  return call;
}

}  // namespace tarn::ast::detail
