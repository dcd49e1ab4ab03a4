// Precomputed failures of the leading alternatives of choices.
#pragma once

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// A choice such as an atom's tries a dozen alternatives that each fail on the first byte by a
// failure summary or their first bytes. Run one by one, each counts one step and records its
// list; together they count one step each and record the lists one after the other, which a
// choice can do at once. Gives each choice where two or more alternatives lead so at some byte
// its row of LeadingFailures (one per byte, and one for the end of the text).
// REQUIRES: failure summaries computed.
void compute_leading_failures(CompiledGrammar& grammar);

}  // namespace tarn::grammar::engine
