// Leading failures: the alternatives a choice can skip at a byte, and what skipping records.
#include "grammar/engine/leading_failures.h"

#include <map>
#include <optional>
#include <vector>

namespace tarn::grammar::engine {
namespace {

// What the alternative records when it fails at `column` without running, or nothing when it
// would run there. Outside atomic rules and lookaheads, as the matcher's invocation decides.
std::optional<std::vector<std::uint16_t>> failure_without_running(const CompiledGrammar& grammar,
                                                                  const Expr& alternative,
                                                                  std::uint32_t column) {
  if (alternative.kind != ExprKind::RuleRef) return std::nullopt;
  const RuleDef& rule = grammar.rules[alternative.a];
  constexpr std::uint32_t kEnd = CompiledGrammar::kSummaryColumns - 1;
  if (rule.kind == RuleKind::Normal) {
    const std::uint32_t at =
        grammar.failure_summary[alternative.a * CompiledGrammar::kSummaryColumns + column];
    if (at == CompiledGrammar::kNoSummary) return std::nullopt;
    const std::uint16_t* pool = grammar.summary_pool.data() + at;
    return std::vector<std::uint16_t>(pool + 1, pool + 1 + pool[0]);
  }
  if (rule.kind == RuleKind::Atomic) {
    const bool cannot_begin = column == kEnd ? !rule.first.nullable : !rule.first.admits(column);
    if (!cannot_begin) return std::nullopt;
    return std::vector<std::uint16_t>{static_cast<std::uint16_t>(alternative.a)};
  }
  return std::nullopt;  // a silent rule runs its body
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
    bool worth_a_row = false;
    for (std::uint32_t column = 0; column < kColumns; ++column) {
      std::vector<std::uint16_t> recorded;
      std::uint32_t count = 0;
      for (; count < expr.b; ++count) {
        const Expr& alternative = grammar.exprs[grammar.children[expr.a + count]];
        auto failure = failure_without_running(grammar, alternative, column);
        // The pool counts a list in 16 bits.
        if (!failure || recorded.size() + failure->size() > 0xFFFF) break;
        recorded.insert(recorded.end(), failure->begin(), failure->end());
      }
      worth_a_row = worth_a_row || count >= 2;
      auto [it, inserted] =
          pooled.emplace(recorded, static_cast<std::uint32_t>(grammar.summary_pool.size()));
      if (inserted) {
        grammar.summary_pool.push_back(static_cast<std::uint16_t>(recorded.size()));
        grammar.summary_pool.insert(grammar.summary_pool.end(), recorded.begin(), recorded.end());
      }
      row[column] = LeadingFailures{count, it->second};
    }
    if (!worth_a_row) continue;
    expr.leading_failures = static_cast<std::uint32_t>(grammar.leading_failures.size() / kColumns);
    grammar.leading_failures.insert(grammar.leading_failures.end(), row.begin(), row.end());
  }
}

}  // namespace tarn::grammar::engine
