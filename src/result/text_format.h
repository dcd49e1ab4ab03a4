// Text pieces shared by the value texts and the syntax tree's debug text, written once here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// Debug float text: shortest round-trip digits; scientific below 1e-4 or from 1e16 on
// (1e16, 1.5e16, 9e-5), positional otherwise with at least one fraction digit (1.0,
// 0.30000000000000004); "NaN" without sign, "inf", "-inf", "-0.0".
void append_float_debug(std::string& out, double value);
// The same rule with 32-bit shortest digits (vector elements: 0.1f writes 0.1).
void append_float32_debug(std::string& out, float value);
std::string float_debug_text(double value);

// User float text: shortest digits, always positional, no fraction when integral (1, 0.5,
// 1 followed by 21 zeros for 1e21, 0.0000001), "-0", "NaN", "inf", "-inf".
void append_float_user(std::string& out, double value);
std::string float_user_text(double value);

// A text between double quotes with NUL, tab, line feed, carriage return, backslash and the
// double quote escaped as \0 \t \n \r \\ \", and every non-printable or Grapheme_Extend
// character as \u{hex}. An invalid UTF-8 byte is written as \u{fffd}, so the output is
// always valid UTF-8.
void append_quoted(std::string& out, std::string_view text);
std::string quoted_text(std::string_view text);

// Decimal integers.
void append_int(std::string& out, std::int64_t value);
void append_uint(std::string& out, std::uint64_t value);
void append_int128(std::string& out, __int128 value);
// Zero-filled on the left to at least `width` digits (no sign handling).
void append_padded(std::string& out, std::uint64_t value, int width);

// Fraction digits of a nanosecond count: nine digits, trailing zeros removed (500,000,000
// gives 5). REQUIRES: nanos != 0.
void append_fraction(std::string& out, std::uint32_t nanos);
// "+01:00", "-05:30", "+00:00", "+01:01:01".
void append_offset(std::string& out, std::int32_t offset_seconds);
// "Z" for 0, else the offset form.
void append_offset_suffix(std::string& out, std::int32_t offset_seconds);

}  // namespace tarn
