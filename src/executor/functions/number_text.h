// Numbers read from text by the conversion functions: the exact forms they accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

// An optional single "+" or "-", then one or more ASCII digits and nothing else, within the
// signed 64-bit range. None otherwise (spaces, a point, an underscore, a lone sign).
std::optional<std::int64_t> parse_integer_text(std::string_view text);

// An optional sign, then digits with an optional point and fraction (at least one digit in
// all) and an optional exponent (e or E, an optional sign, at least one digit); or, after the
// optional sign, "inf", "infinity" or "nan" in any case. The nearest double, correctly
// rounded: too large gives an infinity, too small a zero of the sign. None otherwise.
std::optional<double> parse_float_text(std::string_view text);

// Truncates toward zero; beyond the 64-bit range saturates to the nearest end; NaN gives 0.
std::int64_t saturating_float_to_integer(double value);

}  // namespace tarn
