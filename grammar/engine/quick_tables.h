// Runs decided by one byte, precomputed for the quick pass (quick_matcher.h).
#pragma once

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// Fills CompiledGrammar::decided_rows, expr_decided and rule_decided: for each mode,
// expression or rule and byte at the position, the outcome and the work of its run where that
// byte alone decides it (a failure, or a match that consumes nothing), counted exactly as the
// matcher counts it. Left undecided: a rule's run that the matcher would remember (memo.cpp),
// since the quick pass must see it happen, and a match of a rule that records a node.
// REQUIRES: first bytes, byte classes and failure summaries computed; the grammar passed its
// checks (no left recursion, no repetition of what matches empty).
void compute_quick_tables(CompiledGrammar& grammar);

}  // namespace tarn::grammar::engine
