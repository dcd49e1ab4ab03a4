// How deep and how long one parse may run before it stops with "call limit reached".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "grammar/engine/matcher.h"

namespace tarn::grammar {

// Nested rule invocations. One parenthesised level of an expression costs about fifteen, so
// this admits a few hundred levels. Measured (tests/cpp/grammar) at under 160 bytes of native
// stack per invocation in the optimised build and under 700 in the sanitizer build, so a parse
// stays within 3 MiB even there, well inside the 8 MiB of a default thread stack.
inline constexpr std::uint32_t kMaxRuleDepth = 4000;

// Rule invocations over a whole parse: typical queries use a few dozen per byte; some
// nestings double their work at each level, and this budget turns them into an error.
inline constexpr std::uint64_t kInvocationsPerByte = 400;
inline constexpr std::uint64_t kInvocationsBase = 20000;
// Caps the work of any one parse at well under a second on current hardware.
inline constexpr std::uint64_t kMaxInvocations = 40'000'000;

inline engine::MatchLimits parse_limits(std::size_t text_length) {
  std::uint64_t budget = kInvocationsBase + kInvocationsPerByte * static_cast<std::uint64_t>(text_length);
  return engine::MatchLimits{kMaxRuleDepth, std::min(budget, kMaxInvocations)};
}

}  // namespace tarn::grammar
