// How deep and how long one parse may run before it stops with "call limit reached".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/limits.h"
#include "grammar/engine/matcher.h"

namespace tarn::grammar {

inline engine::MatchLimits parse_limits(std::size_t text_length) {
  return engine::MatchLimits{limits::kMaxRuleDepth,
                             limits::kParseStepsBase + limits::kParseStepsPerByte *
                                                           static_cast<std::uint64_t>(text_length)};
}

}  // namespace tarn::grammar
