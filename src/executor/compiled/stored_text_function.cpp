// The text functions a compiled leaf computes on stored bytes, each as the registry's body
// computes it for a text.
#include "executor/compiled/stored_text_function.h"

#include <array>
#include <cstring>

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
  // The buffer only grows: an ASCII text is mapped into its first bytes.
  if (buffer_.size() < text.size()) buffer_.resize(text.size());
  char* out = buffer_.data();
  // ASCII maps within ASCII one byte to one, eight bytes at a time; the first other byte hands
  // the whole text to the registry's mapping, which knows the expansions and the final sigma.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t first = static_cast<std::uint64_t>(upper ? 'a' : 'A');
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & kHigh) != 0) return mapped_in_full(text);
    // A byte's top bit set where it is at least the first letter, and where it is past the
    // last: no byte is above 0x7F, so no sum carries into the next byte.
    const std::uint64_t from_first = word + (0x80 - first) * kOnes;
    const std::uint64_t past_last = word + (0x80 - first - 26) * kOnes;
    word ^= ((from_first & ~past_last) & kHigh) >> 2;  // 0x20 flips the case of a letter
    std::memcpy(out + i, &word, 8);
  }
  for (; i < text.size(); ++i) {
    const char byte = text[i];
    if (static_cast<unsigned char>(byte) >= 0x80) return mapped_in_full(text);
    const bool letter = static_cast<unsigned char>(byte - static_cast<char>(first)) < 26;
    out[i] = letter ? static_cast<char>(byte ^ 0x20) : byte;
  }
  return std::string_view(out, text.size());
}

std::string_view StoredTextFunction::mapped_in_full(std::string_view text) const {
  if (kind_ == Kind::Upper) {
    unicode_upper_into(text, buffer_);
  } else {
    unicode_lower_into(text, buffer_);
  }
  return buffer_;
}

}  // namespace tarn
