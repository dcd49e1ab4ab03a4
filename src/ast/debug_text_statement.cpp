// Debug text of statements, queries, clauses and projections.
#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::append_bool;
using debug::append_optional;
using debug::append_optional_text;
using debug::append_sequence;
using debug::append_text;
using debug::append_texts;

void append_expr(std::string& out, const Expression& e) { append_expression_debug(out, e); }
// Clauses hold their optional expressions by value, not in a box, so the callback is append_expr
// and no dereference is needed.
void append_optional_expr(std::string& out, const std::optional<Expression>& e) {
  append_optional(out, e, append_expr);
}

// Tries the index and scan forms in turn and takes whatever is left as a join, where `std::get`
// throws if the hint holds something else. Each branch leaves its parenthesis open for the shared
// close at the end.
void append_hint(std::string& out, const Hint& hint) {
  if (const auto* index = std::get_if<Hint::UseIndex>(&hint.value)) {
    out += "UseIndex(";
    append_text(out, index->variable);
    out += ", ";
    append_text(out, index->label);
    out += ", ";
    append_text(out, index->property);
  } else if (const auto* scan = std::get_if<Hint::UseScan>(&hint.value)) {
    out += "UseScan(";
    append_text(out, scan->variable);
    out += ", ";
    append_text(out, scan->label);
  } else {
    out += "UseJoin(";
    append_texts(out, std::get<Hint::UseJoin>(hint.value).variables);
  }
  out += ')';
}

// Serves both plain and optional matches. The record text is the same for the two; only the
// variant name that append_clause_debug puts around it differs.
void append_match(std::string& out, const MatchClause& match) {
  out += "MatchClause { pattern: ";
  append_pattern_debug(out, match.pattern);
  out += ", where_clause: ";
  append_optional_expr(out, match.where_clause);
  out += ", hints: ";
  append_sequence(out, match.hints, append_hint);
  out += " }";
}

void append_create(std::string& out, const CreateClause& create) {
  out += "CreateClause { pattern: ";
  append_pattern_debug(out, create.pattern);
  out += " }";
}

// A generic lambda picks the branch by type at compile time. `std::decay_t` is needed because `v`
// is a const reference, which would equal none of the compared types. The last branch takes labels
// without testing for them, so a new kind of item that also has `variable` and `labels` would
// compile and print as `Labels`.
void append_set_item(std::string& out, const SetItem& item) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Here the target is a whole expression, while the other three forms name a plain
        // variable. The printed target therefore reads `Variable("n")` in this form and just `"n"`
        // in the others.
        if constexpr (std::is_same_v<T, SetItem::Property>) {
          out += "Property(";
          append_expr(out, v.target);
          out += ", ";
          append_text(out, v.key);
          out += ", ";
          append_expr(out, v.value);
        } else if constexpr (std::is_same_v<T, SetItem::AllProperties>) {
          out += "AllProperties(";
          append_text(out, v.variable);
          out += ", ";
          append_expr(out, v.value);
        } else if constexpr (std::is_same_v<T, SetItem::MergeProperties>) {
          out += "MergeProperties(";
          append_text(out, v.variable);
          out += ", ";
          append_expr(out, v.value);
        } else {
          out += "Labels(";
          append_text(out, v.variable);
          out += ", ";
          append_texts(out, v.labels);
        }
        out += ')';
      },
      item.value);
}

void append_set(std::string& out, const SetClause& set) {
  out += "SetClause { items: ";
  append_sequence(out, set.items, append_set_item);
  out += " }";
}

// The pattern is a single part, so the text holds `PatternPart { ...` directly, without the
// `Pattern { parts: [...] }` around it that match and create clauses have. Both set actions are
// always written, as `None` when absent, so an action on create can't read like one on match.
void append_merge(std::string& out, const MergeClause& merge) {
  out += "MergeClause { pattern: ";
  append_pattern_part_debug(out, merge.pattern);
  out += ", on_create: ";
  append_optional(out, merge.on_create, append_set);
  out += ", on_match: ";
  append_optional(out, merge.on_match, append_set);
  out += " }";
}

void append_delete(std::string& out, const DeleteClause& del) {
  out += "DeleteClause { expressions: ";
  append_sequence(out, del.expressions, append_expr);
  out += ", detach: ";
  append_bool(out, del.detach);
  out += " }";
}

// Labels are tested first and anything else must be a property, otherwise `std::get` throws. As in
// a set item, the property form takes an expression as its target and the label form a variable
// name.
void append_remove_item(std::string& out, const RemoveItem& item) {
  if (const auto* labels = std::get_if<RemoveItem::Labels>(&item.value)) {
    out += "Labels(";
    append_text(out, labels->variable);
    out += ", ";
    append_texts(out, labels->labels);
  } else {
    const auto& property = std::get<RemoveItem::Property>(item.value);
    out += "Property(";
    append_expr(out, property.target);
    out += ", ";
    append_text(out, property.key);
  }
  out += ')';
}

void append_remove(std::string& out, const RemoveClause& remove) {
  out += "RemoveClause { items: ";
  append_sequence(out, remove.items, append_remove_item);
  out += " }";
}

// `original_text` takes part in the comparison: two items with equal expressions and aliases but
// different original texts give different debug texts.
void append_projection_item(std::string& out, const ProjectionItem& item) {
  out += "ProjectionItem { expression: ";
  append_expr(out, item.expression);
  out += ", alias: ";
  append_optional_text(out, item.alias);
  out += ", original_text: ";
  append_optional_text(out, item.original_text);
  out += " }";
}

void append_order_item(std::string& out, const OrderItem& item) {
  out += "OrderItem { expression: ";
  append_expr(out, item.expression);
  out += ", direction: ";
  // Any value other than `Descending` prints as `Ascending`, so a third direction would need its
  // own case here to stay distinguishable.
  out += item.direction == SortDirection::Descending ? "Descending" : "Ascending";
  out += " }";
}

void append_with(std::string& out, const WithClause& with) {
  out += "WithClause { projection: ";
  append_projection_debug(out, with.projection);
  out += ", where_clause: ";
  append_optional_expr(out, with.where_clause);
  out += " }";
}

void append_return(std::string& out, const ReturnClause& ret) {
  out += "ReturnClause { projection: ";
  append_projection_debug(out, ret.projection);
  out += " }";
}

void append_unwind(std::string& out, const UnwindClause& unwind) {
  out += "UnwindClause { expression: ";
  append_expr(out, unwind.expression);
  out += ", variable: ";
  append_text(out, unwind.variable);
  out += " }";
}

// Declared ahead because the two functions call each other: a foreach clause prints its updates,
// and an update may itself be a foreach clause.
void append_foreach(std::string& out, const ForeachClause& foreach);

// The kind picks the variant name and `std::get` then reads the matching alternative, throwing if
// the two disagree. The clause writers are the same ones append_clause_debug uses, so a set clause
// inside a foreach reads exactly as it does at the top level.
void append_foreach_update(std::string& out, const ForeachUpdate& update) {
  switch (update.kind()) {
    case ForeachUpdateKind::Create:
      out += "Create(";
      append_create(out, std::get<CreateClause>(update.value));
      break;
    case ForeachUpdateKind::Merge:
      out += "Merge(";
      append_merge(out, std::get<MergeClause>(update.value));
      break;
    case ForeachUpdateKind::Set:
      out += "Set(";
      append_set(out, std::get<SetClause>(update.value));
      break;
    case ForeachUpdateKind::Delete:
      out += "Delete(";
      append_delete(out, std::get<DeleteClause>(update.value));
      break;
    case ForeachUpdateKind::Remove:
      out += "Remove(";
      append_remove(out, std::get<RemoveClause>(update.value));
      break;
    case ForeachUpdateKind::Foreach:
      out += "Foreach(";
      append_foreach(out, std::get<ForeachClause>(update.value));
      break;
  }
  out += ')';
}

// Nested loops nest in the text too: the inner one appears in the outer `clauses` list as
// `Foreach(ForeachClause { variable: ...`. The recursion ends at an update that is not a foreach,
// or at an empty list.
void append_foreach(std::string& out, const ForeachClause& foreach) {
  out += "ForeachClause { variable: ";
  append_text(out, foreach.variable);
  out += ", expression: ";
  append_expr(out, foreach.expression);
  out += ", clauses: ";
  append_sequence(out, foreach.clauses, append_foreach_update);
  out += " }";
}

void append_yield_item(std::string& out, const YieldItem& item) {
  out += "YieldItem { name: ";
  append_text(out, item.name);
  out += ", alias: ";
  append_optional_text(out, item.alias);
  out += " }";
}

void append_yield(std::string& out, const YieldClause& yield) {
  out += "YieldClause { items: ";
  // Yielding everything prints a bare `All`, while named items print `Explicit([...])`. An
  // explicit but empty list therefore stays different from `All`.
  if (const auto* explicit_items = std::get_if<YieldItems::Explicit>(&yield.items.value)) {
    out += "Explicit(";
    append_sequence(out, explicit_items->items, append_yield_item);
    out += ')';
  } else {
    out += "All";
  }
  out += ", where_clause: ";
  append_optional_expr(out, yield.where_clause);
  out += " }";
}

void append_call(std::string& out, const CallClause& call) {
  // The procedure record is written inline, so two braces are open at this point; the `}` before
  // `yield_items` closes the inner `ProcedureCall`, and the last one closes the clause.
  out += "CallClause { procedure: ProcedureCall { namespace: ";
  append_texts(out, call.procedure.namespace_parts);
  out += ", name: ";
  append_text(out, call.procedure.name);
  out += ", arguments: ";
  append_sequence(out, call.procedure.arguments, append_expr);
  out += " }, yield_items: ";
  // A call with no yield part prints `None`, and one that yields everything prints
  // `Some(YieldClause { items: All, ...`, so the two remain different statements.
  append_optional(out, call.yield_items, append_yield);
  out += " }";
}

// Clauses go back through append_clause_debug, in query order. Since an exists subquery reaches
// this function through append_query_debug, clauses inside expressions use the same text as those
// of the outer statement.
void append_single_query(std::string& out, const SingleQuery& single) {
  out += "SingleQuery { clauses: ";
  append_sequence(out, single.clauses,
                  [](std::string& o, const Clause& clause) { append_clause_debug(o, clause); });
  out += " }";
}

// Works for any command type with `label` and `property`. `name` is written twice, as variant and
// as record, for example `CreateIndex(CreateIndex { label: "Person", property: "age" })`, so the
// caller must pass the name that fits the type; the compiler can't check it.
template <class T>
void append_index_command(std::string& out, std::string_view name, const T& command) {
  out += name;
  out += '(';
  out += name;
  out += " { label: ";
  append_text(out, command.label);
  out += ", property: ";
  append_text(out, command.property);
  out += " })";
}

// The same doubled form as for indexes, with the variable included, so two constraints that differ
// only in their variable name have different texts. Any type other than `Unique` prints as
// `NotNull`.
template <class T>
void append_constraint_command(std::string& out, std::string_view name, const T& command) {
  out += name;
  out += '(';
  out += name;
  out += " { variable: ";
  append_text(out, command.variable);
  out += ", label: ";
  append_text(out, command.label);
  out += ", property: ";
  append_text(out, command.property);
  out += ", constraint_type: ";
  out += command.constraint_type == ConstraintType::Unique ? "Unique" : "NotNull";
  out += " })";
}

// The last branch takes every type not tested before it. A new command with the fields of a
// constraint would compile and be printed as `DropConstraint`, so give it a branch of its own.
void append_schema_command(std::string& out, const SchemaCommand& command) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CreateIndex>) {
          append_index_command(out, "CreateIndex", v);
        } else if constexpr (std::is_same_v<T, DropIndex>) {
          append_index_command(out, "DropIndex", v);
        } else if constexpr (std::is_same_v<T, CreateConstraint>) {
          append_constraint_command(out, "CreateConstraint", v);
        } else {
          append_constraint_command(out, "DropConstraint", v);
        }
      },
      command.value);
}

}  // namespace

// Shared by with and return clauses and by the debug_text overload for projections. All fields but
// `has_star` are always written, so a projection without ordering or limits still shows `order_by:
// None, skip: None, limit: None`.
void append_projection_debug(std::string& out, const Projection& projection) {
  out += "Projection { distinct: ";
  append_bool(out, projection.distinct);
  out += ", items: ";
  if (const auto* explicit_items =
          std::get_if<ProjectionItems::Explicit>(&projection.items.value)) {
    out += "Explicit(";
    append_sequence(out, explicit_items->items, append_projection_item);
    out += ')';
  } else {
    out += "All";
  }
  // Written only when set, so every projection without `*, items` keeps its established text.
  if (projection.has_star) out += ", has_star: true";
  out += ", order_by: ";
  // The optional holds a whole list, so the text nests as `Some([OrderItem { ... }])`. The items
  // keep their order, as the first sort key outranks the later ones.
  append_optional(out, projection.order_by,
                  [](std::string& o, const std::vector<OrderItem>& items) {
                    append_sequence(o, items, append_order_item);
                  });
  out += ", skip: ";
  // Skip and limit are full expressions, not numbers: a limit of 10 prints as
  // `Some(Literal(Integer(10)))`, and a parameter can stand there as well.
  append_optional_expr(out, projection.skip);
  out += ", limit: ";
  append_optional_expr(out, projection.limit);
  out += " }";
}

// Each case opens one parenthesis and the line after the switch closes it. There is no default, so
// a clause kind added without a case would leave only a stray `)`, unless compiler warnings for
// unhandled enumerators catch it.
void append_clause_debug(std::string& out, const Clause& clause) {
  switch (clause.kind()) {
    case ClauseKind::Match:
      out += "Match(";
      // Both match kinds read the clause through `match()`, which returns a pointer that is
      // dereferenced unchecked, so it must be non-null for these two kinds. The other cases fetch
      // their clause by kind with `get`.
      append_match(out, *clause.match());
      break;
    case ClauseKind::OptionalMatch:
      out += "OptionalMatch(";
      append_match(out, *clause.match());
      break;
    case ClauseKind::Create:
      out += "Create(";
      append_create(out, clause.get<ClauseKind::Create>());
      break;
    case ClauseKind::Merge:
      out += "Merge(";
      append_merge(out, clause.get<ClauseKind::Merge>());
      break;
    case ClauseKind::Delete:
      out += "Delete(";
      append_delete(out, clause.get<ClauseKind::Delete>());
      break;
    case ClauseKind::Set:
      out += "Set(";
      append_set(out, clause.get<ClauseKind::Set>());
      break;
    case ClauseKind::Remove:
      out += "Remove(";
      append_remove(out, clause.get<ClauseKind::Remove>());
      break;
    case ClauseKind::With:
      out += "With(";
      append_with(out, clause.get<ClauseKind::With>());
      break;
    case ClauseKind::Return:
      out += "Return(";
      append_return(out, clause.get<ClauseKind::Return>());
      break;
    case ClauseKind::Unwind:
      out += "Unwind(";
      append_unwind(out, clause.get<ClauseKind::Unwind>());
      break;
    case ClauseKind::Foreach:
      out += "Foreach(";
      append_foreach(out, clause.get<ClauseKind::Foreach>());
      break;
    case ClauseKind::Call:
      out += "Call(";
      append_call(out, clause.get<ClauseKind::Call>());
      break;
  }
  out += ')';
}

// One flag covers the whole query, not each join between parts. It is written even for a single
// part, where nothing is joined, so two such queries with different flags still compare as
// different.
void append_query_debug(std::string& out, const Query& query) {
  out += "Query { parts: ";
  append_sequence(out, query.parts, append_single_query);
  out += ", union_all: ";
  append_bool(out, query.union_all);
  out += " }";
}

// `query()` doubles as the test: a null pointer means the statement is not a query, and it must
// then hold a schema command, or `std::get` throws.
void append_statement_debug(std::string& out, const Statement& statement) {
  if (const Query* query = statement.query()) {
    out += "Query(";
    append_query_debug(out, *query);
    out += ')';
    return;
  }
  out += "SchemaCommand(";
  append_schema_command(out, std::get<SchemaCommand>(statement.value));
  out += ')';
}

std::string debug_text(const Statement& statement) {
  std::string out;
  append_statement_debug(out, statement);
  return out;
}

std::string debug_text(const Clause& clause) {
  std::string out;
  append_clause_debug(out, clause);
  return out;
}

std::string debug_text(const Projection& projection) {
  std::string out;
  append_projection_debug(out, projection);
  return out;
}

}  // namespace tarn::ast
