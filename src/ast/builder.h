// The syntax-tree builder: turns the parse tree of a script into statements.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/statement.h"
#include "base/limits.h"
#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"
#include "result/error.h"

namespace tarn::ast {

// Built trees are at most this many levels deep (base/limits.h); a deeper tree is refused with
// the parse error "call limit reached" at the start of the node that would exceed it.
inline constexpr int kMaxTreeDepth = limits::kMaxTreeDepth;

// Names: variables, labels, relationship types, property keys, aliases, function, procedure and
// parameter names are unescaped with symbol_text, so `a b` in backticks and a b name the same
// thing everywhere. Index commands, USING hints and YIELD names keep their text as written.
//
// Builds one statement per `statement` node of a parse from rule `script`, in text order,
// skipping the EOI node. The first error ends the build and nothing is returned. The tree (and
// the text it borrows) is only read; every text in the result is an owned copy.
[[nodiscard]] std::expected<std::vector<Statement>, ParseError> build_statements(
    const grammar::ParseTree& tree);

// The parse error of a failed parse: the parser's display text and position.
ParseError parse_error_of(const grammar::GrammarError& error);

// The name a `symbol` node's text stands for: a text longer than one byte that begins and ends
// with a backtick loses them, and each doubled backtick inside becomes one; any other text is
// returned unchanged.
std::string symbol_text(std::string_view text);

// The first direct child of `node` with `rule`.
std::optional<grammar::NodeView> find_child_node(grammar::NodeView node, grammar::Rule rule);

}  // namespace tarn::ast
