// Load-time analyses of a compiled grammar: nullability, endless repetition, left recursion and
// the first bytes a rule can begin with.
#include "grammar/engine/grammar_checks.h"

#include <algorithm>
#include <functional>
#include <span>

namespace tarn::grammar::engine {
namespace {

// Works out facts about a compiled grammar by walking its expressions, turns down grammars that
// could run forever, and stores per-rule data for later stages. Nullability comes first, because
// both checks and the first-byte computation take its result as a parameter. The left-recursion
// check has to pass before first bytes are computed, since both follow leading items through rule
// references. The nesting bound needs none of these and copes with recursion. The checks leave the
// grammar as it is and return a message naming a rule, while the compute functions write into its
// RuleDefs.
std::span<const ExprId> children_of(const CompiledGrammar& grammar, const Expr& expr) {
  return std::span<const ExprId>(grammar.children).subspan(expr.a, expr.b);
}

// Judges one expression by the flags its children have so far. A false may therefore turn true in
// a later pass, while a true is final because flags are never cleared.
bool nullable_now(const CompiledGrammar& grammar, const std::vector<bool>& nullable,
                  const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Sequence:
      for (ExprId child : children_of(grammar, expr)) {
        if (!nullable[child]) return false;
      }
      return true;
    case ExprKind::Choice:
      for (ExprId child : children_of(grammar, expr)) {
        if (nullable[child]) return true;
      }
      return false;
    case ExprKind::Optional:
    case ExprKind::ZeroOrMore:
    case ExprKind::NotPredicate:
    case ExprKind::AndPredicate:
    // Predicates and SOI can fail, but when they succeed they consume nothing, which is what
    // nullable means here.
    case ExprKind::StartOfInput:
      return true;
    case ExprKind::OneOrMore:
      return nullable[expr.a];
    case ExprKind::Literal:
    case ExprKind::LiteralNoCase:
      return expr.b == 0;
    case ExprKind::CharRange:
    case ExprKind::AnyChar:
      return false;
    case ExprKind::RuleRef:
      // Reads the flag of the rule's body instead of descending into it, so a recursive rule
      // cannot make this function recurse.
      return nullable[grammar.rules[expr.a].body];
  }
  return false;
}

// Calls `visit` on every expression of a rule's body, parents before children.
void walk(const CompiledGrammar& grammar, ExprId id, const std::function<void(ExprId)>& visit) {
  visit(id);
  const Expr& expr = grammar.exprs[id];
  switch (expr.kind) {
    case ExprKind::Sequence:
    case ExprKind::Choice:
      for (ExprId child : children_of(grammar, expr)) walk(grammar, child, visit);
      break;
    case ExprKind::Optional:
    case ExprKind::ZeroOrMore:
    case ExprKind::OneOrMore:
    case ExprKind::NotPredicate:
    case ExprKind::AndPredicate:
      walk(grammar, expr.a, visit);
      break;
    // A rule reference is visited but not entered, so the walk ends even when rules are recursive.
    // An expression that a parent lists several times is visited once per listing.
    default:
      break;
  }
}

}  // namespace

std::vector<bool> nullable_exprs(const CompiledGrammar& grammar) {
  std::vector<bool> nullable(grammar.exprs.size(), false);
  // Flags only go from false to true, so the loop must end. One pass is not enough when a rule
  // refers to a later one: with bodies a = b and b = "x"?, the first pass sets b, the second sets
  // a, and the third changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < grammar.exprs.size(); ++i) {
      if (!nullable[i] && nullable_now(grammar, nullable, grammar.exprs[i])) {
        nullable[i] = true;
        changed = true;
      }
    }
  }
  return nullable;
}

std::expected<void, std::string> check_repetitions(const CompiledGrammar& grammar,
                                                   const std::vector<bool>& nullable) {
  for (const RuleDef& rule : grammar.rules) {
    bool endless = false;
    walk(grammar, rule.body, [&](ExprId id) {
      const Expr& expr = grammar.exprs[id];
      // An Optional is not tested, as it tries its child at most once. In ("a"?)* the child could
      // succeed at the same position without end.
      if ((expr.kind == ExprKind::ZeroOrMore || expr.kind == ExprKind::OneOrMore) &&
          nullable[expr.a]) {
        endless = true;
      }
    });
    if (endless) {
      return std::unexpected("rule " + rule.name + " repeats an expression that can match empty");
    }
  }
  return {};
}

std::expected<void, std::string> check_left_recursion(const CompiledGrammar& grammar,
                                                      const std::vector<bool>& nullable) {
  for (RuleId start = 0; start < grammar.rules.size(); ++start) {
    // Marks the rules already entered for this start. It keeps the search finite when it meets a
    // cycle that does not contain `start`; such a cycle is found when one of its own rules is the
    // start.
    std::vector<bool> seen(grammar.rules.size(), false);
    bool recursive = false;
    // Visits what can run before the first character is consumed.
    std::function<void(ExprId)> lead = [&](ExprId id) {
      if (recursive) return;
      const Expr& expr = grammar.exprs[id];
      switch (expr.kind) {
        case ExprKind::Sequence:
          for (ExprId child : children_of(grammar, expr)) {
            lead(child);
            // After a nullable item the next one can run at the same position, so the search goes
            // on. The body a = "x"? a is rejected, while in a = "x" a the literal stops the
            // search.
            if (!nullable[child]) break;
          }
          break;
        case ExprKind::Choice:
          for (ExprId child : children_of(grammar, expr)) lead(child);
          break;
        case ExprKind::Optional:
        case ExprKind::ZeroOrMore:
        case ExprKind::OneOrMore:
        // A predicate consumes nothing, yet its child runs at the current position, so a path
        // through a lookahead counts as recursion too.
        case ExprKind::NotPredicate:
        case ExprKind::AndPredicate:
          lead(expr.a);
          break;
        case ExprKind::RuleRef:
          if (expr.a == start) {
            recursive = true;
          } else if (!seen[expr.a]) {
            seen[expr.a] = true;
            lead(grammar.rules[expr.a].body);
          }
          break;
        default:
          break;
      }
    };
    lead(grammar.rules[start].body);
    if (recursive)
      return std::unexpected("rule " + grammar.rules[start].name + " is left-recursive");
  }
  return {};
}

void compute_first_bytes(CompiledGrammar& grammar, const std::vector<bool>& nullable) {
  std::vector<int> state(grammar.rules.size(), 0);  // 0 unseen, 1 in progress, 2 done
  std::function<FirstBytes(ExprId)> first = [&](ExprId id) -> FirstBytes {
    const Expr& expr = grammar.exprs[id];
    FirstBytes out;
    out.nullable = nullable[id];
    switch (expr.kind) {
      case ExprKind::Sequence:
        for (ExprId child : children_of(grammar, expr)) {
          FirstBytes f = first(child);
          out.bytes |= f.bytes;
          // Later items can supply the first byte only while the ones before them may match empty:
          // "a"? "b" "c" gives the bytes a and b, not c.
          if (!f.nullable) break;
        }
        break;
      case ExprKind::Choice:
        for (ExprId child : children_of(grammar, expr)) out.bytes |= first(child).bytes;
        break;
      case ExprKind::Optional:
      case ExprKind::ZeroOrMore:
      case ExprKind::OneOrMore:
        out.bytes = first(expr.a).bytes;
        break;
      // These add no bytes but are nullable, so an enclosing sequence goes on to its next item,
      // and a rule that is nothing but a lookahead admits every byte.
      case ExprKind::NotPredicate:
      case ExprKind::AndPredicate:
      case ExprKind::StartOfInput:
        break;
      case ExprKind::Literal:
      case ExprKind::LiteralNoCase:
        if (expr.b > 0) {
          unsigned char c = static_cast<unsigned char>(grammar.pool[expr.a]);
          out.bytes.set(c);
          if (expr.kind == ExprKind::LiteralNoCase) {
            // ASCII cases lie 32 apart, so ^"k" sets both 107 and 75.
            if (c >= 'a' && c <= 'z') out.bytes.set(c - 32);
            if (c >= 'A' && c <= 'Z') out.bytes.set(c + 32);
          }
        }
        break;
      case ExprKind::CharRange:
        // Only ASCII code points are their own first byte. A range reaching 0x80 or beyond takes
        // every byte from 0xC0 up as a possible UTF-8 lead, which may admit too much but rejects
        // no valid start: 0x61 to 0xE9 sets 0x61..0x7F and 0xC0..0xFF.
        for (std::uint32_t c = expr.a; c <= expr.b && c < 0x80; ++c) out.bytes.set(c);
        if (expr.b >= 0x80) {
          for (unsigned c = 0xC0; c < 0x100; ++c) out.bytes.set(c);
        }
        break;
      case ExprKind::AnyChar:
        out.bytes.set();
        break;
      case ExprKind::RuleRef: {
        RuleDef& rule = grammar.rules[expr.a];
        // Rules are filled on demand, so their order in the grammar does not matter and a finished
        // set is reused.
        if (state[expr.a] == 0) {
          state[expr.a] = 1;
          rule.first = first(rule.body);
          state[expr.a] = 2;
        } else if (state[expr.a] == 1) {
          // Reached again through a path that consumed input first: be permissive.
          out.bytes.set();
          break;
        }
        out.bytes = rule.first.bytes;
        break;
      }
    }
    return out;
  };
  for (RuleId id = 0; id < grammar.rules.size(); ++id) {
    if (state[id] == 0) {
      state[id] = 1;
      grammar.rules[id].first = first(grammar.rules[id].body);
      state[id] = 2;
    }
  }
}

void compute_rule_nesting(CompiledGrammar& grammar) {
  enum class Mark : std::uint8_t { Unvisited, Open, Done };
  std::vector<Mark> marks(grammar.rules.size(), Mark::Unvisited);
  // Depth first over the rules a body invokes; a rule met again while open is recursive, and
  // so is every rule that reaches it.
  std::function<std::uint32_t(RuleId)> nesting_of = [&](RuleId rule) -> std::uint32_t {
    RuleDef& def = grammar.rules[rule];
    if (marks[rule] == Mark::Done) return def.nesting;
    if (marks[rule] == Mark::Open) return RuleDef::kUnbounded;
    marks[rule] = Mark::Open;
    std::uint32_t deepest = 0;
    walk(grammar, def.body, [&](ExprId id) {
      const Expr& expr = grammar.exprs[id];
      // Once the result is unbounded no further reference can change it. Rules passed over here
      // are still reached by the loop at the end.
      if (expr.kind != ExprKind::RuleRef || deepest == RuleDef::kUnbounded) return;
      const std::uint32_t inner = nesting_of(expr.a);
      // The invoked rule itself counts, hence the + 1: a rule without references has 0, one
      // invoking it has 1, and one invoking that has 2. Unbounded is passed on as it is, since
      // adding 1 to it would wrap to 0.
      deepest = inner == RuleDef::kUnbounded ? inner : std::max(deepest, inner + 1);
    });
    marks[rule] = Mark::Done;
    def.nesting = deepest;
    return deepest;
  };
  for (RuleId rule = 0; rule < grammar.rules.size(); ++rule) (void)nesting_of(rule);
}

}  // namespace tarn::grammar::engine
