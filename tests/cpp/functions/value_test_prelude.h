// What the value-level operator and function tests name unqualified: the short value builders,
// the comparisons of value_builders.h and the numeric extremes their cases probe.
#pragma once

#include <cstdint>
#include <limits>

#include "value_builders.h"

namespace tarn::testing {

inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace tarn::testing

namespace tarn {

using testing::B;
using testing::error_text;
using testing::F;
using testing::I;
using testing::kInf;
using testing::kMax;
using testing::kMin;
using testing::L;
using testing::M;
using testing::N;
using testing::NaN;
using testing::S;
using testing::same_value;

}  // namespace tarn
