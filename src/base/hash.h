// Combining hashes: the one mixing step every composite hash in the engine uses, so a hash of
// several parts spreads them the same way everywhere.
#pragma once

#include <cstddef>

namespace tarn {

// `seed` with `piece` folded in; order matters, so (a, b) and (b, a) hash apart.
constexpr std::size_t hash_combine(std::size_t seed, std::size_t piece) {
  return seed ^ (piece + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace tarn
