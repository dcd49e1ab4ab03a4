// Character positions in UTF-8 text, found by walking the bytes in place: no decoding into a
// vector of characters, so taking a few characters of a long text costs the few characters.
//
// A character starts at every byte that is not a continuation byte (10xxxxxx). Texts of
// values are valid UTF-8, where that is exactly the start of each scalar value; on other
// bytes the walk still stays inside the text and never splits a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarn::utf8 {

inline bool starts_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The number of characters in `text`.
inline std::size_t length(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  // Eight bytes at a time: count the bytes whose top two bits are not 10.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t continuation = word & ~(word << 1) & 0x8080808080808080ULL;
    count += 8 - static_cast<std::size_t>(__builtin_popcountll(continuation));
  }
  for (; i < text.size(); ++i) count += starts_character(text[i]) ? 1 : 0;
  return count;
}

// The byte offset `characters` characters after byte offset `from` (a character start), or
// text.size() when the text ends first.
inline std::size_t advance(std::string_view text, std::size_t from, std::size_t characters) {
  std::size_t i = from;
  while (characters > 0 && i < text.size()) {
    ++i;
    while (i < text.size() && !starts_character(text[i])) ++i;
    --characters;
  }
  return i;
}

// The byte offset of the character `characters` characters before the end, or 0 when the
// text starts first.
inline std::size_t back_from_end(std::string_view text, std::size_t characters) {
  std::size_t i = text.size();
  while (characters > 0 && i > 0) {
    --i;
    while (i > 0 && !starts_character(text[i])) --i;
    --characters;
  }
  return i;
}

}  // namespace tarn::utf8
