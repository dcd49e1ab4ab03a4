// Pattern rewriting from our regex dialect to the linked engine's.
#include "executor/predicates/regex_rewrite.h"

namespace tarn {
namespace {

// Class bodies, written without their brackets so they fit both inside and outside a class.
constexpr std::string_view kDigitBody = "\\p{Nd}";
// Alphabetic approximated by letters, letter numbers, marks and the circled letters, plus
// decimal digits, connector punctuation and the two join controls.
constexpr std::string_view kWordBody =
    "\\p{L}\\p{M}\\p{Nl}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}\\x{24B6}-\\x{24E9}";
constexpr std::string_view kSpaceBody =
    "\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}";

void append_class(std::string& out, std::string_view body, bool negated, bool in_class) {
  if (in_class) {
    out.append(body);  // negated forms never reach here inside a class
    return;
  }
  out.append(negated ? "[^" : "[");
  out.append(body);
  out.push_back(']');
}

}  // namespace

std::string rewrite_regex_pattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  bool in_class = false;
  // Position right after the opening '[' (and an optional '^'): a ']' there is a literal.
  std::size_t class_body_start = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == 'Q') {
        // Quoted text runs to \E or to the end of the pattern; copied untouched.
        const std::size_t end = pattern.find("\\E", i + 2);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
        out.append(pattern.substr(i, stop - i));
        i = stop;
        continue;
      }
      switch (next) {
        case 'd':
          append_class(out, kDigitBody, false, in_class);
          break;
        case 'D':
          // \P{Nd} is a single class item, so it works inside brackets as well.
          out.append("\\P{Nd}");
          break;
        case 'w':
          append_class(out, kWordBody, false, in_class);
          break;
        case 's':
          append_class(out, kSpaceBody, false, in_class);
          break;
        case 'W':
        case 'S':
          if (in_class) {
            out.push_back('\\');
            out.push_back(next);
          } else {
            append_class(out, next == 'W' ? kWordBody : kSpaceBody, true, false);
          }
          break;
        default:
          out.push_back('\\');
          out.push_back(next);
          break;
      }
      i += 2;
      continue;
    }
    if (in_class) {
      if (c == ']' && i != class_body_start) {
        in_class = false;
      } else if (c == '[' && pattern.substr(i, 2) == "[:") {
        // A POSIX class such as [:alpha:] is copied whole so its ']' does not end the class.
        const std::size_t end = pattern.find(":]", i + 2);
        if (end != std::string_view::npos) {
          out.append(pattern.substr(i, end + 2 - i));
          i = end + 2;
          continue;
        }
      }
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out.push_back(c);
      ++i;
      if (i < pattern.size() && pattern[i] == '^') {
        out.push_back('^');
        ++i;
      }
      class_body_start = i;
      continue;
    }
    if (c == '(' && pattern.substr(i, 3) == "(?<" && i + 3 < pattern.size() &&
        pattern[i + 3] != '=' && pattern[i + 3] != '!') {
      out.append("(?P<");
      i += 3;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace tarn
