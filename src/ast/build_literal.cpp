// Literals: numbers (with overflow and the smallest 64-bit integer), strings (with escape
// decoding), booleans, null, lists and maps.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ast/builder_internal.h"
#include "result/unicode.h"

namespace tarn::ast::detail {
namespace {

// The magnitude of the smallest signed 64-bit integer, one more than the largest positive value.
// It is unsigned because a signed 64-bit type cannot hold it.
constexpr std::uint64_t kTwoToThe63 = std::uint64_t{1} << 63;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads up to four hex digits after a "u" at `i`; returns the count taken.
std::size_t read_hex4(std::string_view s, std::size_t i, std::uint32_t& value) {
  // Reading stops at the first character that is no hex digit or at the end of the text: "41"
  // followed by a space gives the value 0x41 and the count 2. Callers must look at the count,
  // since no digits and a written zero both leave the value 0.
  std::size_t taken = 0;
  value = 0;
  while (taken < 4 && i + taken < s.size() && is_hex_digit(s[i + taken])) {
    char c = s[i + taken];
    // Digits stand before letters in ASCII, so a hex digit up to '9' is decimal. Setting bit 0x20
    // lowers a letter: 'B' becomes 'b', and 'b' - 'a' + 10 is 11.
    int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++taken;
  }
  return taken;
}

// Written in place of a surrogate without a partner, because a surrogate code point has no valid
// UTF-8 form.
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// The text between the quotes with its escapes decoded. A \u pair of high and low surrogates
// is one character; a lone surrogate becomes U+FFFD; nothing is dropped.
std::string decode_string(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // A backslash at the very end has nothing to escape. It is kept as text, and the test keeps
    // the next read inside the string.
    if (i + 1 >= s.size()) {
      out += '\\';
      break;
    }
    char escaped = s[++i];
    switch (escaped) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '/':
      case '"':
      case '\'':
      case '\\':
        out += escaped;
        break;
      case 'u': {
        std::uint32_t unit = 0;
        std::size_t taken = read_hex4(s, i + 1, unit);
        // With no digits both characters stay as written. The index is still on the u, so whatever
        // follows is read as ordinary text.
        if (taken == 0) {
          out += "\\u";
          break;
        }
        // This leaves the index on the last digit taken; the loop's own step then moves to the
        // next character.
        i += taken;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          std::uint32_t low = 0;
          if (i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' &&
              read_hex4(s, i + 3, low) == 4 && low >= 0xDC00 && low <= 0xDFFF) {
            i += 6;
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          } else {
            // The index does not move, so what follows the lone half, even another escape, is
            // decoded in its own right on the next turn.
            append_utf8(out, kReplacementCharacter);
          }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          append_utf8(out, kReplacementCharacter);
        } else {
          append_utf8(out, unit);
        }
        break;
      }
      // An unknown escape keeps its backslash: \q stays two characters.
      default:
        out += '\\';
        out += escaped;
        break;
    }
  }
  return out;
}

// The decimal exponent of the leading significant digit of a float text, used to tell an
// overflow (infinity) from an underflow (zero) when the value is out of range.
bool overflows(std::string_view text) {
  long long exponent = 0;
  std::size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) {
      // The cap keeps an exponent of many digits from overflowing the accumulator: the next step
      // reaches at most 10,000,000,009, which a long long holds.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  std::string_view mantissa = text.substr(0, e);
  // Without a point, find gives npos and the minimum places the point at the end of the mantissa.
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  // The position is 2 for 12.5, 0 for 0.5 and -2 for 0.005. Added to the written exponent, its
  // sign tells large from small: 1e400 gives 401, an overflow, and 1e-400 gives -399, an
  // underflow.
  long long position = first < point ? static_cast<long long>(point - first)
                                     : -static_cast<long long>(first - point - 1);
  return exponent + position > 0;
}

// The sign is taken off first and put back at the end, so the range handling works on the
// magnitude alone: -1e400 becomes minus infinity and -1e-400 becomes -0.0.
Built<Expression> build_float(std::string_view text) {
  std::string_view digits = text;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::general);
  // The whole text must be consumed. from_chars accepts a minus of its own, so the test for a sign
  // is what rejects "--1". The empty test has to come before the indexing.
  if (end != digits.data() + digits.size() || digits.empty() || digits[0] == '-' ||
      digits[0] == '+') {
    return std::unexpected(missing_element("float"));
  }
  // from_chars reports the same error for too large and too small and leaves the value untouched,
  // so the text itself has to decide.
  if (error == std::errc::result_out_of_range) {
    value = overflows(digits) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return std::unexpected(missing_element("float"));
  }
  return Expression(Literal::floating(negative ? -value : value));
}

// boolean_literal <- TRUE | FALSE
Built<Expression> build_boolean(NodeView node) {
  std::optional<NodeView> word = first_child(node);
  if (!word) return std::unexpected(missing_element("boolean"));
  if (word->rule() == Rule::TRUE) return Expression(Literal::boolean(true));
  if (word->rule() == Rule::FALSE) return Expression(Literal::boolean(false));
  return std::unexpected(unexpected_rule("boolean", word->rule()));
}

// list_literal <- "[" (expression ("," expression)*)? "]"
Built<Expression> build_list(BuildContext& context, NodeView node) {
  // The level is counted before the items are built, so a list nested too deeply fails without
  // descending further.
  DepthScope scope(context, 1);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  ListLiteral list;
  list.items.reserve(node.child_count());
  for (NodeView child : node.children()) {
    Built<Expression> item = build_expression(context, child);
    if (!item) return item;
    list.items.push_back(std::move(*item));
  }
  return Expression(std::move(list));
}

}  // namespace

// Reads an integer with an optional minus and an optional base marker. The magnitude is parsed
// unsigned and the sign applied afterwards. Each failure, including a bad digit or an empty body,
// is reported as integer_overflow with the full original text.
Built<std::int64_t> parse_integer_text(std::string_view text) {
  std::string_view rest = text;
  bool negative = rest.starts_with('-');
  if (negative) rest.remove_prefix(1);
  int base = 10;
  // The size test guards the second character. Only a marker changes the base: 0X1F is 31, while
  // 017 stays decimal 17.
  if (rest.size() >= 2 && rest[0] == '0') {
    char marker = static_cast<char>(rest[1] | 0x20);
    if (marker == 'x') base = 16;
    if (marker == 'o') base = 8;
    if (marker == 'b') base = 2;
    if (base != 10) rest.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  // from_chars does not skip a base prefix, so the marker must be gone by now. With an unsigned
  // target it also refuses a second minus.
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
  bool read = !rest.empty() && error == std::errc() && end == rest.data() + rest.size();
  if (read && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    std::int64_t value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
  }
  // The one negative literal whose magnitude alone does not fit.
  bool smallest = negative && read && magnitude == kTwoToThe63 &&
                  (base == 16 || base == 8 || (base == 10 && rest == "9223372036854775808"));
  // Returned directly, because negating would first need the positive value, which does not fit.
  if (smallest) return std::numeric_limits<std::int64_t>::min();
  return std::unexpected(integer_overflow(text));
}

// literal <- number_literal | string_literal | boolean_literal | null_literal | map_literal
//          | list_literal
Built<Expression> build_literal(BuildContext& context, NodeView node) {
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("literal"));
  switch (child->rule()) {
    case Rule::number_literal: {
      std::string_view text = child->text();
      std::string lowered(text);
      for (char& c : lowered) c = static_cast<char>(c | 0x20);
      bool hex_or_octal =
          lowered.find("0x") != std::string::npos || lowered.find("0o") != std::string::npos;
      // The letter e is also a hex digit, so the prefix has to be ruled out first: 0x1E is the
      // integer 30, while 1E2 is a float.
      if (!hex_or_octal && text.find_first_of(".eE") != std::string_view::npos)
        return build_float(text);
      Built<std::int64_t> value = parse_integer_text(text);
      if (!value) return std::unexpected(std::move(value.error()));
      return Expression(Literal::integer(*value));
    }
    case Rule::string_literal: {
      std::string_view text = child->text();
      // The first and last characters, the quotes, are cut off below; with a shorter text the
      // subtraction would wrap around.
      if (text.size() < 2) return std::unexpected(missing_element("string"));
      return Expression(Literal::string(decode_string(text.substr(1, text.size() - 2))));
    }
    case Rule::boolean_literal:
      return build_boolean(*child);
    case Rule::null_literal:
      return Expression(Literal::null());
    case Rule::map_literal: {
      // The level for a map is counted here, around build_map_literal, whereas build_list counts
      // its own.
      DepthScope scope(context, 1);
      if (scope.too_deep()) return std::unexpected(too_deep(context, *child));
      Built<ExpressionMap> map = build_map_literal(context, *child);
      if (!map) return std::unexpected(std::move(map.error()));
      return Expression(MapLiteral{std::move(*map)});
    }
    case Rule::list_literal:
      return build_list(context, *child);
    default:
      return std::unexpected(unexpected_rule("literal", child->rule()));
  }
}

}  // namespace tarn::ast::detail
