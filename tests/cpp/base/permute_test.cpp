// permute_in_place puts every element where a copy through the order would, for every
// permutation of a few elements (fixed points, one long cycle, several cycles) and for long
// random ones, and leaves the order as the identity.
#include "base/permute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tarn {
namespace {

void expect_permuted_as_copied(std::vector<std::uint32_t> order) {
  std::vector<std::string> items(order.size());
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = "item " + std::to_string(i);
  std::vector<std::string> copied;
  for (std::uint32_t from : order) copied.push_back(items[from]);
  permute_in_place(items, order);
  EXPECT_EQ(items, copied);
  for (std::uint32_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

TEST(PermuteInPlace, EveryPermutationOfUpToSixElements) {
  for (std::uint32_t size = 0; size <= 6; ++size) {
    std::vector<std::uint32_t> order(size);
    std::iota(order.begin(), order.end(), 0u);
    do {
      expect_permuted_as_copied(order);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(PermuteInPlace, LongRandomPermutations) {
  std::mt19937 random(7);
  for (std::uint32_t size : {100u, 10'000u}) {
    std::vector<std::uint32_t> order(size);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    expect_permuted_as_copied(order);
  }
}

}  // namespace
}  // namespace tarn
