// The parse entry: runs one rule of the Cypher grammar over a text.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"
#include "grammar/rule.h"

namespace tarn::grammar {

// Parses a prefix of `text` with `start` (only rules that end in EOI, such as `script`, need
// the whole text). On success the tree borrows `text`, which must outlive it. Throws nothing
// but std::bad_alloc: nesting too deep or too much backtracking ends the parse with the custom
// error "call limit reached". Thread-safe: every call owns its state.
[[nodiscard]] std::expected<ParseTree, GrammarError> parse_rule(Rule start, std::string_view text);

}  // namespace tarn::grammar
