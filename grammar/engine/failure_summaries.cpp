// Precomputed outcomes of normal rules that fail on their first byte.
#include "grammar/engine/failure_summaries.h"

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {
namespace {

// True when nothing that can run before the rule consumes input is a lookahead or SOI, whose
// outcome could depend on more than the first byte. Atomic rules record nothing inside, so
// their own lookaheads do not matter.
bool lead_is_plain(const CompiledGrammar& grammar, const std::vector<bool>& nullable, RuleId rule) {
  std::vector<bool> seen(grammar.rules.size(), false);
  std::function<bool(ExprId)> plain = [&](ExprId id) -> bool {
    const Expr& expr = grammar.exprs[id];
    switch (expr.kind) {
      case ExprKind::Sequence:
        for (std::uint32_t i = 0; i < expr.b; ++i) {
          ExprId child = grammar.children[expr.a + i];
          if (!plain(child)) return false;
          if (!nullable[child]) break;
        }
        return true;
      case ExprKind::Choice:
        for (std::uint32_t i = 0; i < expr.b; ++i) {
          if (!plain(grammar.children[expr.a + i])) return false;
        }
        return true;
      case ExprKind::Optional:
      case ExprKind::ZeroOrMore:
      case ExprKind::OneOrMore:
        return plain(expr.a);
      case ExprKind::NotPredicate:
      case ExprKind::AndPredicate:
      case ExprKind::StartOfInput:
        return false;
      case ExprKind::RuleRef: {
        const RuleDef& target = grammar.rules[expr.a];
        if (target.kind == RuleKind::Atomic || target.kind == RuleKind::SilentAtomic) return true;
        if (seen[expr.a]) return true;
        seen[expr.a] = true;
        return plain(target.body);
      }
      default:
        return true;
    }
  };
  return plain(grammar.rules[rule].body);
}

// For each byte, the smallest byte the grammar cannot tell from it on a one-byte text: every
// one-byte literal (exact or folded), every character range and every first-byte set treats
// the two alike. A rule failing at either records the same, so it is run once per class.
std::array<unsigned, 256> byte_representatives(const CompiledGrammar& grammar) {
  auto fold = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  // One character per test, '1' where the byte passes it.
  std::map<std::string, unsigned> first_of_signature;
  std::array<unsigned, 256> representative{};
  std::string signature;
  for (unsigned byte = 0; byte < 256; ++byte) {
    signature.clear();
    auto add = [&](bool passes) { signature.push_back(passes ? '1' : '0'); };
    add(grammar.skip_first.bytes.test(byte));
    for (const RuleDef& rule : grammar.rules) add(rule.first.bytes.test(byte));
    for (const Expr& expr : grammar.exprs) {
      switch (expr.kind) {
        case ExprKind::Literal:
          add(expr.b > 0 && static_cast<unsigned char>(grammar.pool[expr.a]) == byte);
          break;
        case ExprKind::LiteralNoCase:
          add(expr.b > 0 && fold(static_cast<unsigned char>(grammar.pool[expr.a])) == fold(byte));
          break;
        case ExprKind::CharRange:
          add(expr.a <= byte && byte <= expr.b);
          break;
        default:
          break;
      }
    }
    representative[byte] = first_of_signature.emplace(signature, byte).first->second;
  }
  return representative;
}

}  // namespace

void compute_failure_summaries(CompiledGrammar& grammar, const std::vector<bool>& nullable) {
  const std::uint32_t columns = CompiledGrammar::kSummaryColumns;
  grammar.failure_summary.assign(grammar.rules.size() * columns, CompiledGrammar::kNoSummary);
  grammar.summary_pool.clear();
  std::map<std::vector<Rule>, std::uint32_t> pooled;
  const MatchLimits limits{1000, 1'000'000};
  const std::array<unsigned, 256> representative = byte_representatives(grammar);
  for (RuleId rule = 0; rule < grammar.rules.size(); ++rule) {
    const RuleDef& def = grammar.rules[rule];
    if (def.kind != RuleKind::Normal || def.first.nullable ||
        !lead_is_plain(grammar, nullable, rule)) {
      continue;
    }
    for (std::uint32_t column = 0; column < columns; ++column) {
      const bool at_end = column == columns - 1;
      if (!at_end && (def.first.bytes.test(column) || grammar.skip_first.bytes.test(column)))
        continue;
      // Columns run in order, so a class's first column is its representative, already done:
      // the pool fills in the order a run of every column would fill it.
      if (!at_end && representative[column] != column) {
        grammar.failure_summary[rule * columns + column] =
            grammar.failure_summary[rule * columns + representative[column]];
        continue;
      }
      const std::string text = at_end ? std::string() : std::string(1, static_cast<char>(column));
      Matcher matcher(grammar, text, limits);
      std::vector<Rule> attempts = matcher.failure_attempts(rule);
      auto [it, inserted] =
          pooled.emplace(attempts, static_cast<std::uint32_t>(grammar.summary_pool.size()));
      if (inserted) {
        grammar.summary_pool.push_back(static_cast<std::uint16_t>(attempts.size()));
        for (Rule r : attempts) grammar.summary_pool.push_back(static_cast<std::uint16_t>(r));
      }
      grammar.failure_summary[rule * columns + column] = it->second;
    }
  }
}

}  // namespace tarn::grammar::engine
