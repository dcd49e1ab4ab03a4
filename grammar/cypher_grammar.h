// The Cypher grammar as the engine runs it: the embedded rule file, loaded and checked once.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "grammar/engine/expr.h"

namespace tarn::grammar {

// The text of grammar/cypher.peg, compiled into the library.
std::string_view cypher_grammar_text();

// Loads `text` and checks it against the `Rule` table: the same rules, in the same order, with
// the same names. On failure the text names the first problem.
[[nodiscard]] std::expected<engine::CompiledGrammar, std::string> load_cypher_grammar(
    std::string_view text);

// The embedded grammar, loaded on first use (thread-safe). An error here is a build fault.
const std::expected<engine::CompiledGrammar, std::string>& cypher_grammar();

}  // namespace tarn::grammar
