// The message shapes every built-in function shares, each built in one place. `function` is
// always the name in its written case ("toInteger"), without the parentheses.
#pragma once

#include <cstddef>
#include <string_view>

#include "executor/functions/registry.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// InvalidArgument for a call with a count that `count` refuses, worded as `count.wording`
// says (see CountWording).
QueryError argument_count_error(std::string_view function, const ArgumentCount& count);

// InvalidArgument "<fn>() requires exactly <n> argument(s)", as in
// "abs() requires exactly 1 argument" and "left() requires exactly 2 arguments".
QueryError requires_exactly(std::string_view function, std::size_t count);

// InvalidArgument "<fn>() takes no arguments".
QueryError takes_no_arguments(std::string_view function);

// TypeMismatch "<fn>() requires <wanted>, got <TYPE>", as in
// "abs() requires a number, got STRING".
QueryError requires_got(std::string_view function, std::string_view wanted, const Value& got);

// TypeMismatch "<fn>() requires <wanted>" without a type name, as in
// "replace() requires string arguments".
QueryError requires_kinds(std::string_view function, std::string_view wanted);

// InvalidArgument "<fn>() requires <wanted>", for functions that report wrong kinds and bad
// values alike as invalid arguments, as in "vector() requires a list argument".
QueryError requires_argument(std::string_view function, std::string_view wanted);

// TypeMismatch "Cannot convert <TYPE> to <target>", as in "Cannot convert LIST to integer".
QueryError cannot_convert(const Value& got, std::string_view target);

// TypeMismatch "<fn>() cannot be applied to <TYPE>".
QueryError cannot_be_applied(std::string_view function, const Value& got);

}  // namespace tarn
