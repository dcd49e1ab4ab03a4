// Dividing 32-bit Integers by one constant many times (`p.id % 10` over every node of a scan):
// a multiplication by a reciprocal made once, where a divide instruction waits tens of cycles.
// The quotient and remainder are exactly those of / and %, truncating toward zero.
#pragma once

#include <cstdint>
#include <optional>

namespace tarn {

class ConstantDivisor {
 public:
  // None for a divisor the reciprocal does not serve: below 2 (0 and -1 are special cases of
  // the operators, 1 needs no division) or past the 32-bit range.
  static std::optional<ConstantDivisor> of(std::int64_t divisor) {
    if (divisor < 2 || divisor > INT32_MAX) return std::nullopt;
    return ConstantDivisor(static_cast<std::uint32_t>(divisor));
  }

  // REQUIRES: `a` fits in 32 bits (signed).
  std::int64_t remainder(std::int64_t a) const {
    const std::uint32_t magnitude = magnitude_of(a);
    // The low 64 bits of the scaled quotient hold the fraction; times the divisor, its high
    // bits are the remainder (exact for every 32-bit dividend and divisor).
    const std::uint64_t fraction = reciprocal_ * magnitude;
    const auto r =
        static_cast<std::int64_t>((static_cast<unsigned __int128>(fraction) * divisor_) >> 64);
    return a < 0 ? -r : r;
  }
  std::int64_t quotient(std::int64_t a) const {
    const std::uint32_t magnitude = magnitude_of(a);
    const auto q =
        static_cast<std::int64_t>((static_cast<unsigned __int128>(reciprocal_) * magnitude) >> 64);
    return a < 0 ? -q : q;
  }

 private:
  explicit ConstantDivisor(std::uint32_t divisor)
      : reciprocal_(UINT64_MAX / divisor + 1), divisor_(divisor) {}
  static std::uint32_t magnitude_of(std::int64_t a) {
    return static_cast<std::uint32_t>(a < 0 ? -a : a);  // 2^31 for the smallest, still exact
  }

  std::uint64_t reciprocal_;  // ceil(2^64 / divisor)
  std::uint32_t divisor_;
};

}  // namespace tarn
