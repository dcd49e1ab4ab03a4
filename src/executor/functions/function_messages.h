// The message shapes every built-in function shares, each built in one place.
#pragma once

#include <cstddef>
#include <string_view>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// InvalidArgument "<fn>() requires exactly <n> argument(s)", as in
// "abs() requires exactly 1 argument" and "left() requires exactly 2 arguments".
// `function` is the name in its written case ("toInteger").
QueryError requires_exactly(std::string_view function, std::size_t count);

// InvalidArgument "<fn>() takes no arguments".
QueryError takes_no_arguments(std::string_view function);

// TypeMismatch "<fn>() requires <wanted>, got <TYPE>", as in
// "abs() requires a number, got STRING".
QueryError requires_got(std::string_view function, std::string_view wanted, const Value& got);

}  // namespace tarn
