// The hash of a text's bytes that hash tables keyed by texts use: the library's hash of a
// string is a call per text and walks short texts byte by byte; this one reads a text of up to
// 16 bytes as two words and folds them in with wide multiplies, inline. Any bytes, NUL included,
// hash by value; the length is folded in, so texts that share their words but not their length
// part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace text_hash_detail {

template <class Word>
inline std::uint64_t word_at(const char* bytes) {
  Word word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The two halves of a 128-bit product, folded: every bit of each factor reaches the answer.
inline std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kOdd0 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kOdd1 = 0xD6E8FEB86659FD93ull;
constexpr std::uint64_t kOdd2 = 0xA0761D6478BD642Full;

}  // namespace text_hash_detail

inline std::uint64_t text_hash(const char* bytes, std::size_t size) {
  using namespace text_hash_detail;
  std::uint64_t state = kOdd0 ^ size;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (size - 4 <= 12) {
    // Four 4-byte words cover 4 to 16 bytes whatever the length (the second pair overlapping
    // the first), so texts of mixed lengths take one branch.
    const std::size_t step = (size >> 3) << 2;  // 0 below 8 bytes, 4 from 8, 8 at 16
    const std::size_t last = size - 4 - step;
    a = word_at<std::uint32_t>(bytes) | word_at<std::uint32_t>(bytes + step) << 32;
    b = word_at<std::uint32_t>(bytes + last) | word_at<std::uint32_t>(bytes + last + step) << 32;
  } else if (size < 4) {
    if (size > 0) {
      a = std::uint64_t{static_cast<unsigned char>(bytes[0])} |
          std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8 |
          std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << 16;
    }
  } else {
    for (std::size_t at = 0; at + 16 < size; at += 16) {
      state = fold_multiply(word_at<std::uint64_t>(bytes + at) ^ kOdd1,
                            word_at<std::uint64_t>(bytes + at + 8) ^ state);
    }
    a = word_at<std::uint64_t>(bytes + size - 16);
    b = word_at<std::uint64_t>(bytes + size - 8);
  }
  return fold_multiply(fold_multiply(a ^ kOdd1, b ^ state) ^ kOdd2, size ^ kOdd0);
}

}  // namespace tarn
