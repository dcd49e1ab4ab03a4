// Checks run on a compiled grammar before it is used, and the analyses they rest on.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// Every expression's nullability, computed to a fixed point over the rules.
std::vector<bool> nullable_exprs(const CompiledGrammar& grammar);

// Fails when a repetition's child can match empty (an endless loop at run time).
[[nodiscard]] std::expected<void, std::string> check_repetitions(const CompiledGrammar& grammar,
                                                                 const std::vector<bool>& nullable);

// Fails when a rule can invoke itself again without consuming input.
[[nodiscard]] std::expected<void, std::string> check_left_recursion(
    const CompiledGrammar& grammar, const std::vector<bool>& nullable);

// Fills each rule's first-byte set. REQUIRES: no left recursion.
void compute_first_bytes(CompiledGrammar& grammar, const std::vector<bool>& nullable);

// Fills each rule's nesting bound (RuleDef::nesting).
void compute_rule_nesting(CompiledGrammar& grammar);

}  // namespace tarn::grammar::engine
