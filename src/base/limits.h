// Every limit a query is held to, in one place, so that they agree with each other: what
// parses can be built, what builds can be evaluated. Each one ends its pass with an orderly
// error; none of them is meant to be met by an ordinary query.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::limits {

// --- Parsing ---

// Nested rule invocations of one parse. One parenthesised level of an expression costs about
// fifteen, so this admits about 110 nested parentheses (1,685 nested pattern parentheses).
// Measured at about 520 bytes of native stack per level in the sanitizer (debug) build and
// about 250 in the optimised build, the deepest parse stays under 900 KiB even there, inside a
// 1 MiB thread stack, the smallest default a Python thread gets on the platforms we know of.
inline constexpr std::uint32_t kMaxRuleDepth = 1700;

// Work over one parse, counted in steps (expressions evaluated, rules invoked, nodes replayed).
// Rule results are remembered, so work grows with the length of the text: flat queries take 5
// to 40 steps per byte, and the costliest nestings measured, at the deepest nesting the parse
// admits, about 210. The budget leaves room above that and still ends any text the parser
// would waste its time on within a few microseconds per byte.
inline constexpr std::uint64_t kParseStepsPerByte = 500;
inline constexpr std::uint64_t kParseStepsBase = 1'000'000;

// --- Syntax tree ---

// Levels of a built tree. Every later pass over a tree (debug text, copy, destruction,
// evaluation) recurses once per level; a deeper tree is refused with the parse error "call
// limit reached". Measured: building, copying, printing and destroying the deepest trees takes
// under 128 KiB of stack in the optimised build and under 2 MiB in the sanitizer build. Long
// flat folds (1+1+..., NOT NOT ...) are what reach it: nested brackets meet kMaxRuleDepth first.
inline constexpr int kMaxTreeDepth = 1000;

// --- Evaluation ---

// Nested evaluations of one expression. One tree level costs one evaluation level, and the
// evaluator adds a few of its own (a subquery's clauses, a comprehension's body), so every tree
// that builds evaluates. Measured: about 400 bytes of stack per level in the optimised build,
// so the deepest evaluation takes under 512 KiB; the sanitizer build needs a few times more,
// inside the 8 MiB of a default thread stack. Smaller stacks end in the same error through the
// stack-headroom check (base/stack_headroom.h).
inline constexpr int kMaxEvaluationDepth = kMaxTreeDepth + 64;
static_assert(kMaxEvaluationDepth > kMaxTreeDepth, "a tree that builds must evaluate");

// --- Values ---

// Nesting of a value (lists, maps, and what nodes, relationships and paths carry) that code
// outside src/result recurses over. src/result itself never recurses over a value, so deeper
// values are safe to hold, copy and drop; parameters deeper than this are refused.
inline constexpr std::size_t kMaxValueDepth = 10'000;

// Nesting of a value crossing the Python boundary, either way: each level costs a few
// kilobytes of stack in the sanitizer build, and it is the order of the interpreter's own
// recursion limit, so Python code could hardly use deeper values anyway. Deeper values are
// refused with a TypeError naming the limit.
inline constexpr std::size_t kMaxConversionDepth = 1000;
static_assert(kMaxConversionDepth <= kMaxValueDepth, "what Python hands in must be usable");

// --- What one function call or one `+` may build ---

// Checked before the memory is asked for, so range(0, 10^15) is refused at once with a clear
// error instead of exhausting memory. 10^8 values of 24 bytes is 2.4 GB: more than any
// in-process query should hold, little enough to fail cleanly where memory is capped (the
// fuzz targets run with 4 GB for that reason).
inline constexpr std::size_t kMaxListElements = 100'000'000;
inline constexpr std::size_t kMaxTextBytes = 1'000'000'000;

// --- Memory ---

// Allocation failure is not a limit with a number: a query whose allocation fails (std::bad_alloc,
// the sizes above not reached but memory capped or exhausted) ends with the query error
// "out of memory", the store keeps every change made before the failing clause and stays
// usable (executor/executor.cpp).

}  // namespace tarn::limits
