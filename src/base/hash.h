// Combining hashes: the one mixing step every composite hash in the engine uses, so a hash of
// several parts spreads them the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// `seed` with `piece` folded in; order matters, so (a, b) and (b, a) hash apart.
constexpr std::size_t hash_combine(std::size_t seed, std::size_t piece) {
  return seed ^ (piece + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// A finaliser that spreads every bit of `x` over the whole word, for tables keyed by integers
// or raw bytes (std::hash of an integer is the integer itself).
constexpr std::uint64_t mix_bits(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace tarn
