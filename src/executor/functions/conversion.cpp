// The conversion functions toInteger, toFloat and toBoolean.
#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/number_text.h"
#include "executor/functions/registry.h"
#include "result/unicode.h"

namespace tarn {
namespace {

Result<Value> fn_to_integer(std::span<Value> arguments, const FunctionEntry&) {
  const Value& value = arguments[0];
  if (const bool* boolean = value.as_boolean()) return Value::integer(*boolean ? 1 : 0);
  if (value.as_integer() != nullptr) return std::move(arguments[0]);
  if (const double* number = value.as_float()) {
    return Value::integer(saturating_float_to_integer(*number));
  }
  if (const std::string* text = value.as_string()) {
    if (std::optional<std::int64_t> integer = parse_integer_text(*text)) {
      return Value::integer(*integer);
    }
    // Integer text beyond 64 bits falls here too and saturates like the float it reads as.
    if (std::optional<double> number = parse_float_text(*text)) {
      return Value::integer(saturating_float_to_integer(*number));
    }
    return Value();
  }
  return std::unexpected(cannot_convert(value, "integer"));
}

Result<Value> fn_to_float(std::span<Value> arguments, const FunctionEntry&) {
  const Value& value = arguments[0];
  if (const std::int64_t* integer = value.as_integer()) {
    return Value::floating(static_cast<double>(*integer));
  }
  if (value.as_float() != nullptr) return std::move(arguments[0]);
  if (const std::string* text = value.as_string()) {
    if (std::optional<double> number = parse_float_text(*text)) return Value::floating(*number);
    return Value();
  }
  return std::unexpected(cannot_convert(value, "float"));
}

Result<Value> fn_to_boolean(std::span<Value> arguments, const FunctionEntry&) {
  const Value& value = arguments[0];
  if (value.as_boolean() != nullptr) return std::move(arguments[0]);
  if (const std::int64_t* integer = value.as_integer()) return Value::boolean(*integer != 0);
  if (const std::string* text = value.as_string()) {
    // No character lower-cases to more than one ASCII letter, so only texts of at most five
    // characters (of at most four bytes each) can match: longer ones are not lower-cased.
    if (text->empty() || text->size() > 5 * 4) return Value();
    const std::string lower = unicode_lower(*text);
    if (lower == "true") return Value::boolean(true);
    if (lower == "false") return Value::boolean(false);
    return Value();
  }
  return std::unexpected(cannot_convert(value, "boolean"));
}

constexpr FunctionEntry kConversionFunctions[] = {
    {"tointeger", "toInteger", exactly(1), NullArguments::GiveNull, fn_to_integer},
    {"tofloat", "toFloat", exactly(1), NullArguments::GiveNull, fn_to_float},
    {"toboolean", "toBoolean", exactly(1), NullArguments::GiveNull, fn_to_boolean},
};

}  // namespace

void register_conversion_functions(FunctionRegistry& registry) {
  registry.add_family(kConversionFunctions);
}

}  // namespace tarn
