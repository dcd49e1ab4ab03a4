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
      : width_(width), direct_(std::size_t{1} << (kSmallBits * width), 0) {
    bits_.fill(kSmallBits);
  }
  KeyCodeGroups(const KeyCodeGroups&) = delete;
  KeyCodeGroups& operator=(const KeyCodeGroups&) = delete;

  // Whether find() answers null for every tuple from now on.
  bool given_up() const { return given_up_; }

  // The cell of the tuple `codes` (`width` codes below kCodeLimit): its group + 1, 0 until the
  // caller sets it. Null once the tuples met are too many for finding them so to pay (nearly
  // every key new): the caller finds the key by its parts from then on.
  [[gnu::always_inline]] std::uint32_t* find(const std::uint32_t* codes) {
    ++lookups_;
    std::uint32_t beyond = (codes[0] >> bits_[0]) | (codes[1] >> bits_[1]);
    if (width_ == 3) beyond |= codes[2] >> bits_[2];
    if (beyond == 0) return &direct_[direct_index(codes)];
    return find_beyond(codes);
  }

 private:
  // Every tuple of codes below 2^kSmallBits each has its cell in the direct table at first.
  static constexpr std::uint32_t kSmallBits = 4;
  // The direct table grows to take the codes met (their product of ranges is the number of
  // keys there can be, which a table by codes side by side holds without a probe, old or new)
  // up to 2^kDirectBitsAlways cells, and up to 2^kMostDirectBits where that is at most
  // kCellsPerLookup cells for each lookup so far (a walk long enough to fill it).
  static constexpr std::uint32_t kDirectBitsAlways = 16;
  static constexpr std::uint32_t kMostDirectBits = 20;
  static constexpr std::uint64_t kCellsPerLookup = 8;
  // Tuples held before the table asks whether they pay for themselves.
  static constexpr std::size_t kTuplesBeforeAsking = 4096;

  [[gnu::always_inline]] std::size_t direct_index(const std::uint32_t* codes) const {
    std::size_t index = codes[0] | (std::size_t{codes[1]} << bits_[0]);
    if (width_ == 3) index |= std::size_t{codes[2]} << (bits_[0] + bits_[1]);
    return index;
  }
  // A tuple with a code past the direct table's range: the table grown to take it, or (once
  // it cannot grow, and from then on, so that a tuple has one place) the hashed table.
  std::uint32_t* find_beyond(const std::uint32_t* codes);
  bool grow_direct(const std::uint32_t* codes);
  std::uint32_t* find_packed(std::uint64_t packed);
  void grow();

  std::size_t width_;
  std::uint64_t lookups_ = 0;
  bool given_up_ = false;
  // Tuples whose codes fit bits_, by their codes side by side (bits_[0] bits of the first,
  // then of the second, ...).
  std::array<std::uint32_t, kMaxParts> bits_{};
  std::vector<std::uint32_t> direct_;
  bool direct_settled_ = false;  // the direct table grows no more
  // Every other tuple, by its packed codes (+ 1, 0 an empty slot), open addressing.
  std::vector<std::uint64_t> packed_;
  std::vector<std::uint32_t> cells_;
  std::size_t held_ = 0;
};

}  // namespace tarn
