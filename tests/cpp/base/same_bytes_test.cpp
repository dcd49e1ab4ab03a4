// same_bytes agrees with a byte-by-byte compare at every length up to past two words, for
// ranges that differ in any one byte and for equal ranges in other buffers.
#include "base/same_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(SameBytes, FindsAOneByteDifferenceAtEveryPositionAndLength) {
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string base(length, 'a');
    const std::string copy = base;
    EXPECT_TRUE(same_bytes(base.data(), copy.data(), length)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = static_cast<char>(0x80);
      EXPECT_FALSE(same_bytes(base.data(), changed.data(), length)) << length << " at " << at;
      EXPECT_FALSE(same_bytes(changed.data(), base.data(), length)) << length << " at " << at;
    }
  }
}

}  // namespace
}  // namespace tarn
