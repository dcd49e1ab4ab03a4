// A column's text codes against a plain model of them: equal texts share one code while any
// use is left, distinct texts never do, a code is free at its last release and given to the
// next new text, and the table finds every live text after releases in the middle of probe runs
// (many texts to few slots, so runs are long and wrap around).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graph/distinct_texts.h"

namespace tarn {
namespace {

TEST(DistinctTexts, EqualTextsShareACodeUntilTheirLastUse) {
  DistinctTexts codes;
  const std::uint32_t ada = codes.acquire("Ada");
  const std::uint32_t bo = codes.acquire("Bo");
  EXPECT_NE(ada, bo);
  EXPECT_EQ(codes.acquire("Ada"), ada);
  EXPECT_EQ(codes.uses(ada), 2u);
  // Texts alike in their first bytes or their length, and with NUL bytes, stay apart.
  const std::uint32_t nul = codes.acquire(std::string_view("Ada\0", 4));
  EXPECT_NE(nul, ada);
  EXPECT_NE(codes.acquire("Ad"), ada);
  EXPECT_NE(codes.acquire(""), ada);
  codes.release(ada);
  EXPECT_EQ(codes.acquire("Ada"), ada);  // one use was left: still its code
  codes.release(ada);
  codes.release(ada);
  EXPECT_EQ(codes.live(), 4u);
  // The free code goes to the next new text, which reads back as itself.
  const std::uint32_t cleo = codes.acquire("Cleo");
  EXPECT_EQ(cleo, ada);
  EXPECT_EQ(codes.text(cleo), "Cleo");
  EXPECT_NE(codes.acquire("Ada"), cleo);
}

TEST(DistinctTexts, AgreeWithAModelUnderRandomUse) {
  std::mt19937 random(7);
  DistinctTexts codes;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> model;  // text -> code, uses
  std::vector<std::string> held;                                         // one entry per use
  for (int step = 0; step < 20000; ++step) {
    // Few distinct texts, often of one length, so probe runs are long.
    const bool acquire = held.empty() || random() % 100 < (step < 10000 ? 60 : 40);
    if (acquire) {
      const std::string text = "t" + std::to_string(random() % 600);
      const std::uint32_t code = codes.acquire(text);
      auto found = model.find(text);
      if (found != model.end()) {
        ASSERT_EQ(code, found->second.first) << text;
        ++found->second.second;
      } else {
        for (const auto& [other, entry] : model) ASSERT_NE(entry.first, code) << text;
        model.emplace(text, std::make_pair(code, 1u));
      }
      held.push_back(text);
    } else {
      const std::size_t at = random() % held.size();
      const std::string text = held[at];
      held[at] = held.back();
      held.pop_back();
      auto found = model.find(text);
      codes.release(found->second.first);
      if (--found->second.second == 0) model.erase(found);
    }
    ASSERT_EQ(codes.live(), model.size());
  }
  std::set<std::uint32_t> seen;
  for (const auto& [text, entry] : model) {
    EXPECT_EQ(codes.text(entry.first), text);
    EXPECT_EQ(codes.uses(entry.first), entry.second);
    EXPECT_TRUE(seen.insert(entry.first).second);
    // Found again through the table, not given a new code.
    EXPECT_EQ(codes.acquire(text), entry.first);
  }
  EXPECT_LE(codes.size(), 600u);
}

}  // namespace
}  // namespace tarn
