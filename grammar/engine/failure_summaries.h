// Precomputed outcomes of normal rules that fail on their first byte.
#pragma once

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// A normal rule whose leading items hold no lookahead fails at once on a byte that cannot begin
// it (nor begin whitespace or a comment), and what it records for the parse error then depends
// on that byte alone: nothing is consumed, and the collapse rule works on counts relative to
// the rule's entry. So the record can be computed once per rule and byte and replayed, which
// keeps trees and error texts exactly as a full run would make them.
// REQUIRES: first bytes computed; the grammar passed its checks.
void compute_failure_summaries(CompiledGrammar& grammar, const std::vector<bool>& nullable);

}  // namespace tarn::grammar::engine
