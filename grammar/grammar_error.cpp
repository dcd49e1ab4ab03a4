// Position, source line and the six-line display text of a failed parse.
#include "grammar/grammar_error.h"

namespace tarn::grammar {
namespace {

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

std::string shown_source_line(std::string_view input, std::size_t position) {
  std::size_t line_start = input.rfind('\n', position == 0 ? std::string_view::npos : position - 1);
  line_start = (position == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
  std::size_t newline = input.find('\n', position);
  std::size_t line_end = newline == std::string_view::npos ? input.size() : newline + 1;
  std::string_view slice = input.substr(line_start, line_end - line_start);

  bool at_line_end =
      position < input.size() && (input[position] == '\n' || input[position] == '\r');
  std::string shown;
  for (char c : slice) {
    if (c == '\r') {
      if (at_line_end) shown += "\u240D";
    } else if (c == '\n') {
      if (at_line_end) shown += "\u240A";
    } else {
      shown += c;
    }
  }
  return shown;
}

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
  error.source_line = shown_source_line(input, position);
  return error;
}

}  // namespace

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
  std::string s(number.size(), ' ');
  std::string out;
  out += s + "--> " + number + ":" + std::to_string(column) + "\n";
  out += s + " |\n";
  out += number + " | " + source_line + "\n";
  out += s + " | " + underline(source_line, column) + "\n";
  out += s + " |\n";
  out += s + " = " + message_of(*this);
  return out;
}

}  // namespace tarn::grammar
