// The parse entry: runs the Cypher grammar under the nesting and work limits.
#include "grammar/parser.h"

#include <limits>

#include "grammar/cypher_grammar.h"
#include "grammar/engine/matcher.h"
#include "grammar/parse_limits.h"

namespace tarn::grammar {

std::expected<ParseTree, GrammarError> parse_rule(Rule start, std::string_view text) {
  const auto& grammar = cypher_grammar();
  if (!grammar)
    return std::unexpected(make_custom_error({}, 0, "grammar failed to load: " + grammar.error()));
  // Positions are 32-bit.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(make_custom_error({}, 0, "call limit reached"));
  }
  const engine::MatchLimits limits = parse_limits(text.size());
  const auto rule = static_cast<engine::RuleId>(start);
  engine::Matcher matcher(*grammar, text, limits);
  return matcher.run(rule);
}

}  // namespace tarn::grammar
