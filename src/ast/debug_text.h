// The one-line debug text of syntax-tree values. For an Expression it is its identity: two
// expressions are the same exactly when their texts are equal, so every tree difference shows.
//
// Form: a record prints `Type { field: value, ... }`; a choice prints its variant name and, with
// a payload, `(a, b)`; sequences `[a, b]`; pairs `(a, b)`; maps `{"k": v}`; optionals `None` or
// `Some(v)`; texts quoted with escapes; floats in their shortest round-trip form.
#pragma once

#include <string>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "ast/statement.h"

namespace tarn::ast {

// Each appends the text of its argument to `out`.
void fmt_expression_debug(const Expression& expression, std::string& out);
inline void fmt_boxed_expression_debug(const Box<Expression>& expression, std::string& out) {
  fmt_expression_debug(*expression, out);
}
void fmt_literal_debug(const Literal& literal, std::string& out);
void fmt_expression_map_debug(const ExpressionMap& map, std::string& out);

void fmt_pattern_debug(const Pattern& pattern, std::string& out);
void fmt_pattern_part_debug(const PatternPart& part, std::string& out);
void fmt_pattern_element_debug(const PatternElement& element, std::string& out);
void fmt_pattern_chain_debug(const PatternChain& chain, std::string& out);
void fmt_node_pattern_debug(const NodePattern& node, std::string& out);
void fmt_relationship_pattern_debug(const RelationshipPattern& relationship, std::string& out);

void fmt_statement_debug(const Statement& statement, std::string& out);
void fmt_query_debug(const Query& query, std::string& out);
void fmt_clause_debug(const Clause& clause, std::string& out);
void fmt_projection_debug(const Projection& projection, std::string& out);

// Convenience forms returning a fresh text.
std::string debug_text(const Expression& expression);
std::string debug_text(const Pattern& pattern);
std::string debug_text(const PatternChain& chain);
std::string debug_text(const Statement& statement);
std::string debug_text(const Clause& clause);
std::string debug_text(const Projection& projection);

}  // namespace tarn::ast
