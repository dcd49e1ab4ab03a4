// Reads a grammar written in the rule notation, compiles it and checks it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// The notation: one rule per entry, `name, kind: body`, the entry beginning at the start of a
// line and continuing on indented lines; `#` starts a comment line. Kinds: normal, silent,
// atomic, silent atomic. Body items: "lit", ^"lit" (ASCII case-insensitive), 'a'..'z', ANY,
// SOI, rule names, ( ), | (ordered choice), prefix ! and &, postfix ?, *, + and {n}.
// Literals take the escapes \" \\ \' \n \r \t and \u{hex}.
// On failure the text names the first problem found.
[[nodiscard]] std::expected<CompiledGrammar, std::string> load_grammar(std::string_view text);

}  // namespace tarn::grammar::engine
