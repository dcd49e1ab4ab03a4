// Shared declarations of the builder's parts. Internal to src/ast: every function takes one
// parse node and returns the built value or the first ParseError, handed up unchanged.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/builder.h"
#include "ast/expression.h"
#include "ast/pattern.h"
#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "grammar/parse_tree.h"
#include "grammar/rule.h"
#include "result/error.h"

namespace tarn::ast::detail {

using grammar::NodeView;
using grammar::Rule;

template <class T>
using Built = std::expected<T, ParseError>;

struct BuildContext {
  std::string_view text;   // the whole query text, for error positions
  int depth = 0;           // syntax-tree levels above the node being built
  StackFloor stack_floor;  // of the thread building
};

// Counts the tree levels a node puts above the children built while the scope lives.
class DepthScope {
 public:
  DepthScope(BuildContext& context, int levels) : context_(context), levels_(levels) {
    context_.depth += levels_;
  }
  ~DepthScope() { context_.depth -= levels_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

  bool too_deep() const { return context_.depth > kMaxTreeDepth || context_.stack_floor.reached(); }

 private:
  BuildContext& context_;
  int levels_;
};

// ----- Errors (builder_errors.cpp)
ParseError unexpected_rule(std::string_view expected, Rule found);
ParseError unexpected_word(std::string_view expected, std::string_view found);
ParseError missing_element(std::string_view what);
ParseError integer_overflow(std::string_view literal_text);
// "call limit reached" at the start of `node`.
ParseError too_deep(const BuildContext& context, NodeView node);

// ----- Node helpers (builder_nodes.cpp)
// The only child of `node`, or none when it has zero or several.
// (Inline: every level of the expression ladder asks.)
inline std::optional<NodeView> single_child(NodeView node) {
  auto children = node.children();
  if (children.empty()) return std::nullopt;
  auto it = children.begin();
  NodeView only = *it;
  ++it;
  if (it != children.end()) return std::nullopt;
  return only;
}
inline std::optional<NodeView> first_child(NodeView node) {
  auto children = node.children();
  if (children.empty()) return std::nullopt;
  return *children.begin();
}
std::vector<NodeView> child_list(NodeView node);
// `text` without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// ----- Statements and clauses (build_statement.cpp, build_clauses.cpp)
Built<Statement> build_statement(BuildContext& context, NodeView node);
Built<Query> build_query(BuildContext& context, NodeView node);
Built<Query> build_regular_query(BuildContext& context, NodeView node);
Built<SingleQuery> build_single_query(BuildContext& context, NodeView node);
Built<Clause> build_match_clause(BuildContext& context, NodeView node);
Built<Clause> build_unwind_clause(BuildContext& context, NodeView node);
Built<Clause> build_with_clause(BuildContext& context, NodeView node);
Built<Clause> build_return_clause(BuildContext& context, NodeView node);
Built<Clause> build_call_clause(BuildContext& context, NodeView node);
Built<CreateClause> build_create_clause(BuildContext& context, NodeView node);
Built<MergeClause> build_merge_clause(BuildContext& context, NodeView node);
Built<DeleteClause> build_delete_clause(BuildContext& context, NodeView node);
Built<ProcedureCall> build_procedure_call(BuildContext& context, NodeView node);
// The condition of a `where_clause`: absent when it holds no expression.
Built<std::optional<Expression>> build_where(BuildContext& context, NodeView node);

// ----- Projections (build_projection.cpp)
Built<Projection> build_projection_body(BuildContext& context, NodeView node);

// ----- Patterns (build_pattern.cpp)
Built<Pattern> build_pattern(BuildContext& context, NodeView node);
Built<PatternPart> build_pattern_part(BuildContext& context, NodeView node);
Built<PatternElement> build_pattern_element(BuildContext& context, NodeView node);
Built<PatternStep> build_chain_step(BuildContext& context, NodeView node);
Built<NodePattern> build_node_pattern(BuildContext& context, NodeView node);
Built<RelationshipPattern> build_relationship_pattern(BuildContext& context, NodeView node);
Built<RelationshipLength> build_range_literal(std::string_view text, NodeView node);
std::vector<std::string> build_node_labels(NodeView node);
Built<Properties> build_properties(BuildContext& context, NodeView node);
Built<ExpressionMap> build_map_literal(BuildContext& context, NodeView node);
std::string parameter_name(NodeView node);
Built<Pattern> build_relationships_pattern(BuildContext& context, NodeView node);

// ----- SET, REMOVE, FOREACH (build_update.cpp)
Built<std::vector<SetItem>> build_set_items(BuildContext& context, NodeView node);
Built<std::vector<RemoveItem>> build_remove_items(BuildContext& context, NodeView node);
Built<ForeachClause> build_foreach_clause(BuildContext& context, NodeView node);

// ----- Expressions (build_operators.cpp, build_postfix.cpp, build_atom.cpp, build_literal.cpp)
Built<Expression> build_expression(BuildContext& context, NodeView node);
Built<Expression> build_postfix_expression(BuildContext& context, NodeView node);
Built<Expression> build_bracket_expression(BuildContext& context, NodeView node);
Built<Expression> build_atom(BuildContext& context, NodeView node);
// variable <- symbol; the atom and bracket-atom forms share it.
Built<Expression> build_variable(NodeView node);
Built<Expression> build_function_invocation(BuildContext& context, NodeView node);
Built<Expression> build_literal(BuildContext& context, NodeView node);
// The text of the number literal that `node` consists of, or none.
std::optional<std::string_view> find_integer_literal_text(NodeView node);
// A number text as an integer literal; the smallest 64-bit value only with its "-".
Built<std::int64_t> parse_integer_text(std::string_view text);

}  // namespace tarn::ast::detail
