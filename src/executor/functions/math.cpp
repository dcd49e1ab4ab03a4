// Mathematical functions: absolute value, rounding, sign, roots, logarithms, trigonometry,
// the constants and rand. Integers reach the floating-point functions as the nearest double.
#include <chrono>
#include <cmath>
#include <numbers>

#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"

namespace tarn {
namespace {

// The argument as a double, or none when it is not a number.
std::optional<double> as_double(const Value& value) {
  if (const std::int64_t* integer = value.as_integer()) return static_cast<double>(*integer);
  if (const double* number = value.as_float()) return *number;
  return std::nullopt;
}

// A function of one number to a float.
template <double (*Apply)(double)>
Result<Value> float_function(std::span<Value> arguments, const FunctionEntry& self) {
  const std::optional<double> x = as_double(arguments[0]);
  if (!x) return std::unexpected(requires_got(self.written, "a number", arguments[0]));
  return Value::floating(Apply(*x));
}

// Integers pass unchanged; floats go through `Apply` and stay floats.
template <double (*Apply)(double)>
Result<Value> rounding_function(std::span<Value> arguments, const FunctionEntry& self) {
  if (arguments[0].as_integer() != nullptr) return std::move(arguments[0]);
  if (const double* number = arguments[0].as_float()) return Value::floating(Apply(*number));
  return std::unexpected(requires_got(self.written, "a number", arguments[0]));
}

Result<Value> fn_abs(std::span<Value> arguments, const FunctionEntry& self) {
  if (const std::int64_t* integer = arguments[0].as_integer()) {
    // Wrapping: the smallest integer has no positive twin and stays itself.
    const auto bits = static_cast<std::uint64_t>(*integer);
    return Value::integer(static_cast<std::int64_t>(*integer < 0 ? 0 - bits : bits));
  }
  if (const double* number = arguments[0].as_float()) return Value::floating(std::fabs(*number));
  return std::unexpected(requires_got(self.written, "a number", arguments[0]));
}

Result<Value> fn_sign(std::span<Value> arguments, const FunctionEntry& self) {
  if (const std::int64_t* integer = arguments[0].as_integer()) {
    return Value::integer((*integer > 0) - (*integer < 0));
  }
  if (const double* number = arguments[0].as_float()) {
    // Zero, negative zero and NaN all give 0.0.
    return Value::floating(*number > 0 ? 1.0 : *number < 0 ? -1.0 : 0.0);
  }
  return std::unexpected(requires_got(self.written, "a number", arguments[0]));
}

Result<Value> fn_atan2(std::span<Value> arguments, const FunctionEntry& self) {
  // Argument by argument: y's null or kind is decided before x is looked at.
  double coordinates[2];
  for (std::size_t i = 0; i < 2; ++i) {
    if (arguments[i].is_null()) return Value();
    const std::optional<double> coordinate = as_double(arguments[i]);
    if (!coordinate) return std::unexpected(requires_got(self.written, "numbers", arguments[i]));
    coordinates[i] = *coordinate;
  }
  return Value::floating(std::atan2(coordinates[0], coordinates[1]));
}

Result<Value> fn_pi(std::span<Value>, const FunctionEntry&) {
  return Value::floating(std::numbers::pi);
}
Result<Value> fn_e(std::span<Value>, const FunctionEntry&) {
  return Value::floating(std::numbers::e);
}

// One step of a linear congruential generator seeded from the wall clock: no state is kept,
// so two calls within one nanosecond agree.
Result<Value> fn_rand(std::span<Value>, const FunctionEntry&) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
  const std::uint32_t seed =
      nanoseconds.count() < 0 ? 0 : static_cast<std::uint32_t>(nanoseconds.count());
  const std::uint32_t step = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
  return Value::floating(static_cast<double>(step) / 2147483648.0);
}

// The library's overloads cannot be template arguments; these name the double ones.
double ceil_of(double x) { return std::ceil(x); }
double floor_of(double x) { return std::floor(x); }
double round_half_away(double x) { return std::round(x); }
double sqrt_of(double x) { return std::sqrt(x); }
double log_of(double x) { return std::log(x); }
double log10_of(double x) { return std::log10(x); }
double exp_of(double x) { return std::exp(x); }
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double tan_of(double x) { return std::tan(x); }
double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }
double atan_of(double x) { return std::atan(x); }

constexpr NullArguments kNullGivesNull = NullArguments::GiveNull;

constexpr FunctionEntry kMathFunctions[] = {
    {"abs", "abs", exactly(1), kNullGivesNull, fn_abs},
    {"ceil", "ceil", exactly(1), kNullGivesNull, rounding_function<ceil_of>},
    {"floor", "floor", exactly(1), kNullGivesNull, rounding_function<floor_of>},
    {"round", "round", exactly(1), kNullGivesNull, rounding_function<round_half_away>},
    {"sign", "sign", exactly(1), kNullGivesNull, fn_sign},
    {"sqrt", "sqrt", exactly(1), kNullGivesNull, float_function<sqrt_of>},
    {"log", "log", exactly(1), kNullGivesNull, float_function<log_of>},
    {"log10", "log10", exactly(1), kNullGivesNull, float_function<log10_of>},
    {"exp", "exp", exactly(1), kNullGivesNull, float_function<exp_of>},
    {"sin", "sin", exactly(1), kNullGivesNull, float_function<sin_of>},
    {"cos", "cos", exactly(1), kNullGivesNull, float_function<cos_of>},
    {"tan", "tan", exactly(1), kNullGivesNull, float_function<tan_of>},
    {"asin", "asin", exactly(1), kNullGivesNull, float_function<asin_of>},
    {"acos", "acos", exactly(1), kNullGivesNull, float_function<acos_of>},
    {"atan", "atan", exactly(1), kNullGivesNull, float_function<atan_of>},
    {"atan2", "atan2", exactly(2), NullArguments::ReachBody, fn_atan2},
    {"pi", "pi", no_arguments(), NullArguments::ReachBody, fn_pi},
    {"e", "e", no_arguments(), NullArguments::ReachBody, fn_e},
    {"rand", "rand", no_arguments(), NullArguments::ReachBody, fn_rand},
};

}  // namespace

void register_math_functions(FunctionRegistry& registry) { registry.add_family(kMathFunctions); }

}  // namespace tarn
