// Every limit a query is held to, in one place, so that they agree with each other: what
// parses can be built, what builds can be evaluated. Each one ends its pass with an orderly
// error; none of them is meant to be met by an ordinary query.
#pragma once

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

}  // namespace tarn::limits
