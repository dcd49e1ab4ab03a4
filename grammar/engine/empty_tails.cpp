// Empty tails: the bytes where an optional or repeated item fails at once, and what it records.
#include "grammar/engine/empty_tails.h"

#include <map>
#include <vector>

namespace tarn::grammar::engine {
namespace {

constexpr std::uint32_t kEnd = CompiledGrammar::kSummaryColumns - 1;

// Whether the byte (or the end) at `column` takes a single-character test of code point range
// [low, high]; only ASCII bytes and the end are asked.
bool takes(std::uint32_t column, std::uint32_t low, std::uint32_t high) {
  return column != kEnd && low <= column && column <= high;
}

class AtOnce {
 public:
  AtOnce(const CompiledGrammar& grammar, std::uint32_t column)
      : grammar_(grammar), column_(column) {}

  // Whether evaluating `id` (eval: a step, then its operator) fails at the byte without
  // running anything that could depend on more than that byte, adding to `steps` and
  // `recorded` what the evaluation counts and records, as the matcher would outside atomic
  // rules and lookaheads.
  bool evaluation_fails(ExprId id) {
    ++steps;
    const Expr& expr = grammar_.exprs[id];
    switch (expr.kind) {
      case ExprKind::Sequence:
        return item_fails(grammar_.children[expr.a]);
      case ExprKind::Choice:
        return choice_fails(expr);
      case ExprKind::OneOrMore:
        return evaluation_fails(expr.a);
      case ExprKind::Literal:
        return expr.b > 0 &&
               (column_ == kEnd || static_cast<unsigned char>(grammar_.pool[expr.a]) != column_);
      case ExprKind::LiteralNoCase: {
        auto fold = [](std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return expr.b > 0 &&
               (column_ == kEnd ||
                fold(static_cast<unsigned char>(grammar_.pool[expr.a])) != fold(column_));
      }
      case ExprKind::CharRange:
        return !takes(column_, expr.a, expr.b);
      case ExprKind::AnyChar:
        return column_ == kEnd;
      case ExprKind::RuleRef:
        return invocation_fails(expr.a);
      default:  // an empty match, a lookahead, the start of the input
        return false;
    }
  }

  std::uint32_t steps = 0;
  std::vector<std::uint16_t> recorded;

 private:
  // A sequence's or choice's item: rule references are invoked directly, the rest evaluated.
  bool item_fails(ExprId id) {
    const Expr& item = grammar_.exprs[id];
    return item.kind == ExprKind::RuleRef ? invocation_fails(item.a) : evaluation_fails(id);
  }

  bool choice_fails(const Expr& expr) {
    if (expr.byte_class != CompiledGrammar::kNoByteClass) {
      // By table where the byte is ASCII or the end, counting what the alternatives count.
      const ByteClass& table = grammar_.byte_classes[expr.byte_class];
      if (column_ == kEnd) {
        steps += table.steps_at_end;
        return true;
      }
      steps += table.steps[column_];
      return !table.matches.test(column_);
    }
    for (std::uint32_t i = 0; i < expr.b; ++i) {
      if (!item_fails(grammar_.children[expr.a + i])) return false;
    }
    return true;
  }

  // invoke(): a step, then a normal rule's failure summary or an atomic rule's first bytes.
  bool invocation_fails(RuleId rule_id) {
    ++steps;
    const RuleDef& rule = grammar_.rules[rule_id];
    if (rule.kind == RuleKind::Normal) {
      if (grammar_.failure_summary.empty()) return false;
      const std::uint32_t at =
          grammar_.failure_summary[rule_id * CompiledGrammar::kSummaryColumns + column_];
      if (at == CompiledGrammar::kNoSummary) return false;
      const std::uint16_t* pool = grammar_.summary_pool.data() + at;
      recorded.insert(recorded.end(), pool + 1, pool + 1 + pool[0]);
      return true;
    }
    if (rule.kind == RuleKind::Atomic) {
      const bool cannot_begin =
          column_ == kEnd ? !rule.first.nullable : !rule.first.admits(column_);
      if (!cannot_begin) return false;
      recorded.push_back(static_cast<std::uint16_t>(rule_id));
      return true;
    }
    return false;  // a silent rule runs its body a level deeper
  }

  const CompiledGrammar& grammar_;
  std::uint32_t column_;
};

}  // namespace

void compute_empty_tails(CompiledGrammar& grammar) {
  grammar.empty_tails.clear();
  constexpr std::uint32_t kColumns = CompiledGrammar::kSummaryColumns;
  std::map<std::vector<std::uint16_t>, std::uint32_t> pooled;
  std::vector<EmptyTail> row(kColumns);
  for (Expr& expr : grammar.exprs) {
    expr.empty_tail = CompiledGrammar::kNoEmptyTail;
    if (expr.kind != ExprKind::Optional && expr.kind != ExprKind::ZeroOrMore) continue;
    bool worth_a_row = false;
    for (std::uint32_t column = 0; column < kColumns; ++column) {
      row[column] = EmptyTail{};
      if (column >= 0x80 && column != kEnd) continue;
      AtOnce item(grammar, column);
      // The pool counts a list in 16 bits, and the table steps in a byte-sized budget check.
      if (!item.evaluation_fails(expr.a) || item.recorded.size() > 0xFFFF) continue;
      auto [it, inserted] =
          pooled.emplace(item.recorded, static_cast<std::uint32_t>(grammar.summary_pool.size()));
      if (inserted) {
        grammar.summary_pool.push_back(static_cast<std::uint16_t>(item.recorded.size()));
        grammar.summary_pool.insert(grammar.summary_pool.end(), item.recorded.begin(),
                                    item.recorded.end());
      }
      row[column] = EmptyTail{item.steps, it->second};
      worth_a_row = true;
    }
    if (!worth_a_row) continue;
    expr.empty_tail = static_cast<std::uint32_t>(grammar.empty_tails.size() / kColumns);
    grammar.empty_tails.insert(grammar.empty_tails.end(), row.begin(), row.end());
  }
}

}  // namespace tarn::grammar::engine
