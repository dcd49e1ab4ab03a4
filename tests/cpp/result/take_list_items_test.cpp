// Taking a list's elements out of a value: moved when the payload is not shared, copied when
// it is, so no other value ever sees its list change.
#include <gtest/gtest.h>

#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

TEST(TakeListItems, LeavesASharedListIntact) {
  Value alone = Value::list({S("a"), I(1)});
  std::vector<Value> moved = std::move(alone).take_list_items();
  EXPECT_EQ(format_value_debug(Value::list(std::move(moved))),
            format_value_debug(L({S("a"), I(1)})));
  EXPECT_TRUE(alone.is_null());  // NOLINT: the value is specified to be Null after the take

  Value shared = Value::list({I(1), I(2)});
  const Value other = shared;
  std::vector<Value> copied = std::move(shared).take_list_items();
  EXPECT_EQ(format_value_debug(Value::list(std::move(copied))), "List([Integer(1), Integer(2)])");
  EXPECT_EQ(format_value_debug(other), "List([Integer(1), Integer(2)])");

  EXPECT_TRUE(Value::integer(3).take_list_items().empty());
}

}  // namespace
}  // namespace tarn
