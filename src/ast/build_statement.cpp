// Statements, queries and UNION branches, and the dispatch of clauses.
#include "ast/builder_internal.h"

namespace tarn::ast {
namespace detail {
namespace {

// create_index <- CREATE INDEX ON ":" symbol "(" property_key_name ")"
// drop_index   <- DROP INDEX ON ":" symbol "(" property_key_name ")"
template <class Command>
Command build_index_command(NodeView node) {
  // The template works for any default-constructible type with label and property fields that
  // accept a string. CreateIndex and DropIndex share it because their grammar differs only in the
  // leading keyword.
  Command command;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) command.label = std::string(child.text());
    if (child.rule() == Rule::property_key_name) command.property = std::string(child.text());
  }
  return command;
}

// schema_command <- create_index | drop_index | create_constraint | drop_constraint
Built<Statement> build_schema_command(NodeView node) {
  // The first child alone decides which command is built.
  std::optional<NodeView> command = first_child(node);
  if (!command) return std::unexpected(missing_element("schema command"));
  switch (command->rule()) {
    case Rule::create_index:
      return Statement{SchemaCommand{build_index_command<CreateIndex>(*command)}};
    case Rule::drop_index:
      return Statement{SchemaCommand{build_index_command<DropIndex>(*command)}};
    default:
      // Constraint commands are accepted by the grammar and refused here.
      return std::unexpected(unexpected_rule("schema command", command->rule()));
  }
}

// standalone_call <- CALL procedure_call
Built<Query> build_standalone_call(BuildContext& context, NodeView node) {
  // Only the procedure_call child is used. The call then takes the form of an ordinary query with
  // one part and one Call clause, whose second field stays empty.
  std::optional<NodeView> call = find_child_node(node, Rule::procedure_call);
  if (!call) return std::unexpected(missing_element("procedure"));
  Built<ProcedureCall> procedure = build_procedure_call(context, *call);
  if (!procedure) return std::unexpected(std::move(procedure.error()));
  SingleQuery single;
  single.clauses.push_back(
      Clause::make<ClauseKind::Call>(CallClause{std::move(*procedure), std::nullopt}));
  return query_of_single(std::move(single));
}

}  // namespace

// statement <- query | schema_command
Built<Statement> build_statement(BuildContext& context, NodeView node) {
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("statement"));
  // The wrapper rule `query` and the two rules it can hold are all accepted, so a tree with or
  // without the wrapper reaches build_query, which sorts them out.
  switch (child->rule()) {
    case Rule::query:
    case Rule::regular_query:
    case Rule::standalone_call: {
      Built<Query> query = build_query(context, *child);
      if (!query) return std::unexpected(std::move(query.error()));
      return Statement{std::move(*query)};
    }
    case Rule::schema_command:
      // Schema commands hold names and no expressions, so they are built without the context and
      // its depth count.
      return build_schema_command(*child);
    default:
      return std::unexpected(unexpected_rule("query or schema_command", child->rule()));
  }
}

// query <- regular_query | standalone_call
Built<Query> build_query(BuildContext& context, NodeView node) {
  switch (node.rule()) {
    case Rule::query: {
      std::optional<NodeView> child = first_child(node);
      if (!child) return std::unexpected(missing_element("query"));
      // The call to itself removes the wrapper and goes one node down the tree, so it ends at a
      // regular_query, a standalone_call or an error.
      return build_query(context, *child);
    }
    case Rule::regular_query:
      return build_regular_query(context, node);
    case Rule::standalone_call:
      return build_standalone_call(context, node);
    default:
      return std::unexpected(unexpected_rule("query", node.rule()));
  }
}

// regular_query <- single_query union_clause*
// union_clause  <- UNION ALL? single_query
Built<Query> build_regular_query(BuildContext& context, NodeView node) {
  // Without a union_clause the query gets one part, and union_all keeps the value Query gives it.
  Query query;
  // The result is the reverse of Built: a value here means failure and nullopt means the part was
  // added. Callers must therefore return when it holds something.
  auto add_part = [&](NodeView single_node) -> std::optional<ParseError> {
    Built<SingleQuery> single = build_single_query(context, single_node);
    if (!single) return std::move(single.error());
    // Parts are appended in text order, the first single_query and then one from each UNION.
    query.parts.push_back(std::move(*single));
    return std::nullopt;
  };
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::single_query) {
      if (auto error = add_part(child)) return std::unexpected(std::move(*error));
    } else if (child.rule() == Rule::union_clause) {
      // Reset at every UNION: the last one's ALL decides for the whole query.
      query.union_all = false;
      for (NodeView part : child.children()) {
        // `A UNION ALL B UNION C` goes true, then back to false, and ends with three parts and
        // union_all false. `A UNION B UNION ALL C` ends with true.
        if (part.rule() == Rule::ALL) query.union_all = true;
        if (part.rule() == Rule::single_query) {
          if (auto error = add_part(part)) return std::unexpected(std::move(*error));
        }
      }
    }
  }
  return query;
}

// single_query <- clause+
// clause       <- match_clause | unwind_clause | merge_clause | create_clause | set_clause
//               | delete_clause | remove_clause | foreach_clause | with_clause | return_clause
//               | call_clause
Built<SingleQuery> build_single_query(BuildContext& context, NodeView node) {
  SingleQuery single;
  for (NodeView clause_node : node.children()) {
    // Children other than clause nodes are passed over. Each clause node is a wrapper whose first
    // child names the actual kind.
    if (clause_node.rule() != Rule::clause) continue;
    std::optional<NodeView> child = first_child(clause_node);
    if (!child) return std::unexpected(missing_element("clause"));
    // The lambda is called on the spot and brings two kinds of builder to one result type. Some
    // builders return a Clause already. The others return their own struct or item list, because
    // build_update_clause uses the same ones to fill a ForeachUpdate, and they are wrapped here. A
    // new clause kind needs a case here, and one there if FOREACH may hold it.
    Built<Clause> clause = [&]() -> Built<Clause> {
      switch (child->rule()) {
        case Rule::match_clause:
          return build_match_clause(context, *child);
        case Rule::unwind_clause:
          return build_unwind_clause(context, *child);
        case Rule::create_clause: {
          Built<CreateClause> create = build_create_clause(context, *child);
          // Built<CreateClause> and Built<Clause> are different types, so the error has to be
          // moved across by hand. The same holds for the cases below.
          if (!create) return std::unexpected(std::move(create.error()));
          return Clause::make<ClauseKind::Create>(std::move(*create));
        }
        case Rule::merge_clause: {
          Built<MergeClause> merge = build_merge_clause(context, *child);
          if (!merge) return std::unexpected(std::move(merge.error()));
          return Clause::make<ClauseKind::Merge>(std::move(*merge));
        }
        case Rule::delete_clause: {
          Built<DeleteClause> del = build_delete_clause(context, *child);
          if (!del) return std::unexpected(std::move(del.error()));
          return Clause::make<ClauseKind::Delete>(std::move(*del));
        }
        case Rule::set_clause: {
          Built<std::vector<SetItem>> items = build_set_items(context, *child);
          if (!items) return std::unexpected(std::move(items.error()));
          // The builder returns a bare list, and SetClause is put around it only at this point.
          // REMOVE works the same way.
          return Clause::make<ClauseKind::Set>(SetClause{std::move(*items)});
        }
        case Rule::remove_clause: {
          Built<std::vector<RemoveItem>> items = build_remove_items(context, *child);
          if (!items) return std::unexpected(std::move(items.error()));
          return Clause::make<ClauseKind::Remove>(RemoveClause{std::move(*items)});
        }
        case Rule::foreach_clause: {
          // FOREACH builds its nested clauses itself and never comes back through this function
          // for them.
          Built<ForeachClause> foreach = build_foreach_clause(context, *child);
          if (!foreach) return std::unexpected(std::move(foreach.error()));
          return Clause::make<ClauseKind::Foreach>(std::move(*foreach));
        }
        case Rule::with_clause:
          return build_with_clause(context, *child);
        case Rule::return_clause:
          return build_return_clause(context, *child);
        case Rule::call_clause:
          return build_call_clause(context, *child);
        default:
          return std::unexpected(unexpected_rule("clause", child->rule()));
      }
    }();
    // The clauses built so far belong to the local `single` and are dropped with it, so no partial
    // query gets out.
    if (!clause) return std::unexpected(std::move(clause.error()));
    single.clauses.push_back(std::move(*clause));
  }
  return single;
}

}  // namespace detail

// script <- SOI statement (";" statement)* ";"? EOI
std::expected<std::vector<Statement>, ParseError> build_statements(const grammar::ParseTree& tree) {
  // One context serves all statements. Its depth is back at zero before each new one, because
  // DepthScope takes off what it added on every return path.
  detail::BuildContext context;
  // This must be the text of the whole tree, not of one statement. build_set_item cuts it with
  // node offsets, and too_deep uses it to find the position of an error.
  context.text = tree.text();
  std::vector<Statement> statements;
  auto add = [&](grammar::NodeView node) -> std::optional<ParseError> {
    detail::Built<Statement> statement = detail::build_statement(context, node);
    if (!statement) return std::move(statement.error());
    statements.push_back(std::move(*statement));
    return std::nullopt;
  };
  // Statements may be roots themselves or children of a script root, and both forms are read. Any
  // other root is skipped.
  for (grammar::NodeView node : tree.roots()) {
    if (node.rule() == grammar::Rule::statement) {
      if (auto error = add(node)) return std::unexpected(std::move(*error));
    } else if (node.rule() == grammar::Rule::script) {
      for (grammar::NodeView child : node.children()) {
        if (child.rule() != grammar::Rule::statement) continue;
        if (auto error = add(child)) return std::unexpected(std::move(*error));
      }
    }
  }
  // A tree without statement nodes gives an empty list, which counts as success.
  return statements;
}

}  // namespace tarn::ast
