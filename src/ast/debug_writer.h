// Shared pieces of the debug text writers: quoted texts, numbers, sequences and optionals.
// Internal to src/ast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::ast::debug {

// A text in double quotes with the escapes of the values' debug text.
void append_text(std::string& out, std::string_view text);
// A float in its shortest round-trip form ("1.0", "1e16", "NaN", "-inf").
void append_float(std::string& out, double value);
void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
inline void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

template <class T, class Put>
void append_sequence(std::string& out, const std::vector<T>& items, Put put) {
  out += '[';
  bool first = true;
  for (const T& item : items) {
    if (!first) out += ", ";
    first = false;
    put(out, item);
  }
  out += ']';
}

inline void append_texts(std::string& out, const std::vector<std::string>& texts) {
  append_sequence(out, texts, [](std::string& o, const std::string& t) { append_text(o, t); });
}

template <class T, class Put>
void append_optional(std::string& out, const std::optional<T>& value, Put put) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  put(out, *value);
  out += ')';
}

inline void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  append_optional(out, text, [](std::string& o, const std::string& t) { append_text(o, t); });
}

}  // namespace tarn::ast::debug
