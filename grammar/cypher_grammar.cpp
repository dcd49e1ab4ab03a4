// Loads the embedded grammar and ties its rules to the `Rule` numbers.
#include "grammar/cypher_grammar.h"

#include "grammar/engine/grammar_loader.h"
#include "grammar/rule.h"

namespace tarn::grammar {

std::expected<engine::CompiledGrammar, std::string> load_cypher_grammar(std::string_view text) {
  auto grammar = engine::load_grammar(text);
  if (!grammar) return grammar;
  // Checked before the names, since the loop below indexes the rules up to kRuleCount.
  if (grammar->rules.size() != kRuleCount) {
    return std::unexpected("the grammar defines " + std::to_string(grammar->rules.size()) +
                           " rules, the rule table has " + std::to_string(kRuleCount));
  }
  // Names are compared by position because callers use a Rule value directly as an index into the
  // rules. Two swapped rules are therefore refused even though both names exist.
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    std::string_view wanted = rule_name(static_cast<Rule>(i));
    if (grammar->rules[i].name != wanted) {
      return std::unexpected("rule " + std::to_string(i) + " is " + grammar->rules[i].name +
                             ", the rule table has " + std::string(wanted));
    }
  }
  return grammar;
}

const std::expected<engine::CompiledGrammar, std::string>& cypher_grammar() {
  // A failed load is kept as well: later calls return the same error without trying again.
  static const std::expected<engine::CompiledGrammar, std::string> kGrammar =
      load_cypher_grammar(cypher_grammar_text());
  return kGrammar;
}

}  // namespace tarn::grammar
