// The quick pass's tables: each expression's failing work per byte, derived the way the
// matcher's operators run, level by level from the first item that meets the byte.
#include "grammar/engine/quick_tables.h"

#include <map>
#include <optional>

#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {
namespace {

constexpr std::uint32_t kColumns = CompiledGrammar::kDecidedColumns;
constexpr std::uint32_t kEnd = CompiledGrammar::kEndColumn;

// A run decided by the byte: whether it matches (then it consumes nothing), the steps it counts
// and how deep it invokes rules.
// Small, as the builder holds a row per mode and expression: costs stay within
// kMaxDecidedCost, and depths below costs.
struct Outcome {
  std::uint8_t cost = 0;  // 0: not decided by the byte
  bool matches = false;
  std::uint8_t depth = 0;
  bool decided() const { return cost != 0; }
};
using Row = std::array<Outcome, kColumns>;

// `inner` after `steps` more and `levels` more invocations, if it still fits a cell.
Outcome after(std::uint32_t steps, Outcome inner, std::uint32_t levels) {
  if (!inner.decided() || inner.cost + steps > CompiledGrammar::kMaxDecidedCost) return {};
  return {static_cast<std::uint8_t>(inner.cost + steps), inner.matches,
          static_cast<std::uint8_t>(inner.depth + levels)};
}

class TableBuilder {
 public:
  explicit TableBuilder(const CompiledGrammar& grammar) : grammar_(grammar) {
    for (std::size_t mode = 0; mode < 2; ++mode) {
      exprs_[mode].resize(grammar.exprs.size());
      rules_[mode].resize(grammar.rules.size());
    }
  }

  // The leading alternatives of choice `id` that fail on each byte: what a choice may skip
  // once its own step is counted.
  std::array<CompiledGrammar::ChoiceSkip, kColumns> choice_skips(std::size_t mode, ExprId id) {
    std::array<CompiledGrammar::ChoiceSkip, kColumns> skips{};
    const Expr& e = grammar_.exprs[id];
    if (e.kind != ExprKind::Choice || e.byte_class != CompiledGrammar::kNoByteClass) return skips;
    for (std::uint32_t i = 0; i < e.b && i < 255; ++i) {
      const Row& next = item(mode, grammar_.children[e.a + i]);
      for (std::uint32_t c = 0; c <= kEnd; ++c) {
        CompiledGrammar::ChoiceSkip& skip = skips[c];
        if (skip.alternatives != i || !next[c].decided() || next[c].matches ||
            skip.cost + next[c].cost > 255) {
          continue;
        }
        skip = {static_cast<std::uint8_t>(i + 1),
                static_cast<std::uint8_t>(skip.cost + next[c].cost),
                std::max(skip.depth, next[c].depth)};
      }
    }
    return skips;
  }

  // Evaluating `id`: the eval step, then the operator.
  const Row& expr(std::size_t mode, ExprId id) { return solve(exprs_[mode][id], mode, id, false); }
  // Invoking `id` directly: the invocation's step, then what the rule's kind does.
  const Row& rule(std::size_t mode, RuleId id) { return solve(rules_[mode][id], mode, id, true); }

 private:
  enum class State : std::uint8_t { Fresh, Running, Done };
  struct Slot {
    State state = State::Fresh;
    Row row{};
  };

  const Row& solve(Slot& slot, std::size_t mode, std::uint32_t id, bool is_rule) {
    if (slot.state == State::Done) return slot.row;
    if (slot.state == State::Running) return undecided_;  // only through left recursion
    slot.state = State::Running;
    // Filled in place: the slots never move (their vectors are sized once), and rows stay off
    // the stack, which the grammar may be loaded on a small thread stack.
    if (is_rule) {
      rule_row(mode, id, slot.row);
    } else {
      expr_row(mode, id, slot.row);
    }
    slot.state = State::Done;
    return slot.row;
  }

  // Sequences and choices invoke a rule item directly, without an eval step of its own.
  const Row& item(std::size_t mode, ExprId id) {
    const Expr& e = grammar_.exprs[id];
    return e.kind == ExprKind::RuleRef ? rule(mode, e.a) : expr(mode, id);
  }

  bool cannot_begin(const RuleDef& rule, std::uint32_t column) const {
    if (column == kEnd) return !rule.first.nullable;
    return !rule.first.admits(static_cast<unsigned char>(column));
  }

  // The skip between items moves on a byte that can begin whitespace or a comment.
  bool skip_moves(std::size_t mode, std::uint32_t column) const {
    return mode == CompiledGrammar::kPlainMode && column != kEnd &&
           grammar_.skip_first.bytes.test(column);
  }

  static void every_column(Row& row, Outcome outcome) {
    for (std::uint32_t c = 0; c <= kEnd; ++c) row[c] = outcome;
  }

  // Both fill `row`, which starts undecided.
  void expr_row(std::size_t mode, ExprId id, Row& row) {
    const Expr& e = grammar_.exprs[id];
    const std::size_t atomic = CompiledGrammar::kAtomicMode;
    auto fold = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    switch (e.kind) {
      case ExprKind::Sequence: {
        // Items run in turn at the same byte while they match empty; the first that fails
        // ends the sequence.
        every_column(row, {1, true, 0});
        for (std::uint32_t i = 0; i < e.b; ++i) {
          const Row& next = item(mode, grammar_.children[e.a + i]);
          for (std::uint32_t c = 0; c <= kEnd; ++c) {
            if (!row[c].decided() || !row[c].matches) continue;
            if (i > 0 && skip_moves(mode, c)) {
              row[c] = {};
              continue;
            }
            const Outcome sum = after(row[c].cost, next[c], 0);
            row[c] = sum.decided()
                         ? Outcome{sum.cost, sum.matches, std::max(row[c].depth, sum.depth)}
                         : Outcome{};
          }
        }
        break;
      }
      case ExprKind::Choice: {
        if (e.byte_class != CompiledGrammar::kNoByteClass) {
          // Decided by its table; the failing alternatives it counts invoke nothing.
          const ByteClass& table = grammar_.byte_classes[e.byte_class];
          for (std::uint32_t c = 0; c < 128; ++c) {
            if (!table.matches.test(c)) row[c] = after(1, {table.steps[c], false, 0}, 0);
          }
          row[kEnd] = after(1, {static_cast<std::uint8_t>(table.steps_at_end), false, 0}, 0);
          break;
        }
        // Alternatives run in turn while they fail; the first that matches ends the choice.
        every_column(row, {1, false, 0});
        for (std::uint32_t i = 0; i < e.b; ++i) {
          const Row& next = item(mode, grammar_.children[e.a + i]);
          for (std::uint32_t c = 0; c <= kEnd; ++c) {
            if (!row[c].decided() || row[c].matches) continue;
            const Outcome sum = after(row[c].cost, next[c], 0);
            row[c] = sum.decided()
                         ? Outcome{sum.cost, sum.matches, std::max(row[c].depth, sum.depth)}
                         : Outcome{};
          }
        }
        break;
      }
      case ExprKind::Optional:
      case ExprKind::ZeroOrMore: {
        // Both match once their child fails; an optional child matching empty matches too.
        const Row& child = expr(mode, e.a);
        for (std::uint32_t c = 0; c <= kEnd; ++c) {
          if (!child[c].decided()) continue;
          if (e.kind == ExprKind::ZeroOrMore && child[c].matches) continue;
          row[c] = after(1, child[c], 0);
          row[c].matches = row[c].decided();
        }
        break;
      }
      case ExprKind::OneOrMore: {
        const Row& child = expr(mode, e.a);
        for (std::uint32_t c = 0; c <= kEnd; ++c) {
          if (child[c].decided() && !child[c].matches) row[c] = after(1, child[c], 0);
        }
        break;
      }
      case ExprKind::NotPredicate:
      case ExprKind::AndPredicate: {
        // Outside atomic rules a lookahead changes what normal rules do: left to the pass.
        if (mode != atomic) break;
        const Row& child = expr(atomic, e.a);
        for (std::uint32_t c = 0; c <= kEnd; ++c) {
          row[c] = after(1, child[c], 0);
          if (e.kind == ExprKind::NotPredicate && row[c].decided())
            row[c].matches = !row[c].matches;
        }
        break;
      }
      case ExprKind::Literal:
      case ExprKind::LiteralNoCase:
        if (e.b == 0) {
          every_column(row, {1, true, 0});
          break;
        }
        row[kEnd] = {1, false, 0};
        for (std::uint32_t c = 0; c < 128; ++c) {
          const unsigned first = static_cast<unsigned char>(grammar_.pool[e.a]);
          const bool differs = e.kind == ExprKind::Literal ? first != c : fold(first) != fold(c);
          if (differs) row[c] = {1, false, 0};
        }
        break;
      case ExprKind::CharRange:
        row[kEnd] = {1, false, 0};
        for (std::uint32_t c = 0; c < 128; ++c) {
          if (c < e.a || c > e.b) row[c] = {1, false, 0};
        }
        break;
      case ExprKind::AnyChar:
        row[kEnd] = {1, false, 0};
        break;
      case ExprKind::RuleRef: {
        const Row& invoked = rule(mode, e.a);
        for (std::uint32_t c = 0; c <= kEnd; ++c) row[c] = after(1, invoked[c], 0);
        break;
      }
      case ExprKind::StartOfInput:  // decided by the position, not the byte
        break;
    }
  }

  void rule_row(std::size_t mode, RuleId id, Row& row) {
    const RuleDef& rule = grammar_.rules[id];
    const bool atomic = mode == CompiledGrammar::kAtomicMode;
    if (rule.kind == RuleKind::Silent || rule.kind == RuleKind::SilentAtomic) {
      const std::size_t body_mode =
          rule.kind == RuleKind::SilentAtomic ? CompiledGrammar::kAtomicMode : mode;
      const Row& body = expr(body_mode, rule.body);
      for (std::uint32_t c = 0; c <= kEnd; ++c) {
        row[c] = atomic && cannot_begin(rule, c) ? Outcome{1, false, 1} : after(1, body[c], 1);
      }
      return;
    }
    const bool summarised =
        !atomic && rule.kind == RuleKind::Normal && !grammar_.failure_summary.empty();
    const bool runs_atomically = atomic || rule.kind == RuleKind::Atomic;
    const std::size_t body_mode =
        rule.kind == RuleKind::Atomic ? CompiledGrammar::kAtomicMode : mode;
    const Row& body = expr(body_mode, rule.body);
    for (std::uint32_t c = 0; c <= kEnd; ++c) {
      if (summarised) {
        const std::uint32_t column = c == kEnd ? CompiledGrammar::kSummaryColumns - 1 : c;
        if (grammar_.failure_summary[id * CompiledGrammar::kSummaryColumns + column] !=
            CompiledGrammar::kNoSummary) {
          row[c] = {1, false, 1};
          continue;
        }
      }
      if (runs_atomically && cannot_begin(rule, c)) {
        row[c] = {1, false, 1};
        continue;
      }
      // A run that long is remembered, which the pass must see happen; a match outside atomic
      // rules records a node.
      if (!body[c].decided() || body[c].cost >= Matcher::kMemoMinSteps) continue;
      if (body[c].matches && !atomic) continue;
      row[c] = after(1, body[c], 1);
    }
  }

  const CompiledGrammar& grammar_;
  std::array<std::vector<Slot>, 2> exprs_;
  std::array<std::vector<Slot>, 2> rules_;
  const Row undecided_{};
};

}  // namespace

void compute_quick_tables(CompiledGrammar& grammar) {
  TableBuilder builder(grammar);
  grammar.decided_rows.assign(kColumns, 0);
  std::map<std::array<std::uint8_t, kColumns>, std::uint16_t> row_ids;
  row_ids.emplace(std::array<std::uint8_t, kColumns>{}, 0);
  bool overflowed = false;
  auto place = [&](const Row& row) {
    CompiledGrammar::Decided decided;
    std::array<std::uint8_t, kColumns> cells{};
    for (std::uint32_t c = 0; c < kColumns; ++c) {
      if (!row[c].decided()) continue;
      cells[c] = static_cast<std::uint8_t>(row[c].cost |
                                           (row[c].matches ? CompiledGrammar::kDecidedMatch : 0));
      // Each invocation counts a step, so the depth is below the cost and fits.
      decided.depth =
          static_cast<std::uint8_t>(std::max<std::uint32_t>(decided.depth, row[c].depth));
    }
    auto found = row_ids.find(cells);
    if (found == row_ids.end()) {
      if (row_ids.size() > 0xFFFF) {
        overflowed = true;
        return CompiledGrammar::Decided{};
      }
      const auto next = static_cast<std::uint16_t>(row_ids.size());
      found = row_ids.emplace(cells, next).first;
      grammar.decided_rows.insert(grammar.decided_rows.end(), cells.begin(), cells.end());
    }
    decided.row = found->second;
    if (decided.row == 0) decided.depth = 0;
    return decided;
  };
  for (std::size_t mode = 0; mode < 2; ++mode) {
    grammar.expr_decided[mode].resize(grammar.exprs.size());
    grammar.rule_decided[mode].resize(grammar.rules.size());
    for (ExprId id = 0; id < grammar.exprs.size(); ++id)
      grammar.expr_decided[mode][id] = place(builder.expr(mode, id));
    for (RuleId id = 0; id < grammar.rules.size(); ++id)
      grammar.rule_decided[mode][id] = place(builder.rule(mode, id));
  }
  grammar.undecided.assign(std::max(grammar.exprs.size(), grammar.rules.size()), {});
  // Skips, deduplicated the same way; a choice whose rows overflow skips nothing.
  grammar.choice_skip_rows.assign(kColumns, {});
  auto key = [](const CompiledGrammar::ChoiceSkip& skip) {
    return static_cast<std::uint32_t>(skip.alternatives) | (skip.cost << 8) | (skip.depth << 16);
  };
  std::map<std::array<std::uint32_t, kColumns>, std::uint16_t> skip_ids;
  skip_ids.emplace(std::array<std::uint32_t, kColumns>{}, 0);
  for (std::size_t mode = 0; mode < 2; ++mode) {
    grammar.choice_skip[mode].assign(grammar.exprs.size(), 0);
    for (ExprId id = 0; id < grammar.exprs.size(); ++id) {
      const Expr& e = grammar.exprs[id];
      if (e.kind != ExprKind::Choice || e.byte_class != CompiledGrammar::kNoByteClass) continue;
      const auto skips = builder.choice_skips(mode, id);
      std::array<std::uint32_t, kColumns> keys{};
      for (std::uint32_t c = 0; c < kColumns; ++c) keys[c] = key(skips[c]);
      auto found = skip_ids.find(keys);
      if (found == skip_ids.end()) {
        if (skip_ids.size() > 0xFFFF) continue;
        found = skip_ids.emplace(keys, static_cast<std::uint16_t>(skip_ids.size())).first;
        grammar.choice_skip_rows.insert(grammar.choice_skip_rows.end(), skips.begin(), skips.end());
      }
      grammar.choice_skip[mode][id] = found->second;
    }
  }
  // The pass trusts an undecided entry to rule out summaries and first-byte failures, so the
  // tables are complete or absent.
  if (overflowed) {
    grammar.decided_rows.clear();
    for (std::size_t mode = 0; mode < 2; ++mode) {
      grammar.expr_decided[mode].clear();
      grammar.rule_decided[mode].clear();
    }
  }
}

}  // namespace tarn::grammar::engine
