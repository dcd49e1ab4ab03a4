// A failed parse: what was expected at the furthest position reached, and its display text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/rule.h"

namespace tarn::grammar {

enum class GrammarErrorKind {
  Parsing,  // carries `expected` and `unexpected`
  Custom,   // carries `message`
};

struct GrammarError {
  GrammarErrorKind kind = GrammarErrorKind::Parsing;
  std::vector<Rule> expected;    // sorted by rule number, no duplicates
  std::vector<Rule> unexpected;  // sorted by rule number, no duplicates
  std::string message;           // Custom only
  std::size_t position = 0;      // byte offset of the furthest position reached
  std::size_t line = 1;          // 1-based; "\r\n" is one line end
  std::size_t column = 1;        // 1-based, in characters
  std::string source_line;       // the line holding the position, prepared for display
  std::size_t caret_column = 1;  // the column's place in source_line, counted the same way

  // A longer line is shown as a window around the position, each cut end marked by "…", so
  // the text stays small however long the line: at most this many characters before the
  // position and as many from it on.
  static constexpr std::size_t kShownAround = 150;

  // The six-line display text, lines joined by "\n", no line end after the last.
  std::string text() const;
};

// Builds the error for `position` in `input`, filling line, column and source_line.
GrammarError make_parsing_error(std::string_view input, std::size_t position,
                                std::vector<Rule> expected, std::vector<Rule> unexpected);
GrammarError make_custom_error(std::string_view input, std::size_t position, std::string message);

}  // namespace tarn::grammar
