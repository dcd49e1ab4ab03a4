// Placeholder entry until the engine lands.
#include "grammar/parser.h"

namespace tarn::grammar {

std::expected<ParseTree, GrammarError> parse_rule(Rule, std::string_view text) {
  return std::unexpected(make_custom_error(text, 0, "grammar not loaded"));
}

}  // namespace tarn::grammar
