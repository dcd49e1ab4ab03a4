// The size bounds of function results and their messages.
#include "executor/functions/size_limits.h"

#include <string>

#include "result/text_format.h"

namespace tarn {
namespace {

// `text` names what would build it: a function call ("range()") or an operation.
QueryError too_large(std::string text, std::string_view what, unsigned __int128 count,
                     std::string_view unit, std::size_t limit) {
  text += " would build ";
  text += what;
  text += " of ";
  // Counts fit in 127 bits wherever they come from (two 64-bit spans apart, at most).
  append_int128(text, static_cast<__int128>(count));
  text += unit;
  text += ", more than the limit of ";
  append_uint(text, limit);
  return QueryError::invalid_argument(std::move(text));
}

}  // namespace

Result<void> check_list_elements(std::string_view function, unsigned __int128 elements) {
  if (elements <= kMaxListElements) return {};
  return std::unexpected(
      too_large(std::string(function) + "()", "a list", elements, " elements", kMaxListElements));
}

Result<void> check_text_bytes(std::string_view function, unsigned __int128 bytes) {
  if (bytes <= kMaxTextBytes) return {};
  return std::unexpected(
      too_large(std::string(function) + "()", "a text", bytes, " bytes", kMaxTextBytes));
}

Result<void> check_joined_list_elements(unsigned __int128 elements) {
  if (elements <= kMaxListElements) return {};
  return std::unexpected(
      too_large("list concatenation", "a list", elements, " elements", kMaxListElements));
}

Result<void> check_joined_text_bytes(unsigned __int128 bytes) {
  if (bytes <= kMaxTextBytes) return {};
  return std::unexpected(too_large("text concatenation", "a text", bytes, " bytes", kMaxTextBytes));
}

}  // namespace tarn
