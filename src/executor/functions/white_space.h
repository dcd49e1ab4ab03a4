// The white space trim, ltrim and rtrim remove, found on a text's bytes in place: shared by
// the registry's functions and the compiled leaves that compute them on a stored text.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/utf8.h"
#include "executor/functions/utf8_walk.h"

namespace tarn {

// Unicode White_Space, exactly: nothing else (no zero-width space, no byte-order mark).
inline bool is_white_space(char32_t cp) {
  return (cp >= 9 && cp <= 13) || cp == 32 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The byte offset after the leading white space.
inline std::size_t white_space_prefix_end(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // An ASCII byte other than white space ends it without a decode: the common first byte.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80 && byte != ' ' && (byte < 9 || byte > 13)) break;
    std::size_t next = pos;
    char32_t cp = 0;
    if (!decode_utf8(text, next, cp) || !is_white_space(cp)) break;
    pos = next;
  }
  return pos;
}

// The byte offset where the trailing white space starts, not before `floor`.
inline std::size_t white_space_suffix_start(std::string_view text, std::size_t floor) {
  std::size_t end = text.size();
  while (end > floor) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80 && last != ' ' && (last < 9 || last > 13)) break;
    std::size_t start = end - 1;
    while (start > floor && !utf8::starts_character(text[start])) --start;
    std::size_t next = start;
    char32_t cp = 0;
    if (!decode_utf8(text, next, cp) || next != end || !is_white_space(cp)) break;
    end = start;
  }
  return end;
}

enum class TrimSides : unsigned char { Leading, Trailing, Both };

// The part of `text` the trim of `sides` keeps.
inline std::string_view trimmed(std::string_view text, TrimSides sides) {
  const std::size_t start = sides == TrimSides::Trailing ? 0 : white_space_prefix_end(text);
  const std::size_t end =
      sides == TrimSides::Leading ? text.size() : white_space_suffix_start(text, start);
  return std::string_view(text.data() + start, end - start);  // start <= end <= size
}

}  // namespace tarn
