// The text functions a compiled leaf computes on stored bytes, each as the registry's body
// computes it for a text.
#include "executor/compiled/stored_text_function.h"

#include <array>

#include "executor/functions/utf8_walk.h"
#include "result/unicode.h"

namespace tarn {
namespace {

struct Named {
  std::string_view lower_name;
  StoredTextFunction::Kind kind;
  std::size_t constants_least;
  std::size_t constants_most;
};

constexpr std::array<Named, 8> kNamed = {{
    {"size", StoredTextFunction::Kind::Size, 0, 0},
    {"trim", StoredTextFunction::Kind::Trim, 0, 0},
    {"ltrim", StoredTextFunction::Kind::LeadingTrim, 0, 0},
    {"rtrim", StoredTextFunction::Kind::TrailingTrim, 0, 0},
    {"toupper", StoredTextFunction::Kind::Upper, 0, 0},
    {"tolower", StoredTextFunction::Kind::Lower, 0, 0},
    {"left", StoredTextFunction::Kind::Left, 1, 1},
    {"substring", StoredTextFunction::Kind::Substring, 1, 2},
}};

const Named* find_named(std::string_view lower_name) {
  for (const Named& named : kNamed) {
    if (named.lower_name == lower_name) return &named;
  }
  return nullptr;
}

// A count below zero takes nothing, as the registry's left and substring clamp it.
std::size_t clamped(std::int64_t count) { return count <= 0 ? 0 : static_cast<std::size_t>(count); }

}  // namespace

std::optional<StoredTextFunction> StoredTextFunction::of(std::string_view lower_name,
                                                         std::span<const Value* const> constants) {
  const Named* named = find_named(lower_name);
  if (named == nullptr || constants.size() < named->constants_least ||
      constants.size() > named->constants_most) {
    return std::nullopt;
  }
  std::array<std::int64_t, 2> counts{};
  for (std::size_t i = 0; i < constants.size(); ++i) {
    // A null or another kind has rules of its own (substring's null length, say), left to
    // the general evaluation.
    const std::int64_t* count = constants[i]->as_integer();
    if (count == nullptr) return std::nullopt;
    counts[i] = *count;
  }
  std::optional<std::int64_t> second;
  if (constants.size() == 2) second = counts[1];
  return StoredTextFunction(named->kind, counts[0], second);
}

bool StoredTextFunction::names_one(std::string_view lower_name) {
  return find_named(lower_name) != nullptr;
}

std::int64_t StoredTextFunction::size_of(std::string_view text) {
  return static_cast<std::int64_t>(utf8::length(text));
}

std::string_view StoredTextFunction::text_of(std::string_view text) const {
  switch (kind_) {
    case Kind::Trim:
      return trimmed(text, TrimSides::Both);
    case Kind::LeadingTrim:
      return trimmed(text, TrimSides::Leading);
    case Kind::TrailingTrim:
      return trimmed(text, TrimSides::Trailing);
    case Kind::Upper:
    case Kind::Lower:
      return case_mapped(text);
    case Kind::Left:
      return text.substr(0, utf8::advance(text, 0, clamped(first_)));
    case Kind::Substring: {
      const std::size_t from = utf8::advance(text, 0, clamped(first_));
      if (!second_) return text.substr(from);
      return text.substr(from, utf8::advance(text, from, clamped(*second_)) - from);
    }
    case Kind::Size:
      break;
  }
  return text;
}

std::string_view StoredTextFunction::case_mapped(std::string_view text) const {
  const bool upper = kind_ == Kind::Upper;
  buffer_.resize(text.size());
  // ASCII maps within ASCII one byte to one; the first other byte hands the whole text to
  // the registry's mapping, which knows the expansions and the final sigma.
  const char from = upper ? 'a' : 'A';
  char* out = buffer_.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (static_cast<unsigned char>(byte) >= 0x80) {
      if (upper) {
        unicode_upper_into(text, buffer_);
      } else {
        unicode_lower_into(text, buffer_);
      }
      return buffer_;
    }
    out[i] = static_cast<unsigned char>(byte - from) < 26 ? static_cast<char>(byte ^ 0x20) : byte;
  }
  return buffer_;
}

}  // namespace tarn
