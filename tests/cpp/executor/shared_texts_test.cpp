// The table of texts shared between values gives back every text it is asked for, whatever
// its hash meets in the table (far more texts than places, long ones, empty ones, embedded
// zero bytes), and an equal text asked for again soon after shares the first one's payload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executor/compiled/shared_texts.h"

namespace tarn {
namespace {

std::string text_number(std::size_t i) {
  std::string text = "text " + std::to_string(i);
  if (i % 7 == 0) text.push_back('\0');
  if (i % 11 == 0) text.append(300, 'x');
  if (i % 13 == 0) text.clear();
  return text;
}

TEST(SharedTexts, GivesBackEveryTextAndSharesEqualOnes) {
  SharedTexts shared;
  for (std::size_t i = 0; i < 20000; ++i) {
    const std::string text = text_number(i);
    const Value first = shared.text(text);
    ASSERT_NE(first.as_string(), nullptr);
    EXPECT_EQ(*first.as_string(), text) << i;
    const Value again = shared.text(text);
    EXPECT_EQ(*again.as_string(), text) << i;
    if (text.size() <= 256) {
      EXPECT_EQ(again.as_string(), first.as_string()) << i;
    }
    // A text from a while back: still itself, shared or made anew.
    if (i >= 50) {
      EXPECT_EQ(*shared.text(text_number(i - 50)).as_string(), text_number(i - 50));
    }
  }
}

TEST(SharedTexts, ValuesOutliveTheTable) {
  std::vector<Value> kept;
  {
    SharedTexts shared;
    for (std::size_t i = 0; i < 3000; ++i) kept.push_back(shared.text(text_number(i % 500)));
  }
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(*kept[i].as_string(), text_number(i % 500));
}

}  // namespace
}  // namespace tarn
