// Statement-level types of the syntax tree: statements, queries, clauses, projections and
// procedure calls. A built tree is plain data that owns everything it holds; the executor reads
// it and copies the parts it needs changed.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/expression.h"
#include "ast/pattern.h"

namespace tarn::ast {

enum class SortDirection : std::uint8_t { Ascending, Descending };

// ----- Schema commands

struct CreateIndex {
  std::string label;     // raw
  std::string property;  // raw
};

struct DropIndex {
  std::string label;
  std::string property;
};

enum class ConstraintType { Unique, NotNull };

// The builder refuses constraint commands, so these two are never produced from query text.
struct CreateConstraint {
  std::string variable;
  std::string label;
  std::string property;
  ConstraintType constraint_type = ConstraintType::Unique;
};

struct DropConstraint {
  std::string variable;
  std::string label;
  std::string property;
  ConstraintType constraint_type = ConstraintType::Unique;
};

struct SchemaCommand {
  std::variant<CreateIndex, DropIndex, CreateConstraint, DropConstraint> value;
};

// ----- Clause parts

struct Hint {
  struct UseIndex {
    std::string variable;
    std::string label;
    std::string property;
  };
  struct UseScan {
    std::string variable;
    std::string label;
  };
  struct UseJoin {
    std::vector<std::string> variables;
  };
  std::variant<UseIndex, UseScan, UseJoin> value;
};

struct MatchClause {
  Pattern pattern;
  std::optional<Expression> where_clause;
  std::vector<Hint> hints;  // never read by the executor
};

struct CreateClause {
  Pattern pattern;
};

struct SetItem {
  struct Property {  // target.key = value
    Expression target;
    std::string key;
    Expression value;
  };
  struct AllProperties {   // variable = value
    std::string variable;  // raw
    Expression value;
  };
  struct MergeProperties {  // variable += value
    std::string variable;   // raw
    Expression value;
  };
  struct Labels {          // variable:Label1:Label2
    std::string variable;  // raw
    std::vector<std::string> labels;
  };
  std::variant<Property, AllProperties, MergeProperties, Labels> value;
};

struct SetClause {
  std::vector<SetItem> items;
};

struct MergeClause {
  PatternPart pattern;
  // The items of every ON CREATE (ON MATCH) action, in text order; absent without one.
  std::optional<SetClause> on_create;
  std::optional<SetClause> on_match;
};

struct DeleteClause {
  std::vector<Expression> expressions;
  bool detach = false;
};

struct RemoveItem {
  struct Labels {
    std::string variable;  // raw
    std::vector<std::string> labels;
  };
  struct Property {
    Expression target;
    std::string key;
  };
  std::variant<Labels, Property> value;
};

struct RemoveClause {
  std::vector<RemoveItem> items;
};

struct ProjectionItem {
  Expression expression;
  std::optional<std::string> alias;          // unescaped
  std::optional<std::string> original_text;  // the expression as written, trimmed
};

struct ProjectionItems {
  struct All {};
  struct Explicit {
    std::vector<ProjectionItem> items;
  };
  std::variant<All, Explicit> value;

  bool is_all() const { return std::holds_alternative<All>(value); }
};

struct OrderItem {
  Expression expression;
  SortDirection direction = SortDirection::Ascending;
};

// The body shared by WITH and RETURN.
struct Projection {
  bool distinct = false;
  ProjectionItems items;
  // `RETURN *, a AS b`: every visible column, then the listed items. Items are then Explicit;
  // a lone `*` is items All with this flag false. The debug text shows it only when set.
  bool has_star = false;
  std::optional<std::vector<OrderItem>> order_by;  // absent without ORDER BY, never empty
  std::optional<Expression> skip;
  std::optional<Expression> limit;
};

struct WithClause {
  Projection projection;
  std::optional<Expression> where_clause;
};

struct ReturnClause {
  Projection projection;
};

struct UnwindClause {
  Expression expression;
  std::string variable;  // unescaped
};

struct ForeachUpdate;

struct ForeachClause {
  std::string variable;  // unescaped
  Expression expression;
  std::vector<ForeachUpdate> clauses;
};

enum class ForeachUpdateKind { Create, Merge, Set, Delete, Remove, Foreach };

// The update clauses allowed inside FOREACH; note Set precedes Delete here, unlike in Clause.
struct ForeachUpdate {
  std::variant<CreateClause, MergeClause, SetClause, DeleteClause, RemoveClause, ForeachClause>
      value;

  ForeachUpdateKind kind() const { return static_cast<ForeachUpdateKind>(value.index()); }
};

struct ProcedureCall {
  std::vector<std::string> namespace_parts;  // printed as `namespace`; unescaped
  std::string name;                          // unescaped
  std::vector<Expression> arguments;
};

struct YieldItem {
  std::string name;                  // raw
  std::optional<std::string> alias;  // raw
};

struct YieldItems {
  struct All {};
  struct Explicit {
    std::vector<YieldItem> items;
  };
  std::variant<All, Explicit> value;
};

struct YieldClause {
  YieldItems items;
  std::optional<Expression> where_clause;
};

struct CallClause {
  ProcedureCall procedure;
  std::optional<YieldClause> yield_items;  // absent without YIELD
};

// ----- Clauses, queries, statements

enum class ClauseKind {
  Match,
  OptionalMatch,
  Create,
  Merge,
  Delete,
  Set,
  Remove,
  With,
  Return,
  Unwind,
  Foreach,
  Call,
};

// Match and OptionalMatch share MatchClause, so the variant holds that type twice: tell them
// apart with kind() and reach the payload with std::get<index> or the accessors.
struct Clause {
  using Node =
      std::variant<MatchClause, MatchClause, CreateClause, MergeClause, DeleteClause, SetClause,
                   RemoveClause, WithClause, ReturnClause, UnwindClause, ForeachClause, CallClause>;
  Node value;

  template <ClauseKind K, class Payload>
  static Clause make(Payload payload) {
    return Clause{Node(std::in_place_index<static_cast<std::size_t>(K)>, std::move(payload))};
  }

  ClauseKind kind() const { return static_cast<ClauseKind>(value.index()); }
  // The MatchClause of a Match or OptionalMatch clause, else nullptr.
  const MatchClause* match() const;
  // REQUIRES: kind() == K.
  template <ClauseKind K>
  const auto& get() const {
    return std::get<static_cast<std::size_t>(K)>(value);
  }
  template <ClauseKind K>
  auto& get() {
    return std::get<static_cast<std::size_t>(K)>(value);
  }
};

struct SingleQuery {
  std::vector<Clause> clauses;
};

struct Query {
  std::vector<SingleQuery> parts;  // at least one
  bool union_all = false;          // decided by the last UNION's ALL
};

struct Statement {
  std::variant<Query, SchemaCommand> value;

  const Query* query() const { return std::get_if<Query>(&value); }
};

// ----- Lookups

// Namespace parts and name joined with "."; the name alone without a namespace.
std::string procedure_full_name(const ProcedureCall& call);
// A query of one part, `union_all` false.
Query query_of_single(SingleQuery single);

}  // namespace tarn::ast
