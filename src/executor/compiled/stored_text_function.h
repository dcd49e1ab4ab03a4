// A function of one text computed on the text's bytes where they lie, for a compiled leaf
// that tests the function's value of a stored property against a constant: size (the count
// of characters), trim / ltrim / rtrim, left and substring with integer counts (each a view of
// the text), toUpper / toLower (mapped into a buffer the function keeps and reuses, ASCII a
// byte at a time, everything else by the registry's own Unicode tables). Each gives exactly
// the registry function's value for a text; the caller gives a null's value itself, and leaves
// every other argument to the general evaluation, which answers it or raises the function's
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "executor/functions/white_space.h"
#include "result/value.h"

namespace tarn {

class StoredTextFunction {
 public:
  enum class Kind : std::uint8_t {
    Size,
    Trim,
    LeadingTrim,
    TrailingTrim,
    Upper,
    Lower,
    Left,
    Substring,
  };

  // The function registered as `lower_name`, applied to a first argument and then to
  // `constants`, when it is one of these, `constants` are as many as it takes and they are
  // Integers; none otherwise.
  static std::optional<StoredTextFunction> of(std::string_view lower_name,
                                              std::span<const Value* const> constants);
  // Whether `lower_name` is one of these functions (whatever its other arguments).
  static bool names_one(std::string_view lower_name);

  // Whether its value is an Integer (size) rather than a text.
  bool counts() const { return kind_ == Kind::Size; }
  // size(): the characters of `text`.
  static std::int64_t size_of(std::string_view text);
  // The function's text for `text`, a view of `text` or of this function's buffer, valid
  // until the next call. REQUIRES: !counts().
  std::string_view text_of(std::string_view text) const;

 private:
  StoredTextFunction(Kind kind, std::int64_t first, std::optional<std::int64_t> second)
      : kind_(kind), first_(first), second_(second) {}

  std::string_view case_mapped(std::string_view text) const;
  // The registry's case mapping of `text` into the buffer.
  std::string_view mapped_in_full(std::string_view text) const;

  Kind kind_;
  std::int64_t first_ = 0;              // left: the count; substring: the start
  std::optional<std::int64_t> second_;  // substring: the length, when given
  mutable std::string buffer_;          // the last case-mapped text, at its start
};

}  // namespace tarn
