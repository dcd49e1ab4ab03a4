// How deep and how long one parse may run before it stops with "call limit reached".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "grammar/engine/matcher.h"

namespace tarn::grammar {

// Nested rule invocations. One parenthesised level of an expression costs about fifteen, so
// this admits about 110 nested parentheses. Measured at about 520 bytes of native stack per
// level in the sanitizer (debug) build and about 250 in the optimised build, the deepest parse
// stays under 900 KiB even there, inside a 1 MiB thread stack, the smallest default a Python
// thread gets on the platforms we know of. tests/cpp/grammar checks it in such a thread.
inline constexpr std::uint32_t kMaxRuleDepth = 1700;

// Work over a whole parse, counted in steps (expressions evaluated and rules invoked). Flat
// queries take 15 to 40 steps per byte and nested ones a few hundred; some nestings double
// their work at each level (brackets holding parenthesised brackets, comprehensions in the list
// of a comprehension), and this budget turns them into an error instead of a long wait.
inline constexpr std::uint64_t kStepsPerByte = 1000;
inline constexpr std::uint64_t kStepsBase = 200'000;
// At 5 to 30 ns a step this caps any one parse at well under a second; flat texts of about a
// megabyte still fit.
inline constexpr std::uint64_t kMaxSteps = 20'000'000;

inline engine::MatchLimits parse_limits(std::size_t text_length) {
  std::uint64_t budget = kStepsBase + kStepsPerByte * static_cast<std::uint64_t>(text_length);
  return engine::MatchLimits{kMaxRuleDepth, std::min(budget, kMaxSteps)};
}

}  // namespace tarn::grammar
