// Builders for the shared argument-check messages of the built-in functions.
#include "executor/functions/function_messages.h"

#include <string>

namespace tarn {
namespace {

// Builds the QueryError a built-in function returns when its arguments are refused.
// argument_count_error picks the sentence from the wording stored in the function's ArgumentCount,
// passing two of the wordings on to requires_exactly and takes_no_arguments. The remaining
// builders take the wanted kind as text and, where a value is at hand, add its type name. Most
// sentences begin with call_text.
std::string_view count_in_words(std::size_t count) {
  switch (count) {
    case 1:
      return "one";
    case 2:
      return "two";
    case 3:
      return "three";
    // Only one to three have words. Other counts give an empty view, so a table row worded in
    // words needs a minimum from 1 to 3.
    default:
      return {};
  }
}

// `rest` must bring its own leading space: "pi" with " takes no arguments" gives "pi() takes no
// arguments".
std::string call_text(std::string_view function, std::string_view rest) {
  std::string text;
  text.reserve(function.size() + 2 + rest.size());
  text += function;
  text += "()";
  text += rest;
  return text;
}

}  // namespace

QueryError argument_count_error(std::string_view function, const ArgumentCount& count) {
  std::string text;
  switch (count.wording) {
    case CountWording::Exactly:
      return requires_exactly(function, count.min);
    case CountWording::None:
      return takes_no_arguments(function);
    case CountWording::OneOf:
      // Names just the two ends: one_of(2, 3) reads "2 or 3", while one_of(1, 3) would accept 2
      // without mentioning it.
      text = call_text(function, " requires ");
      text += std::to_string(count.min);
      text += " or ";
      text += std::to_string(count.max);
      text += " arguments";
      break;
    case CountWording::ExactlyInWords:
      text = call_text(function, " requires exactly ");
      text += count_in_words(count.min);
      text += count.min == 1 ? " argument" : " arguments";
      break;
    case CountWording::AtLeastInWords:
      text = call_text(function, " requires at least ");
      text += count_in_words(count.min);
      text += count.min == 1 ? " argument" : " arguments";
      break;
    case CountWording::Fixed:
      // The text is used whole, with no function name put in front, so the table row must spell
      // the name itself.
      text = std::string(count.fixed_text);
      break;
    case CountWording::Unchecked:
      // accepts() never refuses an unchecked count, so reaching here is a broken table row.
      return QueryError::internal(call_text(function, " has an unchecked count that refused"));
  }
  // Reached by the cases that break; the others have already returned.
  return QueryError::invalid_argument(std::move(text));
}

QueryError requires_exactly(std::string_view function, std::size_t count) {
  std::string text = call_text(function, " requires exactly ");
  text += std::to_string(count);
  text += count == 1 ? " argument" : " arguments";
  return QueryError::invalid_argument(std::move(text));
}

QueryError takes_no_arguments(std::string_view function) {
  return QueryError::invalid_argument(call_text(function, " takes no arguments"));
}

QueryError requires_got(std::string_view function, std::string_view wanted, const Value& got) {
  std::string text = call_text(function, " requires ");
  text += wanted;
  text += ", got ";
  text += type_name(got);
  return QueryError::type_mismatch(std::move(text));
}

QueryError requires_kinds(std::string_view function, std::string_view wanted) {
  std::string text = call_text(function, " requires ");
  text += wanted;
  return QueryError::type_mismatch(std::move(text));
}

// Same sentence as requires_kinds but a different error kind, so swapping the two changes what
// callers see.
QueryError requires_argument(std::string_view function, std::string_view wanted) {
  std::string text = call_text(function, " requires ");
  text += wanted;
  return QueryError::invalid_argument(std::move(text));
}

QueryError cannot_convert(const Value& got, std::string_view target) {
  std::string text = "Cannot convert ";
  text += type_name(got);
  text += " to ";
  text += target;
  return QueryError::type_mismatch(std::move(text));
}

QueryError cannot_be_applied(std::string_view function, const Value& got) {
  std::string text = call_text(function, " cannot be applied to ");
  text += type_name(got);
  return QueryError::type_mismatch(std::move(text));
}

}  // namespace tarn
