// The builder's error values. Their texts are formed by ParseError itself.
#include "ast/builder_internal.h"
#include "grammar/grammar_error.h"

namespace tarn::ast::detail {

ParseError unexpected_rule(std::string_view expected, Rule found) {
  // The rule is turned into its grammar name, so both functions produce the same kind of error.
  return unexpected_word(expected, grammar::rule_name(found));
}

ParseError unexpected_word(std::string_view expected, std::string_view found) {
  // The views are copied into strings, so the error does not depend on the text they came from.
  return ParseError{ParseError::UnexpectedRule{std::string(expected), std::string(found)}};
}

ParseError missing_element(std::string_view what) {
  return ParseError{ParseError::MissingRequiredElement{std::string(what)}};
}

ParseError integer_overflow(std::string_view literal_text) {
  return ParseError{ParseError::IntegerOverflow{std::string(literal_text)}};
}

ParseError too_deep(const BuildContext& context, NodeView node) {
  // The byte offset is resolved against the whole query text. Going through parse_error_of gives
  // the depth error the same GrammarFailure form as a failed parse.
  return parse_error_of(
      grammar::make_custom_error(context.text, node.start(), "call limit reached"));
}

}  // namespace tarn::ast::detail

namespace tarn::ast {

ParseError parse_error_of(const grammar::GrammarError& error) {
  // Position, line and column are taken over unchanged.
  return ParseError(
      ParseError::GrammarFailure{error.text(), error.position, error.line, error.column});
}

}  // namespace tarn::ast
