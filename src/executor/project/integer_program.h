// Integer arithmetic over a few Integer properties and Integer constants, compiled to postfix
// steps and run without a Value: what the general operators give over Integers (integer_answer),
// null where they give null (a zero divisor). Column-aggregate reads its keys and operands this
// way, hop-aggregate its computed grouping items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ast/expression.h"
#include "executor/compiled/constant_divisor.h"
#include "executor/compiled/integer_arithmetic.h"

namespace tarn {

// Integer arithmetic over a record's properties and constants, in postfix order.
struct IntegerProgram {
  // Small enough that the general evaluation never meets its nesting bound on them.
  static constexpr std::size_t kMaxSteps = 32;
  struct Step {
    enum class Kind : std::uint8_t { Constant, Property, Apply } kind;
    ast::BinaryOperator op = ast::BinaryOperator::Add;
    std::uint32_t property = 0;
    std::int64_t constant = 0;
  };
  std::vector<Step> steps;
  // The shapes most keys and operands take, run without the general loop: a property, and a
  // property and a constant, divided by a reciprocal where it can be.
  enum class Shape : std::uint8_t {
    Property,
    PropertyByConstant,
    PropertyRemainder,
    PropertyQuotient,
    General
  } shape = Shape::General;
  // The first step's property, the constant and operator of a shape by a constant.
  std::uint32_t property = 0;
  std::int64_t constant = 0;
  ast::BinaryOperator op = ast::BinaryOperator::Add;
  std::optional<ConstantDivisor> divisor;

  void settle() {
    using Kind = Step::Kind;
    if (steps.size() == 1 && steps[0].kind == Kind::Property) {
      shape = Shape::Property;
      property = steps[0].property;
    } else if (steps.size() == 3 && steps[0].kind == Kind::Property &&
               steps[1].kind == Kind::Constant && steps[2].kind == Kind::Apply) {
      shape = Shape::PropertyByConstant;
      property = steps[0].property;
      constant = steps[1].constant;
      op = steps[2].op;
      divisor = ConstantDivisor::of(constant);
      if (divisor && op == ast::BinaryOperator::Modulo) shape = Shape::PropertyRemainder;
      if (divisor && op == ast::BinaryOperator::Divide) shape = Shape::PropertyQuotient;
    }
  }

  // The answer over `properties` into `out`; false where it would be null (a zero divisor).
  // Not an optional: returned through memory, its two halves stored apart and loaded as one
  // stalled every node for the store to reach the load.
  [[gnu::always_inline]] bool run(const std::int64_t* properties, std::int64_t& out) const {
    switch (shape) {
      case Shape::Property:
        out = properties[property];
        return true;
      case Shape::PropertyByConstant:
        return answer(op, properties[property], constant, out);
      case Shape::PropertyRemainder:
      case Shape::PropertyQuotient: {
        const std::int64_t a = properties[property];
        if (a != static_cast<std::int32_t>(a)) return answer(op, a, constant, out);
        out = shape == Shape::PropertyRemainder ? divisor->remainder(a) : divisor->quotient(a);
        return true;
      }
      case Shape::General:
        break;
    }
    return run_general(properties, out);
  }

 private:
  // integer_answer, dividing in 32 bits where both operands fit: the quotient and remainder
  // truncate alike at either width, and with -1 and 0 left to it nothing overflows.
  [[gnu::always_inline]] static bool answer(ast::BinaryOperator op, std::int64_t a, std::int64_t b,
                                            std::int64_t& out) {
    if ((op == ast::BinaryOperator::Modulo || op == ast::BinaryOperator::Divide) && b > 0 &&
        a == static_cast<std::int32_t>(a) && b == static_cast<std::int32_t>(b)) {
      const auto x = static_cast<std::int32_t>(a);
      const auto y = static_cast<std::int32_t>(b);
      out = op == ast::BinaryOperator::Modulo ? x % y : x / y;
      return true;
    }
    return integer_answer_into(op, a, b, out);
  }

  [[gnu::noinline]] bool run_general(const std::int64_t* properties, std::int64_t& out) const {
    std::array<std::int64_t, kMaxSteps> stack;
    std::size_t top = 0;
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::Constant:
          stack[top++] = step.constant;
          break;
        case Step::Kind::Property:
          stack[top++] = properties[step.property];
          break;
        case Step::Kind::Apply:
          if (!answer(step.op, stack[top - 2], stack[top - 1], stack[top - 2])) return false;
          --top;
          break;
      }
    }
    out = stack[0];
    return true;
  }
};

}  // namespace tarn
