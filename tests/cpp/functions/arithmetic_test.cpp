// The arithmetic operators on values, for the operand kinds and extremes that queries reach
// only awkwardly: the integer edges, NaN and infinities, entities and vectors as operands.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "executor/predicates/arithmetic.h"
#include "value_test_prelude.h"

namespace tarn {
namespace {

using Op = ArithmeticOperator;

Value node() {
  NodeValue node;
  node.id = 7;
  return Value::node(std::move(node));
}

struct Case {
  Value left;
  Op op;
  Value right;
  Value expected;
};

TEST(Arithmetic, Table) {
  const Case cases[] = {
      // Integers wrap in all three of + - *.
      {I(kMax), Op::Add, I(1), I(kMin)},
      {I(kMin), Op::Subtract, I(1), I(kMax)},
      {I(kMax), Op::Multiply, I(2), I(-2)},
      {I(kMin), Op::Multiply, I(-1), I(kMin)},
      {I(1LL << 32), Op::Multiply, I(1LL << 32), I(0)},
      // The quotient that does not fit wraps too; the remainder by -1 is always 0.
      {I(kMin), Op::Divide, I(-1), I(kMin)},
      {I(kMin), Op::Modulo, I(-1), I(0)},
      {I(kMax), Op::Divide, I(-1), I(-kMax)},
      {I(-7), Op::Divide, I(2), I(-3)},
      {I(-7), Op::Modulo, I(2), I(-1)},
      {I(7), Op::Modulo, I(-2), I(1)},
      // A zero divisor: null for an Integer zero whatever the left operand, IEEE for a Float one.
      {I(7), Op::Divide, I(0), N()},
      {S("a"), Op::Divide, I(0), N()},
      {node(), Op::Divide, I(0), N()},
      {I(7), Op::Divide, F(0.0), F(kInf)},
      {I(-7), Op::Divide, F(0.0), F(-kInf)},
      {I(7), Op::Divide, F(-0.0), F(-kInf)},
      {F(7.5), Op::Divide, I(2), F(3.75)},
      {I(7), Op::Modulo, F(0.0), N()},
      {I(7), Op::Modulo, F(-0.0), N()},
      {S("a"), Op::Modulo, F(0.0), N()},
      {F(7.5), Op::Modulo, I(2), F(1.5)},
      {F(-7.5), Op::Modulo, I(2), F(-1.5)},
      {I(7), Op::Modulo, F(2.5), F(2.0)},
      // Mixed numbers become Floats; a large Integer loses its low bits on the way.
      {I(1), Op::Add, F(2.5), F(3.5)},
      {F(2.5), Op::Subtract, I(1), F(1.5)},
      {I(kMax), Op::Add, F(0.0), F(9223372036854775808.0)},
      {I(3), Op::Multiply, F(0.5), F(1.5)},
      // NaN passes through arithmetic untouched.
      {NaN(), Op::Add, I(1), NaN()},
      {I(1), Op::Modulo, NaN(), NaN()},
      {F(kInf), Op::Subtract, F(kInf), NaN()},
      // Powers are Floats.
      {I(2), Op::Power, I(3), F(8.0)},
      {I(2), Op::Power, I(-1), F(0.5)},
      {I(0), Op::Power, I(0), F(1.0)},
      {F(4.0), Op::Power, F(0.5), F(2.0)},
      // Texts and lists under `+`.
      {S("a"), Op::Add, S("b"), S("ab")},
      {S(""), Op::Add, S(""), S("")},
      {L({I(1)}), Op::Add, L({I(2), I(3)}), L({I(1), I(2), I(3)})},
      {L({I(1)}), Op::Add, I(2), L({I(1), I(2)})},
      {I(0), Op::Add, L({I(1)}), L({I(0), I(1)})},
      {L({I(1)}), Op::Add, L({L({I(2)})}), L({I(1), L({I(2)})})},
      {L({}), Op::Add, M({{"a", I(1)}}), L({M({{"a", I(1)}})})},
      {S("a"), Op::Add, L({}), L({S("a")})},
      {node(), Op::Add, L({}), L({node()})},
      // `+` of kinds it does not combine is null, never an error.
      {S("a"), Op::Add, I(1), N()},
      {I(1), Op::Add, S("a"), N()},
      {B(true), Op::Add, B(true), N()},
      {M({}), Op::Add, M({}), N()},
      {node(), Op::Add, I(1), N()},
      // Null on either side is null for every operator.
      {N(), Op::Subtract, S("a"), N()},
      {S("a"), Op::Power, N(), N()},
      {N(), Op::Divide, I(0), N()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " op" + std::to_string(static_cast<int>(c.op)) + " " +
                 format_value_debug(c.right));
    Result<Value> result = apply_arithmetic(c.op, c.left, c.right);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(same_value(*result, c.expected));
  }
}

TEST(Arithmetic, KindErrorsNameBothTypesInTheOperatorsOrder) {
  struct ErrorCase {
    Value left;
    Op op;
    Value right;
    std::string_view text;
  };
  const ErrorCase cases[] = {
      {I(1), Op::Subtract, S("a"), "Type error: Cannot subtract STRING from INTEGER"},
      {L({}), Op::Subtract, L({}), "Type error: Cannot subtract LIST from LIST"},
      {S("a"), Op::Multiply, I(2), "Type error: Cannot multiply STRING and INTEGER"},
      {node(), Op::Multiply, F(1.0), "Type error: Cannot multiply NODE and FLOAT"},
      {S("a"), Op::Divide, F(0.0), "Type error: Cannot divide STRING by FLOAT"},
      {I(1), Op::Divide, S("a"), "Type error: Cannot divide INTEGER by STRING"},
      {B(true), Op::Modulo, I(2), "Type error: Cannot compute BOOLEAN % INTEGER"},
      {I(2), Op::Power, S("a"), "Type error: Cannot compute INTEGER ^ STRING"},
      {Value::vector({2, {1.0F, 2.0F}}), Op::Power, I(2),
       "Type error: Cannot compute VECTOR ^ INTEGER"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(error_text(apply_arithmetic(c.op, c.left, c.right)), c.text);
  }
}

TEST(Arithmetic, ListConcatenationLeavesItsOperandsAlone) {
  const Value left = L({I(1)});
  const Value right = L({I(2)});
  Result<Value> joined = add_values(left, right);
  ASSERT_TRUE(joined) << error_text(joined);
  EXPECT_TRUE(same_value(left, L({I(1)})));
  EXPECT_TRUE(same_value(right, L({I(2)})));
  EXPECT_TRUE(same_value(*joined, L({I(1), I(2)})));
}

}  // namespace
}  // namespace tarn
