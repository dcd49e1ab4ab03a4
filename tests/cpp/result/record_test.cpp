// Records: column bookkeeping, merge, the row debug text and the ORDER BY predicate.
#include <gtest/gtest.h>

#include "result/record.h"
#include "result/stable_sort.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// Cells go through insert_value one by one, so a repeated name follows its replacement rule and
// the order of the cells becomes the column order.
Record row(std::initializer_list<std::pair<const char*, Value>> cells) {
  Record record;
  for (const auto& [name, value] : cells) insert_value(record, name, value);
  return record;
}

// Lists the keys in the order the record stores them, so that a test can compare that order with
// the one in `columns`.
std::vector<std::string> value_keys(const Record& record) {
  std::vector<std::string> keys;
  for (const auto& entry : record.values) keys.push_back(entry.first);
  return keys;
}

TEST(Record, InsertKeepsFirstPositionAndTakesTheNewValue) {
  // The second "b" replaces the value 1 with 3 but adds no column, so "b" stays ahead of "a".
  Record record = row({{"b", I(1)}, {"a", I(2)}, {"b", I(3)}});
  EXPECT_EQ(record.columns, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(value_keys(record), (std::vector<std::string>{"b", "a"}));
  // An assertion that ends the test, since the next check dereferences the pointer.
  ASSERT_NE(get_value(record, "b"), nullptr);
  EXPECT_EQ(format_value_debug(*get_value(record, "b")), "Integer(3)");
  EXPECT_EQ(get_value(record, "c"), nullptr);
}

TEST(Record, MergeAppendsNewColumnsAndReplacesShared) {
  Record into = row({{"y", I(1)}, {"z", I(2)}});
  Record from = row({{"x", S("x")}, {"y", S("y")}});
  from.columns.push_back("only_a_name");  // a column without a value adds nothing
  // The shared "y" keeps its place in `into` and takes the value from `from`. The new "x" goes to
  // the end, although it came first in `from`.
  merge_record(into, std::move(from));
  EXPECT_EQ(into.columns, (std::vector<std::string>{"y", "z", "x"}));
  EXPECT_EQ(format_record_debug(into),
            "Record { columns: [\"y\", \"z\", \"x\"], values: {\"y\": String(\"y\"), \"z\": "
            "Integer(2), \"x\": String(\"x\")} }");
}

TEST(Record, ColumnWithoutValue) {
  Record record = row({{"a", I(1)}});
  record.columns.push_back("ghost");
  // A column that is listed but has no value reads as absent, while the debug text below still
  // shows its name among the columns.
  EXPECT_FALSE(lookup_column_value(record, "ghost").has_value());
  const auto found = lookup_column_value(record, "a");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->first, "a");
  EXPECT_EQ(format_record_debug(record),
            "Record { columns: [\"a\", \"ghost\"], values: {\"a\": Integer(1)} }");
  EXPECT_EQ(format_record_debug(Record{}), "Record { columns: [], values: {} }");
  // Column names and string values are both escaped in the debug text, so a quote or a newline
  // cannot be mistaken for its structure.
  EXPECT_EQ(format_record_debug(row({{"q\"", S("\n")}})),
            "Record { columns: [\"q\\\"\"], values: {\"q\\\"\": String(\"\\n\")} }");
}

// Integer 1 and float 1.0 must stay apart both in the debug text and in the structural identity,
// or two different rows would count as one.
TEST(Record, IntegerAndFloatRowsAreDistinct) {
  EXPECT_NE(format_record_debug(row({{"v", I(1)}})), format_record_debug(row({{"v", F(1)}})));
  EXPECT_FALSE(record_identity_equal(row({{"v", I(1)}}), row({{"v", F(1)}})));
}

TEST(Record, OrderByPredicate) {
  // One direction per sort item: item i is read from the column named by sort_column_name(i), and
  // a later item counts only when the earlier ones tie.
  const SortDirection asc[] = {SortDirection::Ascending, SortDirection::Ascending};
  const SortDirection desc[] = {SortDirection::Descending};
  const Record r11 = row({{"__sort_0__", I(1)}, {"__sort_1__", I(1)}});
  const Record r12 = row({{"__sort_0__", I(1)}, {"__sort_1__", I(2)}});
  const Record r2 = row({{"__sort_0__", I(2)}});
  const Record missing = row({{"other", I(0)}});
  EXPECT_TRUE(compare_rows_for_order_by(asc, r11, r12));   // second item decides
  EXPECT_FALSE(compare_rows_for_order_by(asc, r12, r11));
  EXPECT_FALSE(compare_rows_for_order_by(asc, r11, r11));  // all equal: false both ways
  EXPECT_TRUE(compare_rows_for_order_by(desc, r2, r11));   // descending: 2 first
  EXPECT_FALSE(compare_rows_for_order_by(desc, r11, r2));
  // A missing sort column is null: last ascending, first descending.
  EXPECT_TRUE(compare_rows_for_order_by(std::span(asc, 1), r2, missing));
  EXPECT_TRUE(compare_rows_for_order_by(desc, missing, r2));
  // With no sort items nothing can decide, so no row comes before another.
  EXPECT_FALSE(compare_rows_for_order_by({}, r11, r2));
  EXPECT_EQ(sort_column_name(12), "__sort_12__");
}

TEST(Record, StableOrderBySortKeepsTiesInInputOrder) {
  std::vector<Record> rows;
  // Key 3 stands at positions 0 and 4, key 2 at 2 and 5, key 1 at 1, 3 and 6. Descending order
  // with ties left in input order therefore reads 04, 25, 136.
  const std::int64_t keys[] = {3, 1, 2, 1, 3, 2, 1};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    rows.push_back(row({{"__sort_0__", I(keys[i])}, {"i", I(static_cast<std::int64_t>(i))}}));
  }
  const SortDirection directions[] = {SortDirection::Descending};
  stable_sort_by(rows, [&](const Record& a, const Record& b) {
    return compare_rows_for_order_by(directions, a, b);
  });
  std::string order;
  for (const Record& r : rows) order += format_value(*get_value(r, "i"));
  EXPECT_EQ(order, "0425136");
}

}  // namespace
}  // namespace tarn
