// Rewrites a user's regular expression into the syntax of the matching engine we link.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// Our patterns treat the shorthand classes as Unicode classes, while the linked engine gives
// them their ASCII meaning. The rewrite replaces, outside and inside bracket classes:
//   \d -> decimal digits of every script          \D -> everything else
//   \w -> letters, marks, digits, connectors      \W -> everything else (outside brackets)
//   \s -> the Unicode White_Space characters      \S -> everything else (outside brackets)
// and spells the named group `(?<name>` as `(?P<name>`. Text inside \Q...\E stays literal.
// Known differences left as they are: \W and \S inside brackets keep the ASCII meaning
// (the engine has no class intersection to express them), and \b and \B are ASCII word
// boundaries (the engine has no look-around to build a Unicode one from).
// Beyond those spellings the rewrite turns no invalid pattern valid and no valid one invalid,
// so the engine's verdict on the result stands for the user's text.
std::string rewrite_regex_pattern(std::string_view pattern);

}  // namespace tarn
