// Leading failures: the alternatives a choice can skip at a byte, and what skipping records.
#include "grammar/engine/leading_failures.h"

#include <map>
#include <vector>

namespace tarn::grammar::engine {
namespace {

// Appends to `recorded` what the alternative records when it fails at `column` without
// running; false, appending nothing, when it would run there. Outside atomic rules and
// lookaheads, as the matcher's invocation decides.
bool fails_without_running(const CompiledGrammar& grammar, const Expr& alternative,
                           std::uint32_t column, std::vector<std::uint16_t>& recorded) {
  if (alternative.kind != ExprKind::RuleRef) return false;
  const RuleDef& rule = grammar.rules[alternative.a];
  constexpr std::uint32_t kEnd = CompiledGrammar::kSummaryColumns - 1;
  if (rule.kind == RuleKind::Normal) {
    const std::uint32_t at =
        grammar.failure_summary[alternative.a * CompiledGrammar::kSummaryColumns + column];
    if (at == CompiledGrammar::kNoSummary) return false;
    const std::uint16_t* pool = grammar.summary_pool.data() + at;
    // The pool counts a list in 16 bits.
    if (recorded.size() + pool[0] > 0xFFFF) return false;
    recorded.insert(recorded.end(), pool + 1, pool + 1 + pool[0]);
    return true;
  }
  if (rule.kind == RuleKind::Atomic) {
    const bool cannot_begin = column == kEnd ? !rule.first.nullable : !rule.first.admits(column);
    if (!cannot_begin || recorded.size() + 1 > 0xFFFF) return false;
    recorded.push_back(static_cast<std::uint16_t>(alternative.a));
    return true;
  }
  return false;  // a silent rule runs its body
}

}  // namespace

void compute_leading_failures(CompiledGrammar& grammar) {
  grammar.leading_failures.clear();
  if (grammar.failure_summary.empty()) return;
  constexpr std::uint32_t kColumns = CompiledGrammar::kSummaryColumns;
  std::map<std::vector<std::uint16_t>, std::uint32_t> pooled;
  std::vector<LeadingFailures> row(kColumns);
  for (Expr& expr : grammar.exprs) {
    expr.leading_failures = CompiledGrammar::kNoLeadingFailures;
    if (expr.kind != ExprKind::Choice || expr.byte_class != CompiledGrammar::kNoByteClass) continue;
    // Only rule references can fail without running; most choices do not begin with two.
    auto leads_with_rule = [&](std::uint32_t i) {
      const Expr& alternative = grammar.exprs[grammar.children[expr.a + i]];
      if (alternative.kind != ExprKind::RuleRef) return false;
      const RuleKind kind = grammar.rules[alternative.a].kind;
      return kind == RuleKind::Normal || kind == RuleKind::Atomic;
    };
    if (expr.b < 2 || !leads_with_rule(0) || !leads_with_rule(1)) continue;
    bool worth_a_row = false;
    std::vector<std::uint16_t> recorded;
    std::vector<std::uint16_t> previous;  // neighbouring bytes mostly record the same
    std::uint32_t previous_at = 0;
    for (std::uint32_t column = 0; column < kColumns; ++column) {
      recorded.clear();
      std::uint32_t count = 0;
      while (count < expr.b &&
             fails_without_running(grammar, grammar.exprs[grammar.children[expr.a + count]], column,
                                   recorded)) {
        ++count;
      }
      worth_a_row = worth_a_row || count >= 2;
      if (column == 0 || recorded != previous) {
        auto [it, inserted] =
            pooled.emplace(recorded, static_cast<std::uint32_t>(grammar.summary_pool.size()));
        if (inserted) {
          grammar.summary_pool.push_back(static_cast<std::uint16_t>(recorded.size()));
          grammar.summary_pool.insert(grammar.summary_pool.end(), recorded.begin(), recorded.end());
        }
        previous.swap(recorded);
        previous_at = it->second;
      }
      row[column] = LeadingFailures{count, previous_at};
    }
    if (!worth_a_row) continue;
    expr.leading_failures = static_cast<std::uint32_t>(grammar.leading_failures.size() / kColumns);
    grammar.leading_failures.insert(grammar.leading_failures.end(), row.begin(), row.end());
  }
}

}  // namespace tarn::grammar::engine
