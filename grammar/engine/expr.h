// A grammar compiled to a flat array of expressions: what the matcher interprets.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn::grammar::engine {

using ExprId = std::uint32_t;
using RuleId = std::uint32_t;

enum class ExprKind : std::uint8_t {
  Sequence,       // children[a .. a+b), implicit skipping between items when not atomic
  Choice,         // children[a .. a+b), ordered
  Optional,       // a = child
  ZeroOrMore,     // a = child
  OneOrMore,      // a = child
  NotPredicate,   // a = child; consumes nothing
  AndPredicate,   // a = child; consumes nothing
  Literal,        // literal bytes pool[a .. a+b)
  LiteralNoCase,  // same, ASCII letters compared without regard to case
  CharRange,      // one character with code point in [a, b]
  AnyChar,        // one character
  StartOfInput,   // position 0 only
  RuleRef,        // a = rule id
};

struct Expr {
  ExprKind kind;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  // For a Choice of single characters: its entry in CompiledGrammar::byte_classes.
  std::uint32_t byte_class = 0xFFFFFFFF;
  // For a Choice led by alternatives that can fail without running: its row in
  // CompiledGrammar::leading_failures.
  std::uint32_t leading_failures = 0xFFFFFFFF;
  // For an Optional or a ZeroOrMore whose item fails at some bytes without running: its row in
  // CompiledGrammar::empty_tails.
  std::uint32_t empty_tail = 0xFFFFFFFF;
};

// What an Optional or a ZeroOrMore does at a byte where its item fails at once, outside atomic
// rules and lookaheads: it matches empty, having counted `steps` for the item's evaluation and
// recorded the summary-pool list at `summary`. No steps: the item must run there.
struct EmptyTail {
  std::uint32_t steps = 0;
  std::uint32_t summary = 0;
};

// How many leading alternatives of a choice fail at a byte without running anything, when it
// runs outside atomic rules and lookaheads: each a normal rule with a failure summary for the
// byte, or an atomic rule that cannot begin with it. What they record, one after the other,
// stands in the summary pool as one list.
struct LeadingFailures {
  std::uint32_t count = 0;
  std::uint32_t summary = 0;  // offset into CompiledGrammar::summary_pool
};

// A choice whose alternatives each match one character (a one-byte literal, a character range,
// any character) decided by table on an ASCII byte: whether it matches, and the work the
// alternative by alternative run would count, so that the work limit trips exactly as it would.
struct ByteClass {
  std::bitset<128> matches;
  std::array<std::uint8_t, 128> steps{};
  std::uint32_t steps_at_end = 0;  // every alternative tried and failed
};

enum class RuleKind : std::uint8_t {
  Normal,        // a node of its own, skipping between items
  Silent,        // no node; its nodes go to the enclosing node
  Atomic,        // one childless node, no skipping inside, nothing inside is recorded
  SilentAtomic,  // no node, and always runs atomically
};

// Which first bytes can begin a non-empty match; used to fail a rule early when failing
// cannot be observed except by its own bookkeeping.
struct FirstBytes {
  std::bitset<256> bytes;
  bool nullable = false;
  bool admits(unsigned char c) const { return nullable || bytes.test(c); }
};

struct RuleDef {
  // `nesting` when the rule can invoke itself again.
  static constexpr std::uint32_t kUnbounded = 0xFFFFFFFF;

  std::string name;
  RuleKind kind = RuleKind::Normal;
  ExprId body = 0;
  FirstBytes first;
  // Rule invocations nested in the body at most, the rule's own not counted.
  std::uint32_t nesting = kUnbounded;
};

// Invariants once loaded and checked: every RuleRef names a rule; no repetition's child can
// match empty; no rule can reach itself without consuming input.
struct CompiledGrammar {
  std::vector<RuleDef> rules;
  std::vector<Expr> exprs;
  std::vector<ExprId> children;
  std::string pool;
  // The implicit skip uses the rules with these names when the grammar defines them.
  static constexpr RuleId kNoRule = 0xFFFFFFFF;
  RuleId whitespace_rule = kNoRule;
  RuleId comment_rule = kNoRule;
  FirstBytes skip_first;  // union of the two rules' first bytes

  // What a normal rule records when it fails at a byte that cannot begin it (index
  // rule * kSummaryColumns + byte, the last column for the end of the text): an offset into
  // `summary_pool`, which holds a count followed by that many rule ids, or kNoSummary.
  static constexpr std::uint32_t kSummaryColumns = 257;
  static constexpr std::uint32_t kNoSummary = 0xFFFFFFFF;
  std::vector<std::uint32_t> failure_summary;
  std::vector<std::uint16_t> summary_pool;

  // Rows of kSummaryColumns per choice that has any (Expr::leading_failures).
  static constexpr std::uint32_t kNoLeadingFailures = 0xFFFFFFFF;
  std::vector<LeadingFailures> leading_failures;

  // Rows of kSummaryColumns per Optional or ZeroOrMore that has any (Expr::empty_tail).
  static constexpr std::uint32_t kNoEmptyTail = 0xFFFFFFFF;
  std::vector<EmptyTail> empty_tails;

  static constexpr std::uint32_t kNoByteClass = 0xFFFFFFFF;
  std::vector<ByteClass> byte_classes;
  // The byte class of the whitespace rule's body, when that rule is silent and its body a
  // choice of single characters: the implicit skip then steps over blanks by table.
  std::uint32_t whitespace_class = kNoByteClass;
  // Per byte, the steps the comment rule's failing invocation counts when none of its
  // alternatives can begin with that byte, or 0 where it must run: the implicit skip then
  // fails it by table. Empty unless the comment rule is silent and atomic and its body a
  // choice of rule references (each of which, running atomically, fails on its first byte).
  std::vector<std::uint8_t> comment_fail_steps;
};

}  // namespace tarn::grammar::engine
