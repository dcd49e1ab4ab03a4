// Builders for the shared argument-check messages of the built-in functions.
#include "executor/functions/function_messages.h"

#include <string>

namespace tarn {

QueryError requires_exactly(std::string_view function, std::size_t count) {
  std::string text(function);
  text += "() requires exactly ";
  text += std::to_string(count);
  text += count == 1 ? " argument" : " arguments";
  return QueryError::invalid_argument(std::move(text));
}

QueryError takes_no_arguments(std::string_view function) {
  std::string text(function);
  text += "() takes no arguments";
  return QueryError::invalid_argument(std::move(text));
}

QueryError requires_got(std::string_view function, std::string_view wanted, const Value& got) {
  std::string text(function);
  text += "() requires ";
  text += wanted;
  text += ", got ";
  text += type_name(got);
  return QueryError::type_mismatch(std::move(text));
}

}  // namespace tarn
