// The structural identity must agree with the debug text on every pair: equal exactly when
// the texts are equal, and equal identities hash alike.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

TEST(Identity, AgreesWithDebugText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double other_nan = -std::nan("7");
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<Value, Value> pairs[] = {
      {I(1), F(1.0)},
      {F(0.0), F(-0.0)},
      {F(nan), F(other_nan)},
      {F(nan), F(nan)},
      {M({{"a", I(1)}, {"b", I(2)}}), M({{"b", I(2)}, {"a", I(1)}})},
      {M({{"a", I(1)}}), M({{"a", I(1)}})},
      {L({L({I(1)}), I(2)}), L({L({I(1), I(2)})})},
      {L({L({I(1)}), I(2)}), L({L({I(1)}), I(2)})},
      {L({}), M({})},
      {S("a"), S("b")},
      {S(std::string("a\0", 2)), S("a")},
      {node(1, {"A", "B"}), node(1, {"B", "A"})},
      {node(1, {}, entries({{"x", I(1)}})), node(1, {}, entries({{"x", I(1)}}))},
      {node(1, {}, entries({{"x", I(1)}})), node(1, {}, entries({{"x", F(1)}}))},
      {rel(1, "R", 1, 2), rel(1, "R", 2, 1)},
      {datetime(cdt(2024, 1, 1, 12, 0, 0), 3600), datetime(cdt(2024, 1, 1, 12, 0, 0), 0)},
      {datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "Z"), datetime(cdt(2024, 1, 1, 12, 0, 0), 0)},
      {datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "Z"), datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "Z")},
      {duration(0, 1, 0), duration(0, 0, 86400)},
      {date(2024, 1, 1), ext_date(2024, 1, 1)},
      {time(1, 0, 0, 0, 0), local_time(1, 0, 0)},
      {vec(1, {fnan}), vec(1, {-fnan})},
      {vec(1, {0.0f}), vec(1, {-0.0f})},
      {vec(2, {1}), vec(1, {1})},
      {N(), N()},
      {N(), L({})},
  };
  for (const auto& [a, b] : pairs) {
    const std::string ta = format_value_debug(a);
    const std::string tb = format_value_debug(b);
    SCOPED_TRACE(ta + " vs " + tb);
    EXPECT_EQ(value_identity_equal(a, b), ta == tb);
    EXPECT_EQ(value_identity_equal(b, a), ta == tb);
    if (ta == tb) {
      EXPECT_EQ(value_identity_hash(a), value_identity_hash(b));
    }
  }
}

TEST(Identity, PartsReadInTheStoreHashAsTheirValues) {
  // Grouping hashes a stored text, integer or record without making its value; a key made as a
  // value must land on the same group.
  for (const std::string& text :
       {std::string(), std::string("a"), std::string("a\0b", 3), std::string("\xc3\xa9t\xc3\xa9"),
        std::string("twelve bytes"), std::string(40, 'x')}) {
    EXPECT_EQ(text_identity_hash(text), value_identity_hash(Value::string(text))) << text.size();
  }
  for (const std::int64_t integer : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    EXPECT_EQ(integer_identity_hash(integer), value_identity_hash(I(integer))) << integer;
  }
}

TEST(Identity, HashesTellCommonValuesApart) {
  // Not a requirement of correctness, but a hash that merges these would make grouping slow.
  EXPECT_NE(value_identity_hash(I(1)), value_identity_hash(F(1.0)));
  EXPECT_NE(value_identity_hash(L({I(1), I(2)})), value_identity_hash(L({I(2), I(1)})));
  EXPECT_NE(value_identity_hash(L({L({I(1)}), I(2)})), value_identity_hash(L({L({I(1), I(2)})})));
}

}  // namespace
}  // namespace tarn
