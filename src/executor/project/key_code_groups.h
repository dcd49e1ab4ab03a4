// The groups of a key of two or three parts found by a code per part: a caller codes each part
// by what it is made from (the stored entry it is worked out of, a small Integer), and a tuple
// of codes met before names its group again, with no part made, hashed or compared. A code
// stands for one part value, so one tuple stands for one key; two codes may stand for the same
// value (two entries a CASE maps alike), and their tuples then hold the same group.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/hash.h"

namespace tarn {

class KeyCodeGroups {
 public:
  static constexpr std::size_t kMaxParts = 3;
  // Codes at or past this are no code (the caller finds such a key by its parts).
  static constexpr std::uint32_t kCodeLimit = std::uint32_t{1} << 21;

  // REQUIRES: 2 <= width <= kMaxParts.
  explicit KeyCodeGroups(std::size_t width)
      : width_(width), small_(std::size_t{1} << (kSmallBits * width), 0) {}
  KeyCodeGroups(const KeyCodeGroups&) = delete;
  KeyCodeGroups& operator=(const KeyCodeGroups&) = delete;

  // Whether find() answers null for every tuple from now on.
  bool given_up() const { return given_up_; }

  // The cell of the tuple `codes` (`width` codes below kCodeLimit): its group + 1, 0 until the
  // caller sets it. Null once the tuples met are too many for finding them so to pay (nearly
  // every key new): the caller finds the key by its parts from then on.
  [[gnu::always_inline]] std::uint32_t* find(const std::uint32_t* codes) {
    ++lookups_;
    std::uint32_t small = codes[0] | codes[1];
    if (width_ == 3) small |= codes[2];
    if (small < kSmallCodes) {
      std::size_t index = codes[0] | (codes[1] << kSmallBits);
      if (width_ == 3) index |= codes[2] << (2 * kSmallBits);
      return &small_[index];
    }
    std::uint64_t packed = codes[0] | (std::uint64_t{codes[1]} << 21);
    if (width_ == 3) packed |= std::uint64_t{codes[2]} << 42;
    return find_packed(packed);
  }

 private:
  static constexpr std::size_t kSmallBits = 4;
  static constexpr std::uint32_t kSmallCodes = std::uint32_t{1} << kSmallBits;
  // Tuples held before the table asks whether they pay for themselves.
  static constexpr std::size_t kTuplesBeforeAsking = 4096;

  std::uint32_t* find_packed(std::uint64_t packed);
  void grow();

  std::size_t width_;
  std::uint64_t lookups_ = 0;
  bool given_up_ = false;
  // Tuples of codes all below kSmallCodes, by their codes side by side.
  std::vector<std::uint32_t> small_;
  // Every other tuple, by its packed codes (+ 1, 0 an empty slot), open addressing.
  std::vector<std::uint64_t> packed_;
  std::vector<std::uint32_t> cells_;
  std::size_t held_ = 0;
};

}  // namespace tarn
