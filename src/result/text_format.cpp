// Float digits, quoted texts, integers and the small temporal pieces shared by the text forms.
#include "result/text_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "result/unicode.h"

namespace tarn {

namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and its decimal exponent:
// value = 0.d1d2...dn x 10^(exponent + 1), i.e. d1 stands at 10^exponent.
struct Digits {
  // Not null-terminated; only the first count characters are set.
  char digits[32];
  int count = 0;
  int exponent = 0;
};

// Lets to_chars find the digits, then takes its text apart: 1234.5 becomes 1.2345e+03, which
// yields digits 12345, count 5 and exponent 3. The type F matters, since a float needs fewer
// digits to round-trip than the same value widened to double.
template <class F>
Digits shortest_digits(F magnitude) {
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  Digits d;
  const char* p = buffer;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
  }
  // Drop trailing zeros the scientific form may carry ("1e+16" has none, but be safe).
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  if (p < result.ptr) {
    ++p;  // 'e'
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus has to be stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
    d.exponent = exponent;
  }
  return d;
}

// Places the decimal point by the exponent. Digits 12345 with exponent 3 give 1234.5; digit 1 with
// exponent 21 is filled up with 21 zeros; digits 12 with exponent -4 get three zeros after the
// point, giving 0.00012.
void append_positional(std::string& out, const Digits& d, bool always_fraction) {
  if (d.exponent >= 0) {
    const int integer_digits = d.exponent + 1;
    for (int i = 0; i < integer_digits; ++i) out += i < d.count ? d.digits[i] : '0';
    if (d.count > integer_digits) {
      out += '.';
      out.append(d.digits + integer_digits, static_cast<std::size_t>(d.count - integer_digits));
    } else if (always_fraction) {
      out += ".0";
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  }
}

// Both float texts write NaN without a sign and every other value with its sign first. Writes
// "NaN", or the sign and then "inf"; returns true when that completes the text, leaving the
// finite magnitude to the caller otherwise.
template <class F>
bool append_sign_or_non_finite(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
  if (std::signbit(value)) out += '-';
  if (std::isinf(value)) {
    out += "inf";
    return true;
  }
  return false;
}

template <class F>
void append_float_debug_impl(std::string& out, F value, F upper_threshold, F lower_threshold) {
  if (append_sign_or_non_finite(out, value)) return;
  const F magnitude = std::fabs(value);
  // Zero must leave here: shortest_digits expects a non-zero magnitude, and the lower threshold
  // would send zero to the scientific form.
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  const Digits d = shortest_digits(magnitude);
  if (magnitude >= upper_threshold || magnitude < lower_threshold) {
    // The exponent is written without a plus sign or padding: digits 15 with exponent 16 give
    // 1.5e16, and digit 9 with exponent -5 gives 9e-5.
    out += d.digits[0];
    if (d.count > 1) {
      out += '.';
      out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    }
    out += 'e';
    append_int(out, d.exponent);
    return;
  }
  append_positional(out, d, true);
}

}  // namespace

void append_float_debug(std::string& out, double value) {
  append_float_debug_impl<double>(out, value, 1e16, 1e-4);
}

// Stays in float throughout; widening 0.1f to double first would write 0.10000000149011612.
void append_float32_debug(std::string& out, float value) {
  append_float_debug_impl<float>(out, value, 1e16f, 1e-4f);
}

std::string float_debug_text(double value) {
  std::string out;
  append_float_debug(out, value);
  return out;
}

// There are no thresholds here, so very large and very small values produce long runs of zeros
// instead of an exponent.
void append_float_user(std::string& out, double value) {
  if (append_sign_or_non_finite(out, value)) return;
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += '0';
    return;
  }
  append_positional(out, shortest_digits(magnitude), false);
}

std::string float_user_text(double value) {
  std::string out;
  append_float_user(out, value);
  return out;
}

// Walks the text one character at a time: plain ASCII is copied directly, the short escapes come
// next, and the rest is either copied as its original bytes or written as a hex escape.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);  // printable ASCII, the common case
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    char32_t cp = 0;
    // An invalid byte takes the replacement character, which matches no case of the switch and is
    // picked up by the check after it.
    if (!decode_utf8(text, pos, cp)) cp = 0xFFFD;
    switch (cp) {
      case U'\0':
        // Here continue moves on to the next character of the while loop, skipping the escape
        // checks below the switch.
        out += "\\0";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      default:
        break;
    }
    // The length tells a bad byte from a real U+FFFD in the input: the real one takes three bytes
    // in UTF-8, the bad byte advances pos by one.
    if (cp == 0xFFFD && pos == start + 1) {
      out += "\\u{fffd}";
    } else if (needs_unicode_escape(cp)) {
      char hex[16];
      auto result = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(cp), 16);
      out += "\\u{";
      out.append(hex, result.ptr);
      out += '}';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
}

std::string quoted_text(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

void append_int(std::string& out, std::int64_t value) {
  // The longest 64-bit value takes 20 characters, sign included. to_chars adds no terminator, so
  // the end comes from result.ptr.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_uint(std::string& out, std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Digits are collected from the lowest up and then copied out in reverse. The do loop runs at
// least once, so 0 writes one digit. Adding 1 before negating keeps the lowest value from
// overflowing, and 48 characters hold the 39 digits a 128-bit value can need.
void append_int128(std::string& out, __int128 value) {
  if (value < 0) out += '-';
  unsigned __int128 magnitude = value < 0 ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                          : static_cast<unsigned __int128>(value);
  char buffer[48];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) out += buffer[--n];
}

// The width is a minimum and nothing is cut off: 7 at width 2 gives 07, while 12345 at width 4
// stays 12345.
void append_padded(std::string& out, std::uint64_t value, int width) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const int digits = static_cast<int>(result.ptr - buffer);
  if (digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
  out.append(buffer, result.ptr);
}

void append_fraction(std::string& out, std::uint32_t nanos) {
  char buffer[16];
  std::size_t length = 9;
  std::uint32_t rest = nanos;
  // Filling all nine places from the right keeps the leading zeros that give the fraction its
  // scale: 1,500,000 becomes 001500000 and is then trimmed to 0015.
  for (int i = 8; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  while (length > 1 && buffer[length - 1] == '0') --length;
  out.append(buffer, length);
}

// The sign is written once and the fields come from the magnitude: -19800 gives 5 hours and 1800
// seconds left, hence -05:30. Widening before negation keeps the lowest 32-bit value from
// overflowing.
void append_offset(std::string& out, std::int32_t offset_seconds) {
  out += offset_seconds < 0 ? '-' : '+';
  const std::uint32_t magnitude =
      offset_seconds < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(offset_seconds))
                         : static_cast<std::uint32_t>(offset_seconds);
  append_padded(out, magnitude / 3600, 2);
  out += ':';
  append_padded(out, magnitude % 3600 / 60, 2);
  if (magnitude % 60 != 0) {
    out += ':';
    append_padded(out, magnitude % 60, 2);
  }
}

void append_offset_suffix(std::string& out, std::int32_t offset_seconds) {
  if (offset_seconds == 0) {
    out += 'Z';
  } else {
    append_offset(out, offset_seconds);
  }
}

}  // namespace tarn
