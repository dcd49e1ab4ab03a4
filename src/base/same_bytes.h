// Whether two byte ranges of one length hold the same bytes, for the short texts of hash
// table keys: the library's compare of a few bytes stalls on its masked loads, and a loop per
// byte mispredicts on every new length. Words are compared instead, the last one overlapping
// the one before it, so a length costs no branch per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace same_bytes_detail {

template <class Word>
inline Word word_at(const char* bytes) {
  Word word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace same_bytes_detail

inline bool same_bytes(const char* a, const char* b, std::size_t size) {
  using same_bytes_detail::word_at;
  // From 4 to 16 bytes, four 4-byte words cover the text whatever its length (the second
  // pair overlapping the first), so texts of mixed lengths take one branch.
  if (size - 4 <= 12) {
    const std::size_t step = (size >> 3) << 2;  // 0 below 8 bytes, 4 from 8, 8 at 16
    const auto pair = [step](const char* bytes, std::size_t at) {
      return word_at<std::uint32_t>(bytes + at) |
             std::uint64_t{word_at<std::uint32_t>(bytes + at + step)} << 32;
    };
    const std::size_t last = size - 4 - step;
    return ((pair(a, 0) ^ pair(b, 0)) | (pair(a, last) ^ pair(b, last))) == 0;
  }
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (word_at<std::uint64_t>(a + at) != word_at<std::uint64_t>(b + at)) return false;
    }
    return word_at<std::uint64_t>(a + size - 8) == word_at<std::uint64_t>(b + size - 8);
  }
  if (size >= 4) {
    return word_at<std::uint32_t>(a) == word_at<std::uint32_t>(b) &&
           word_at<std::uint32_t>(a + size - 4) == word_at<std::uint32_t>(b + size - 4);
  }
  for (std::size_t at = 0; at < size; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace tarn
