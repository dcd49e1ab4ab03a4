// Precomputed empty matches of optional and repeated items that fail on their first byte.
#pragma once

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// After most operands comes a tail, `(OR xor_expression)*` or `predicate_expression?`, whose
// item fails on the next byte before anything runs: its first invocation fails by a failure
// summary or by its first bytes, a literal or a choice of characters does not take the byte.
// Run, the item counts a step per evaluation and invocation and records those failures; the
// tail can count the same steps and record the same list at once. Gives each such Optional and
// ZeroOrMore its row of EmptyTail (one per byte, and one for the end of the text); bytes past
// ASCII always run.
// REQUIRES: failure summaries and byte classes computed.
void compute_empty_tails(CompiledGrammar& grammar);

}  // namespace tarn::grammar::engine
