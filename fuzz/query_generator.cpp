/*
 * Turns a byte string into query text by walking the compiled grammar down from the statement
 * rule. rule() and expr() call each other: rule() handles what is particular to a rule, expr()
 * expands its body and appends to one output string. Decisions draw on the input bytes in order
 * through pick(), so the same bytes give the same text. Depth, output length and pattern weight
 * are shared by the whole walk; while one is past its limit, closing() steers choices to the
 * shallowest way out, using a cost table computed beforehand.
 */
#include "query_generator.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "grammar/cypher_grammar.h"
#include "grammar/rule.h"

namespace tarn::fuzz {
namespace {

using grammar::Rule;
using grammar::engine::CompiledGrammar;
using grammar::engine::Expr;
using grammar::engine::ExprId;
using grammar::engine::ExprKind;
using grammar::engine::RuleId;
using grammar::engine::RuleKind;

// A byte selects an entry by remainder, so adding or reordering entries in these tables changes
// the query a saved input stands for. Entry 0 is also the answer once the bytes run out.
constexpr std::array<std::string_view, 12> kNames = {"a", "b", "c", "n", "x", "A",
                                                     "B", "R", "S", "k", "v", "l"};
constexpr std::array<std::string_view, 36> kFunctions = {"size",
                                                         "toInteger",
                                                         "toFloat",
                                                         "toString",
                                                         "coalesce",
                                                         "range",
                                                         "head",
                                                         "last",
                                                         "tail",
                                                         "keys",
                                                         "labels",
                                                         "type",
                                                         "id",
                                                         "count",
                                                         "collect",
                                                         "sum",
                                                         "avg",
                                                         "min",
                                                         "max",
                                                         "nodes",
                                                         "relationships",
                                                         "length",
                                                         "abs",
                                                         "properties",
                                                         "startNode",
                                                         "endNode",
                                                         "reverse",
                                                         "split",
                                                         "substring",
                                                         "replace",
                                                         "date",
                                                         "duration",
                                                         "datetime",
                                                         "percentileCont",
                                                         "stDev",
                                                         "exists"};
constexpr std::array<std::string_view, 7> kIntegers = {"0", "1", "2", "3", "-1", "10", "0x10"};
constexpr std::array<std::string_view, 5> kStrings = {"'x'", "'y'", "''", "'a\\nb'", "\"k\""};
constexpr std::array<std::string_view, 3> kProcedures = {"db.labels", "db.relationshipTypes",
                                                         "db.propertyKeys"};

// Soft limits: passing one does not cut the text off, it only makes the rest of the derivation
// close, so the output can end up longer than kMaxLength.
constexpr int kMaxDepth = 40;
constexpr std::size_t kMaxLength = 1500;
// Pattern parts, relationship steps and variable lengths multiply a query's rows: past this
// weight the query closes, so no input can ask for a product of rows that only exhausts the
// run's time or memory limit (results grow exponentially with the pattern, even on a tiny graph).
constexpr int kMaxPatternWeight = 5;
// A quarter of the int range, so that adding 1 for a rule level cannot overflow.
constexpr int kUnreachable = std::numeric_limits<int>::max() / 4;

class Generator {
 public:
  Generator(const CompiledGrammar& grammar, std::span<const std::uint8_t> choices)
      : grammar_(grammar), choices_(choices), rule_cost_(costs_of(grammar)) {}

  std::string run(RuleId start) {
    rule(start, false);
    return std::move(out_);
  }

 private:
  // Fewest rule levels any derivation of each rule needs: how a closing derivation chooses.
  // Computed once; the grammar never changes.
  static const std::vector<int>& costs_of(const CompiledGrammar& grammar) {
    static const std::vector<int> costs = [&] {
      std::vector<int> cost(grammar.rules.size(), kUnreachable);
      // Repeats until nothing changes, because a rule may refer to one with a higher id. Costs
      // start unreachable and only fall, so the loop ends. A rule whose body is a literal costs 1,
      // and a rule that merely refers to it costs 2.
      for (bool changed = true; changed;) {
        changed = false;
        for (RuleId id = 0; id < grammar.rules.size(); ++id) {
          const int now =
              std::min(kUnreachable, 1 + expr_cost(grammar, cost, grammar.rules[id].body));
          if (now < cost[id]) {
            cost[id] = now;
            changed = true;
          }
        }
      }
      return cost;
    }();
    return costs;
  }

  int expr_cost(ExprId id) const { return expr_cost(grammar_, rule_cost_, id); }

  // Static, with the table passed in, because costs_of() calls it while the table is still being
  // filled. A sequence takes its maximum, since cost measures depth and not length: items of 2 and
  // 5 cost 5, while a choice between them costs 2. Optional and zero-or-more items cost 0 because
  // closing leaves them out.
  static int expr_cost(const CompiledGrammar& grammar_, const std::vector<int>& rule_cost_,
                       ExprId id) {
    const Expr& expr = grammar_.exprs[id];
    const ExprId* children = grammar_.children.data() + expr.a;
    switch (expr.kind) {
      case ExprKind::Sequence: {
        int cost = 0;
        for (std::uint32_t i = 0; i < expr.b; ++i)
          cost = std::max(cost, expr_cost(grammar_, rule_cost_, children[i]));
        return cost;
      }
      case ExprKind::Choice: {
        int cost = kUnreachable;
        for (std::uint32_t i = 0; i < expr.b; ++i)
          cost = std::min(cost, expr_cost(grammar_, rule_cost_, children[i]));
        return cost;
      }
      case ExprKind::OneOrMore:
        return expr_cost(grammar_, rule_cost_, expr.a);
      case ExprKind::RuleRef:
        return rule_cost_[expr.a];
      default:
        return 0;
    }
  }

  // Uses one byte per real decision and none when there is only one option. With count 3, a byte
  // of 7 gives 1.
  std::uint32_t pick(std::uint32_t count) {
    if (count <= 1 || next_ >= choices_.size()) return 0;
    return choices_[next_++] % count;
  }
  // Length and weight never shrink, so closing for either lasts to the end; depth falls again as
  // rules return, and free choice then resumes.
  bool closing() const {
    return depth_ > kMaxDepth || out_.size() > kMaxLength || pattern_weight_ > kMaxPatternWeight;
  }

  template <std::size_t N>
  void word(const std::array<std::string_view, N>& words) {
    out_ += words[pick(N)];
  }

  void rule(RuleId id, bool atomic) {
    switch (static_cast<Rule>(id)) {
      case Rule::symbol:
        return word(kNames);
      case Rule::function_name:
        return word(kFunctions);
      case Rule::procedure_name:
        return word(kProcedures);
      case Rule::integer_literal:
        return word(kIntegers);
      case Rule::string_literal:
        return word(kStrings);
      // Weight is added before the body is expanded, so the part that crosses the limit is itself
      // closed. Four parts or steps and one range literal make 6, which is past 5.
      case Rule::pattern_part:
      case Rule::pattern_element_chain:
        ++pattern_weight_;
        break;
      case Rule::range_literal:
        pattern_weight_ += 2;
        break;
      default:
        break;
    }
    const auto& definition = grammar_.rules[id];
    ++depth_;
    // Atomic is inherited: rules nested in an atomic one also get no blanks between their items.
    expr(definition.body, atomic || definition.kind == RuleKind::Atomic ||
                              definition.kind == RuleKind::SilentAtomic);
    --depth_;
  }

  // Checking the last character keeps an omitted item from leaving two blanks: "a", an absent
  // optional, then "b" gives "a b".
  void separate(bool atomic) {
    if (!atomic && !out_.empty() && out_.back() != ' ') out_ += ' ';
  }

  void expr(ExprId id, bool atomic) {
    const Expr& e = grammar_.exprs[id];
    const ExprId* children = grammar_.children.data() + e.a;
    switch (e.kind) {
      case ExprKind::Sequence:
        for (std::uint32_t i = 0; i < e.b; ++i) {
          if (i > 0) separate(atomic);
          expr(children[i], atomic);
        }
        return;
      case ExprKind::Choice: {
        std::uint32_t chosen = pick(e.b);
        if (closing()) {
          int best = kUnreachable;
          for (std::uint32_t i = 0; i < e.b; ++i) {
            // While closing, each rule reference followed costs less than the rule containing it,
            // which is what makes the recursion end. Ties go to the earliest alternative.
            if (const int cost = expr_cost(children[i]); cost < best) {
              best = cost;
              chosen = i;
            }
          }
        }
        return expr(children[chosen], atomic);
      }
      case ExprKind::Optional:
        if (!closing() && pick(2) == 1) expr(e.a, atomic);
        return;
      case ExprKind::ZeroOrMore:
      case ExprKind::OneOrMore: {
        // Zero to two repetitions, or one to three for OneOrMore; closing takes the minimum
        // without using a byte.
        std::uint32_t count = closing() ? 0 : pick(3);
        if (e.kind == ExprKind::OneOrMore) ++count;
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i > 0) separate(atomic);
          expr(e.a, atomic);
        }
        return;
      }
      case ExprKind::Literal:
      case ExprKind::LiteralNoCase:
        out_.append(grammar_.pool, e.a, e.b);
        return;
      case ExprKind::CharRange: {
        // Mostly ASCII: the wider ranges stand for any character.
        const std::uint32_t span = std::min<std::uint32_t>(e.b - e.a + 1, 128);
        // For the range 0 to 9 the span is 10, so a byte of 23 gives the character 3.
        append_utf8(out_, e.a + pick(span));
        return;
      }
      case ExprKind::AnyChar:
        out_ += 'a';
        return;
      // These consume no characters when matching, so they add none; their condition is not
      // consulted here.
      case ExprKind::NotPredicate:
      case ExprKind::AndPredicate:
      case ExprKind::StartOfInput:
        return;
      case ExprKind::RuleRef:
        return rule(e.a, atomic);
    }
  }

  const CompiledGrammar& grammar_;
  std::span<const std::uint8_t> choices_;
  std::size_t next_ = 0;
  const std::vector<int>& rule_cost_;
  std::string out_;
  int depth_ = 0;
  int pattern_weight_ = 0;
};

}  // namespace

std::string generate_query(std::span<const std::uint8_t> choices) {
  const auto& grammar = grammar::cypher_grammar();
  if (!grammar) return {};
  // The cast holds because loading the grammar checks that each Rule number equals its rule's
  // index.
  return Generator(*grammar, choices).run(static_cast<RuleId>(Rule::statement));
}

}  // namespace tarn::fuzz
