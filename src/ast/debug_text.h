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
void append_expression_debug(std::string& out, const Expression& expression);
void append_literal_debug(std::string& out, const Literal& literal);
void append_expression_map_debug(std::string& out, const ExpressionMap& map);

void append_pattern_debug(std::string& out, const Pattern& pattern);
void append_pattern_part_debug(std::string& out, const PatternPart& part);
void append_pattern_element_debug(std::string& out, const PatternElement& element);
void append_pattern_chain_debug(std::string& out, const PatternChain& chain);
void append_node_pattern_debug(std::string& out, const NodePattern& node);
void append_relationship_pattern_debug(std::string& out, const RelationshipPattern& relationship);

void append_statement_debug(std::string& out, const Statement& statement);
void append_query_debug(std::string& out, const Query& query);
void append_clause_debug(std::string& out, const Clause& clause);
void append_projection_debug(std::string& out, const Projection& projection);

// Convenience forms returning a fresh text.
std::string debug_text(const Expression& expression);
std::string debug_text(const Pattern& pattern);
std::string debug_text(const PatternChain& chain);
std::string debug_text(const Statement& statement);
std::string debug_text(const Clause& clause);
std::string debug_text(const Projection& projection);

}  // namespace tarn::ast
