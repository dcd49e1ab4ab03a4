// The sort's key table compares as sort_compare does: texts by unsigned bytes whatever their
// leading eight bytes share (embedded zero bytes, one text the other's beginning, lengths on
// both sides of eight), and a column that mixes kinds through the general comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executor/project/sort_keys.h"
#include "executor/runtime/row.h"

namespace tarn {
namespace {

std::vector<Value> texts() {
  std::vector<Value> values;
  for (const std::string& text :
       {std::string(), std::string("a"), std::string("a\0", 2), std::string("a\0b", 3),
        std::string("abcdefg"), std::string("abcdefgh"), std::string("abcdefgh\0", 9),
        std::string("abcdefghi"), std::string("abcdefgz"), std::string("abcdefghij"),
        std::string("\xc3\xa9t\xc3\xa9"), std::string("\xff"), std::string(300, 'a')}) {
    values.push_back(Value::string(text));
  }
  return values;
}

// sort_compare of rows a and b of key column 0, as the table gives it.
void expect_agreement(const std::vector<Value>& column) {
  std::vector<const Value*> keys;
  for (const Value& value : column) keys.push_back(&value);
  const SortKeys table(keys, 1);
  for (std::uint32_t a = 0; a < column.size(); ++a) {
    for (std::uint32_t b = 0; b < column.size(); ++b) {
      SCOPED_TRACE(format_value_debug(column[a]) + " against " + format_value_debug(column[b]));
      EXPECT_EQ(table.compare(a, b, 0), sort_compare(column[a], column[b]));
    }
  }
}

TEST(SortKeys, ComparesTextsAsTheirBytes) { expect_agreement(texts()); }

TEST(SortKeys, ComparesAMixedColumnAsValues) {
  std::vector<Value> column = texts();
  column.push_back(Value::null());
  column.push_back(Value::integer(3));
  column.push_back(Value::floating(2.5));
  column.push_back(Value::boolean(true));
  expect_agreement(column);
}

TEST(SortKeys, ComparesTextsThatShareAPayloadAsTheirBytes) {
  // Texts read out of the store share payloads with their equals: copies beside texts made
  // apart, so equal keys meet both at one address and at two.
  std::vector<Value> column = texts();
  const std::size_t made = column.size();
  for (std::size_t i = 0; i < made; ++i) column.push_back(column[i]);
  expect_agreement(column);
}

}  // namespace
}  // namespace tarn
