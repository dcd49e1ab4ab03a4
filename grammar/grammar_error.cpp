// Position, source line and the six-line display text of a failed parse.
#include "grammar/grammar_error.h"

namespace tarn::grammar {
namespace {

// Turns a byte position in a text into an error carrying its line, column and a display copy of
// its source line, and renders that error as text. Both make functions set the kind and its
// payload, then end in located, which counts line and column first because cutting the source line
// needs the column. The later rendering reads only the stored fields, so the input may be gone by
// then. Characters are counted by skipping UTF-8 continuation bytes, the same way in each step, so
// the caret stays under its character.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void locate(std::string_view input, std::size_t position, std::size_t& line, std::size_t& column) {
  line = 1;
  column = 1;
  for (std::size_t i = 0; i < position; ++i) {
    char c = input[i];
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c == '\r' && i + 1 < position && input[i + 1] == '\n') {
      // "\r\n" is one line end; the "\n" of the pair ends the line on the next step.
    } else if (!is_continuation_byte(c)) {
      ++column;
    }
  }
}

constexpr std::string_view kEllipsis = "\u2026";

// The byte offset `count` characters before `position`, stopping at `floor`.
std::size_t chars_before(std::string_view input, std::size_t position, std::size_t floor,
                         std::size_t count) {
  while (position > floor && count > 0) {
    --position;
    while (position > floor && is_continuation_byte(input[position])) --position;
    --count;
  }
  return position;
}

// The byte offset `count` characters after `position`, stopping at `ceiling`.
std::size_t chars_after(std::string_view input, std::size_t position, std::size_t ceiling,
                        std::size_t count) {
  while (position < ceiling && count > 0) {
    ++position;
    while (position < ceiling && is_continuation_byte(input[position])) ++position;
    --count;
  }
  return position;
}

// The line around `position` as shown, and in `caret_column` where `column` stands in it.
std::string shown_source_line(std::string_view input, std::size_t position, std::size_t column,
                              std::size_t& caret_column) {
  // Searching from position - 1 keeps a "\n" at position itself on the line it ends. Position 0
  // has no earlier byte, so the next line ignores the search result there.
  std::size_t line_start = input.rfind('\n', position == 0 ? std::string_view::npos : position - 1);
  line_start = (position == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
  std::size_t newline = input.find('\n', position);
  std::size_t line_end = newline == std::string_view::npos ? input.size() : newline + 1;

  // A long line is cut to a window around the position, at whole characters; the line end is
  // never cut off on its own.
  constexpr std::size_t kAround = GrammarError::kShownAround;
  std::size_t window_start = line_start;
  std::size_t window_end = line_end;
  std::size_t cut_before = 0;  // characters cut off before the window
  // Up to 2 * 150 + 3 = 303 characters, line end included, are shown whole; only a longer line
  // gets a window.
  if (chars_after(input, line_start, line_end, 2 * kAround + 3) != line_end) {
    window_start = chars_before(input, position, line_start, kAround);
    for (std::size_t i = line_start; i < window_start; ++i) {
      if (!is_continuation_byte(input[i])) ++cut_before;
    }
    window_end = chars_after(input, position, line_end, kAround);
    const std::string_view rest = input.substr(window_end, line_end - window_end);
    if (rest.find_first_not_of("\r\n") == std::string_view::npos) window_end = line_end;
  }
  // The added 1 is the leading ellipsis. At column 501 the window starts 150 characters earlier,
  // so 350 are cut and the caret goes to 501 - 350 + 1 = 152.
  caret_column = cut_before == 0 ? column : column - cut_before + 1;
  const bool cut_start = cut_before != 0;
  const bool cut_end = window_end != line_end;
  std::string_view slice = input.substr(window_start, window_end - window_start);

  // Line ends become visible symbols only when the position stands on one, which gives the caret
  // something to point at; otherwise they are dropped.
  bool at_line_end =
      position < input.size() && (input[position] == '\n' || input[position] == '\r');
  std::string shown;
  if (cut_start) shown += kEllipsis;
  for (char c : slice) {
    if (c == '\r') {
      if (at_line_end) shown += "\u240D";
    } else if (c == '\n') {
      if (at_line_end) shown += "\u240A";
    } else {
      shown += c;
    }
  }
  if (cut_end) shown += kEllipsis;
  return shown;
}

// column must be at least 1, since column - 1 is unsigned. Tabs are copied rather than turned into
// blanks, so the caret lines up at any tab width.
std::string underline(std::string_view shown_line, std::size_t column) {
  std::string out;
  std::size_t chars_left = column - 1;
  for (std::size_t i = 0; i < shown_line.size() && chars_left > 0; ++i) {
    char c = shown_line[i];
    if (is_continuation_byte(c)) continue;
    out += c == '\t' ? '\t' : ' ';
    --chars_left;
  }
  out += "^---";
  return out;
}

std::string join_rules(const std::vector<Rule>& rules) {
  std::string out;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Two rules give "a or b", three give "a, b, or c".
    if (i > 0) out += rules.size() == 2 ? " or " : (i + 1 == rules.size() ? ", or " : ", ");
    out += rule_name(rules[i]);
  }
  return out;
}

std::string message_of(const GrammarError& error) {
  if (error.kind == GrammarErrorKind::Custom) return error.message;
  if (!error.unexpected.empty() && !error.expected.empty()) {
    return "unexpected " + join_rules(error.unexpected) + "; expected " +
           join_rules(error.expected);
  }
  if (!error.unexpected.empty()) return "unexpected " + join_rules(error.unexpected);
  if (!error.expected.empty()) return "expected " + join_rules(error.expected);
  return "unknown parsing error";
}

GrammarError located(std::string_view input, std::size_t position, GrammarError error) {
  error.position = position;
  locate(input, position, error.line, error.column);
  error.source_line = shown_source_line(input, position, error.column, error.caret_column);
  return error;
}

}  // namespace

// The lists are stored in the order given; nothing here sorts them or drops duplicates, so the
// caller must do both.
GrammarError make_parsing_error(std::string_view input, std::size_t position,
                                std::vector<Rule> expected, std::vector<Rule> unexpected) {
  GrammarError error;
  error.kind = GrammarErrorKind::Parsing;
  error.expected = std::move(expected);
  error.unexpected = std::move(unexpected);
  return located(input, position, std::move(error));
}

GrammarError make_custom_error(std::string_view input, std::size_t position, std::string message) {
  GrammarError error;
  error.kind = GrammarErrorKind::Custom;
  error.message = std::move(message);
  return located(input, position, std::move(error));
}

std::string GrammarError::text() const {
  std::string number = std::to_string(line);
  // As many blanks as the line number has digits, which lines up the bars.
  std::string s(number.size(), ' ');
  std::string out;
  out += s + "--> " + number + ":" + std::to_string(column) + "\n";
  out += s + " |\n";
  out += number + " | " + source_line + "\n";
  out += s + " | " + underline(source_line, caret_column) + "\n";
  out += s + " |\n";
  out += s + " = " + message_of(*this);
  return out;
}

}  // namespace tarn::grammar
