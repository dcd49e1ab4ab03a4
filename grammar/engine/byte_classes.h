// Tables for choices of single characters (identifier letters, blanks, digits).
#pragma once

#include "grammar/engine/expr.h"

namespace tarn::grammar::engine {

// Gives each Choice whose alternatives all match exactly one character (a one-byte literal,
// exact or without regard to case, a character range, any character) a ByteClass. Those
// choices are most of what a parse evaluates, and the table answers them in one look-up. Also
// sets `whitespace_class` when the whitespace rule is silent and its body such a choice, and
// `comment_fail_steps` when the comment rule's failure can be told by its first byte.
void compute_byte_classes(CompiledGrammar& grammar);

}  // namespace tarn::grammar::engine
