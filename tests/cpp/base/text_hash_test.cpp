// text_hash reads every byte of a text at every length, whichever of its word layouts the length
// takes: one changed byte anywhere gives another hash, as do a trailing NUL and a shorter
// length, and the same bytes in another buffer hash alike. A hash that dropped a byte would
// still group correctly, only slowly; these catch that.
#include "base/text_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

std::uint64_t hash_of(const std::string& text) { return text_hash(text.data(), text.size()); }

TEST(TextHash, EveryByteAndTheLengthCount) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string base;
    for (std::size_t i = 0; i < length; ++i) base.push_back(static_cast<char>('a' + i % 26));
    const std::string copy = base;
    EXPECT_EQ(hash_of(base), hash_of(copy)) << length;
    EXPECT_NE(hash_of(base), hash_of(base + '\0')) << length;
    if (length > 0) {
      EXPECT_NE(hash_of(base), hash_of(base.substr(0, length - 1))) << length;
    }
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'\0', '\x80', '\xff'}) {
        std::string changed = base;
        changed[at] = byte;
        EXPECT_NE(hash_of(base), hash_of(changed)) << length << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tarn
