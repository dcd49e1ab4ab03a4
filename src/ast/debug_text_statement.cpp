// Debug text of statements, queries, clauses and projections.
#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::put_bool;
using debug::put_optional;
using debug::put_optional_text;
using debug::put_sequence;
using debug::put_text;
using debug::put_texts;

void put_expr(std::string& out, const Expression& e) { fmt_expression_debug(e, out); }
void put_optional_expr(std::string& out, const std::optional<Expression>& e) {
  put_optional(out, e, put_expr);
}

void put_hint(std::string& out, const Hint& hint) {
  if (const auto* index = std::get_if<Hint::UseIndex>(&hint.value)) {
    out += "UseIndex(";
    put_text(out, index->variable);
    out += ", ";
    put_text(out, index->label);
    out += ", ";
    put_text(out, index->property);
  } else if (const auto* scan = std::get_if<Hint::UseScan>(&hint.value)) {
    out += "UseScan(";
    put_text(out, scan->variable);
    out += ", ";
    put_text(out, scan->label);
  } else {
    out += "UseJoin(";
    put_texts(out, std::get<Hint::UseJoin>(hint.value).variables);
  }
  out += ')';
}

void put_match(std::string& out, const MatchClause& match) {
  out += "MatchClause { pattern: ";
  fmt_pattern_debug(match.pattern, out);
  out += ", where_clause: ";
  put_optional_expr(out, match.where_clause);
  out += ", hints: ";
  put_sequence(out, match.hints, put_hint);
  out += " }";
}

void put_create(std::string& out, const CreateClause& create) {
  out += "CreateClause { pattern: ";
  fmt_pattern_debug(create.pattern, out);
  out += " }";
}

void put_set_item(std::string& out, const SetItem& item) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, SetItem::Property>) {
          out += "Property(";
          put_expr(out, v.target);
          out += ", ";
          put_text(out, v.key);
          out += ", ";
          put_expr(out, v.value);
        } else if constexpr (std::is_same_v<T, SetItem::AllProperties>) {
          out += "AllProperties(";
          put_text(out, v.variable);
          out += ", ";
          put_expr(out, v.value);
        } else if constexpr (std::is_same_v<T, SetItem::MergeProperties>) {
          out += "MergeProperties(";
          put_text(out, v.variable);
          out += ", ";
          put_expr(out, v.value);
        } else {
          out += "Labels(";
          put_text(out, v.variable);
          out += ", ";
          put_texts(out, v.labels);
        }
        out += ')';
      },
      item.value);
}

void put_set(std::string& out, const SetClause& set) {
  out += "SetClause { items: ";
  put_sequence(out, set.items, put_set_item);
  out += " }";
}

void put_merge(std::string& out, const MergeClause& merge) {
  out += "MergeClause { pattern: ";
  fmt_pattern_part_debug(merge.pattern, out);
  out += ", on_create: ";
  put_optional(out, merge.on_create, put_set);
  out += ", on_match: ";
  put_optional(out, merge.on_match, put_set);
  out += " }";
}

void put_delete(std::string& out, const DeleteClause& del) {
  out += "DeleteClause { expressions: ";
  put_sequence(out, del.expressions, put_expr);
  out += ", detach: ";
  put_bool(out, del.detach);
  out += " }";
}

void put_remove_item(std::string& out, const RemoveItem& item) {
  if (const auto* labels = std::get_if<RemoveItem::Labels>(&item.value)) {
    out += "Labels(";
    put_text(out, labels->variable);
    out += ", ";
    put_texts(out, labels->labels);
  } else {
    const auto& property = std::get<RemoveItem::Property>(item.value);
    out += "Property(";
    put_expr(out, property.target);
    out += ", ";
    put_text(out, property.key);
  }
  out += ')';
}

void put_remove(std::string& out, const RemoveClause& remove) {
  out += "RemoveClause { items: ";
  put_sequence(out, remove.items, put_remove_item);
  out += " }";
}

void put_projection_item(std::string& out, const ProjectionItem& item) {
  out += "ProjectionItem { expression: ";
  put_expr(out, item.expression);
  out += ", alias: ";
  put_optional_text(out, item.alias);
  out += ", original_text: ";
  put_optional_text(out, item.original_text);
  out += " }";
}

void put_order_item(std::string& out, const OrderItem& item) {
  out += "OrderItem { expression: ";
  put_expr(out, item.expression);
  out += ", direction: ";
  out += item.direction == SortDirection::Descending ? "Descending" : "Ascending";
  out += " }";
}

void put_with(std::string& out, const WithClause& with) {
  out += "WithClause { projection: ";
  fmt_projection_debug(with.projection, out);
  out += ", where_clause: ";
  put_optional_expr(out, with.where_clause);
  out += " }";
}

void put_return(std::string& out, const ReturnClause& ret) {
  out += "ReturnClause { projection: ";
  fmt_projection_debug(ret.projection, out);
  out += " }";
}

void put_unwind(std::string& out, const UnwindClause& unwind) {
  out += "UnwindClause { expression: ";
  put_expr(out, unwind.expression);
  out += ", variable: ";
  put_text(out, unwind.variable);
  out += " }";
}

void put_foreach(std::string& out, const ForeachClause& foreach);

void put_foreach_update(std::string& out, const ForeachUpdate& update) {
  switch (update.kind()) {
    case ForeachUpdateKind::Create:
      out += "Create(";
      put_create(out, std::get<CreateClause>(update.value));
      break;
    case ForeachUpdateKind::Merge:
      out += "Merge(";
      put_merge(out, std::get<MergeClause>(update.value));
      break;
    case ForeachUpdateKind::Set:
      out += "Set(";
      put_set(out, std::get<SetClause>(update.value));
      break;
    case ForeachUpdateKind::Delete:
      out += "Delete(";
      put_delete(out, std::get<DeleteClause>(update.value));
      break;
    case ForeachUpdateKind::Remove:
      out += "Remove(";
      put_remove(out, std::get<RemoveClause>(update.value));
      break;
    case ForeachUpdateKind::Foreach:
      out += "Foreach(";
      put_foreach(out, std::get<ForeachClause>(update.value));
      break;
  }
  out += ')';
}

void put_foreach(std::string& out, const ForeachClause& foreach) {
  out += "ForeachClause { variable: ";
  put_text(out, foreach.variable);
  out += ", expression: ";
  put_expr(out, foreach.expression);
  out += ", clauses: ";
  put_sequence(out, foreach.clauses, put_foreach_update);
  out += " }";
}

void put_yield_item(std::string& out, const YieldItem& item) {
  out += "YieldItem { name: ";
  put_text(out, item.name);
  out += ", alias: ";
  put_optional_text(out, item.alias);
  out += " }";
}

void put_yield(std::string& out, const YieldClause& yield) {
  out += "YieldClause { items: ";
  if (const auto* explicit_items = std::get_if<YieldItems::Explicit>(&yield.items.value)) {
    out += "Explicit(";
    put_sequence(out, explicit_items->items, put_yield_item);
    out += ')';
  } else {
    out += "All";
  }
  out += ", where_clause: ";
  put_optional_expr(out, yield.where_clause);
  out += " }";
}

void put_call(std::string& out, const CallClause& call) {
  out += "CallClause { procedure: ProcedureCall { namespace: ";
  put_texts(out, call.procedure.namespace_parts);
  out += ", name: ";
  put_text(out, call.procedure.name);
  out += ", arguments: ";
  put_sequence(out, call.procedure.arguments, put_expr);
  out += " }, yield_items: ";
  put_optional(out, call.yield_items, put_yield);
  out += " }";
}

void put_single_query(std::string& out, const SingleQuery& single) {
  out += "SingleQuery { clauses: ";
  put_sequence(out, single.clauses,
               [](std::string& o, const Clause& clause) { fmt_clause_debug(clause, o); });
  out += " }";
}

template <class T>
void put_index_command(std::string& out, std::string_view name, const T& command) {
  out += name;
  out += '(';
  out += name;
  out += " { label: ";
  put_text(out, command.label);
  out += ", property: ";
  put_text(out, command.property);
  out += " })";
}

template <class T>
void put_constraint_command(std::string& out, std::string_view name, const T& command) {
  out += name;
  out += '(';
  out += name;
  out += " { variable: ";
  put_text(out, command.variable);
  out += ", label: ";
  put_text(out, command.label);
  out += ", property: ";
  put_text(out, command.property);
  out += ", constraint_type: ";
  out += command.constraint_type == ConstraintType::Unique ? "Unique" : "NotNull";
  out += " })";
}

void put_schema_command(std::string& out, const SchemaCommand& command) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CreateIndex>) {
          put_index_command(out, "CreateIndex", v);
        } else if constexpr (std::is_same_v<T, DropIndex>) {
          put_index_command(out, "DropIndex", v);
        } else if constexpr (std::is_same_v<T, CreateConstraint>) {
          put_constraint_command(out, "CreateConstraint", v);
        } else {
          put_constraint_command(out, "DropConstraint", v);
        }
      },
      command.value);
}

}  // namespace

void fmt_projection_debug(const Projection& projection, std::string& out) {
  out += "Projection { distinct: ";
  put_bool(out, projection.distinct);
  out += ", items: ";
  if (const auto* explicit_items = std::get_if<ProjectionItems::Explicit>(&projection.items.value)) {
    out += "Explicit(";
    put_sequence(out, explicit_items->items, put_projection_item);
    out += ')';
  } else {
    out += "All";
  }
  // Written only when set, so every projection without `*, items` keeps its established text.
  if (projection.has_star) out += ", has_star: true";
  out += ", order_by: ";
  put_optional(out, projection.order_by, [](std::string& o, const std::vector<OrderItem>& items) {
    put_sequence(o, items, put_order_item);
  });
  out += ", skip: ";
  put_optional_expr(out, projection.skip);
  out += ", limit: ";
  put_optional_expr(out, projection.limit);
  out += " }";
}

void fmt_clause_debug(const Clause& clause, std::string& out) {
  switch (clause.kind()) {
    case ClauseKind::Match:
      out += "Match(";
      put_match(out, *clause.match());
      break;
    case ClauseKind::OptionalMatch:
      out += "OptionalMatch(";
      put_match(out, *clause.match());
      break;
    case ClauseKind::Create:
      out += "Create(";
      put_create(out, clause.get<ClauseKind::Create>());
      break;
    case ClauseKind::Merge:
      out += "Merge(";
      put_merge(out, clause.get<ClauseKind::Merge>());
      break;
    case ClauseKind::Delete:
      out += "Delete(";
      put_delete(out, clause.get<ClauseKind::Delete>());
      break;
    case ClauseKind::Set:
      out += "Set(";
      put_set(out, clause.get<ClauseKind::Set>());
      break;
    case ClauseKind::Remove:
      out += "Remove(";
      put_remove(out, clause.get<ClauseKind::Remove>());
      break;
    case ClauseKind::With:
      out += "With(";
      put_with(out, clause.get<ClauseKind::With>());
      break;
    case ClauseKind::Return:
      out += "Return(";
      put_return(out, clause.get<ClauseKind::Return>());
      break;
    case ClauseKind::Unwind:
      out += "Unwind(";
      put_unwind(out, clause.get<ClauseKind::Unwind>());
      break;
    case ClauseKind::Foreach:
      out += "Foreach(";
      put_foreach(out, clause.get<ClauseKind::Foreach>());
      break;
    case ClauseKind::Call:
      out += "Call(";
      put_call(out, clause.get<ClauseKind::Call>());
      break;
  }
  out += ')';
}

void fmt_query_debug(const Query& query, std::string& out) {
  out += "Query { parts: ";
  put_sequence(out, query.parts, put_single_query);
  out += ", union_all: ";
  put_bool(out, query.union_all);
  out += " }";
}

void fmt_statement_debug(const Statement& statement, std::string& out) {
  if (const Query* query = statement.query()) {
    out += "Query(";
    fmt_query_debug(*query, out);
    out += ')';
    return;
  }
  out += "SchemaCommand(";
  put_schema_command(out, std::get<SchemaCommand>(statement.value));
  out += ')';
}

std::string debug_text(const Statement& statement) {
  std::string out;
  fmt_statement_debug(statement, out);
  return out;
}

std::string debug_text(const Clause& clause) {
  std::string out;
  fmt_clause_debug(clause, out);
  return out;
}

std::string debug_text(const Projection& projection) {
  std::string out;
  fmt_projection_debug(projection, out);
  return out;
}

}  // namespace tarn::ast
