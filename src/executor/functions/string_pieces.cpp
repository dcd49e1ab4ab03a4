// String functions that cut a text or build a new one from its pieces: substring, left,
// right, replace and split. Positions and counts are characters, found by walking the UTF-8
// bytes in place; a result that is the whole text shares the argument's payload.
#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"
#include "executor/functions/size_limits.h"
#include "executor/functions/utf8_walk.h"

namespace tarn {
namespace {

// The characters of arguments[0] from byte `start` to byte `end`, sharing the text when the
// range is all of it.
Value text_range(std::span<Value> arguments, std::size_t start, std::size_t end) {
  const std::string& text = *arguments[0].as_string();
  if (start == 0 && end == text.size()) return std::move(arguments[0]);
  return Value::string(text.substr(start, end - start));
}

std::size_t clamp_count(std::int64_t count) {
  return count <= 0 ? 0 : static_cast<std::size_t>(count);
}

// Null text gives null; a text with an integer start is cut, and only then is the length
// looked at, so a start past the end gives the empty text whatever the length is.
Result<Value> fn_substring(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& subject = arguments[0];
  if (subject.is_null()) return Value();
  const std::string* text = subject.as_string();
  const std::int64_t* start = arguments[1].as_integer();
  if (text == nullptr || start == nullptr) {
    if (arguments[1].is_null()) return Value();
    return std::unexpected(requires_kinds(self.written, "(string, integer, integer?)"));
  }
  const std::size_t from = utf8::advance(*text, 0, clamp_count(*start));
  if (from == text->size()) return Value::string(std::string());
  if (arguments.size() == 2) return text_range(arguments, from, text->size());
  const Value& length = arguments[2];
  if (length.is_null()) return Value();
  const std::int64_t* characters = length.as_integer();
  if (characters == nullptr) {
    return std::unexpected(QueryError::type_mismatch("substring() length must be an integer"));
  }
  return text_range(arguments, from, utf8::advance(*text, from, clamp_count(*characters)));
}

// The text and count of left and right, or null when their kinds are wrong.
struct TextAndCount {
  const std::string* text;
  const std::int64_t* count;
};

Result<Value> fn_left(std::span<Value> arguments, const FunctionEntry& self) {
  const TextAndCount call{arguments[0].as_string(), arguments[1].as_integer()};
  if (call.text == nullptr || call.count == nullptr) {
    return std::unexpected(requires_kinds(self.written, "a string and an integer"));
  }
  return text_range(arguments, 0, utf8::advance(*call.text, 0, clamp_count(*call.count)));
}

Result<Value> fn_right(std::span<Value> arguments, const FunctionEntry& self) {
  const TextAndCount call{arguments[0].as_string(), arguments[1].as_integer()};
  if (call.text == nullptr || call.count == nullptr) {
    return std::unexpected(requires_kinds(self.written, "a string and an integer"));
  }
  return text_range(arguments, utf8::back_from_end(*call.text, clamp_count(*call.count)),
                    call.text->size());
}

std::size_t count_occurrences(std::string_view text, std::string_view search) {
  std::size_t count = 0;
  for (std::size_t at = text.find(search); at != std::string_view::npos;
       at = text.find(search, at + search.size())) {
    ++count;
  }
  return count;
}

// Occurrences never overlap: the scan resumes after each one. An empty search matches at
// every character boundary, both ends included.
Result<Value> fn_replace(std::span<Value> arguments, const FunctionEntry& self) {
  const std::string* text = arguments[0].as_string();
  const std::string* search = arguments[1].as_string();
  const std::string* replacement = arguments[2].as_string();
  if (text == nullptr || search == nullptr || replacement == nullptr) {
    return std::unexpected(requires_kinds(self.written, "string arguments"));
  }
  const std::size_t matches =
      search->empty() ? utf8::length(*text) + 1 : count_occurrences(*text, *search);
  if (matches == 0) return std::move(arguments[0]);
  // Sized exactly before anything is built, in 128 bits, so a blow-up is refused up front.
  const unsigned __int128 size = static_cast<unsigned __int128>(text->size()) -
                                 matches * search->size() +
                                 static_cast<unsigned __int128>(matches) * replacement->size();
  if (auto fits = check_text_bytes(self.written, size); !fits) return std::unexpected(fits.error());

  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  if (search->empty()) {
    std::size_t pos = 0;
    while (pos < text->size()) {
      const std::size_t next = utf8::advance(*text, pos, 1);
      out += *replacement;
      out.append(*text, pos, next - pos);
      pos = next;
    }
    out += *replacement;
  } else {
    std::size_t pos = 0;
    for (std::size_t at = text->find(*search); at != std::string::npos;
         at = text->find(*search, pos)) {
      out.append(*text, pos, at - pos);
      out += *replacement;
      pos = at + search->size();
    }
    out.append(*text, pos);
  }
  return Value::string(std::move(out));
}

// No piece is dropped: separators at the ends or side by side give empty pieces. An empty
// separator gives an empty text, each character alone, then an empty text.
Result<Value> fn_split(std::span<Value> arguments, const FunctionEntry& self) {
  const std::string* text = arguments[0].as_string();
  const std::string* separator = arguments[1].as_string();
  if (text == nullptr || separator == nullptr) {
    return std::unexpected(requires_kinds(self.written, "string arguments"));
  }
  std::vector<Value> pieces;
  if (separator->empty()) {
    const std::size_t characters = utf8::length(*text);
    if (auto fits = check_list_elements(self.written, characters + 2); !fits) {
      return std::unexpected(fits.error());
    }
    pieces.reserve(characters + 2);
    pieces.push_back(Value::string(std::string()));
    for (std::size_t pos = 0; pos < text->size();) {
      const std::size_t next = utf8::advance(*text, pos, 1);
      pieces.push_back(Value::string(text->substr(pos, next - pos)));
      pos = next;
    }
    pieces.push_back(Value::string(std::string()));
    return Value::list(std::move(pieces));
  }
  // Counted first only when the text could hold more pieces than a list may.
  if (text->size() / separator->size() + 1 > kMaxListElements) {
    const std::size_t count = count_occurrences(*text, *separator) + 1;
    if (auto fits = check_list_elements(self.written, count); !fits) {
      return std::unexpected(fits.error());
    }
  }
  std::size_t pos = 0;
  for (std::size_t at = text->find(*separator); at != std::string::npos;
       at = text->find(*separator, pos)) {
    pieces.push_back(Value::string(text->substr(pos, at - pos)));
    pos = at + separator->size();
  }
  pieces.push_back(Value::string(text->substr(pos)));
  return Value::list(std::move(pieces));
}

constexpr NullArguments kNullGivesNull = NullArguments::GiveNull;

constexpr FunctionEntry kStringPieceFunctions[] = {
    {"replace", "replace", exactly(3), kNullGivesNull, fn_replace},
    {"substring", "substring", one_of(2, 3), NullArguments::ReachBody, fn_substring},
    {"left", "left", exactly(2), kNullGivesNull, fn_left},
    {"right", "right", exactly(2), kNullGivesNull, fn_right},
    {"split", "split", exactly(2), kNullGivesNull, fn_split},
};

}  // namespace

void register_string_piece_functions(FunctionRegistry& registry) {
  registry.add_family(kStringPieceFunctions);
}

}  // namespace tarn
