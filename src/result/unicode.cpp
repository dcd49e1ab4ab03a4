// The lookups over the generated Unicode tables.
#include "result/unicode.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "result/unicode_tables.h"

namespace tarn {

namespace {

bool in_ranges(std::span<const unicode_data::CodePointRange> ranges, char32_t code_point) {
  auto it = std::upper_bound(
      ranges.begin(), ranges.end(), code_point,
      [](char32_t cp, const unicode_data::CodePointRange& r) { return cp < r.first; });
  return it != ranges.begin() && code_point <= std::prev(it)->last;
}

bool is_cased(char32_t cp) { return in_ranges(unicode_data::kCasedRanges, cp); }
bool is_case_ignorable(char32_t cp) { return in_ranges(unicode_data::kCaseIgnorableRanges, cp); }

// Decodes the character that ends at `end`, moving `end` to its start. A byte that is not the
// end of a valid character is taken alone and decodes as U+FFFD, which is neither cased nor
// case-ignorable.
char32_t decode_utf8_before(std::string_view text, std::size_t& end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t pos = start;
  char32_t cp = 0;
  if (decode_utf8(text, pos, cp) && pos == end) {
    end = start;
    return cp;
  }
  --end;
  return 0xFFFD;
}

// Whether the nearest character before `start` (or after `end`) that is not case-ignorable
// is cased. Case-ignorable characters are skipped even when they are cased too, as the
// established implementations of the rule do.
bool cased_before(std::string_view text, std::size_t start) {
  while (start > 0) {
    const char32_t cp = decode_utf8_before(text, start);
    if (!is_case_ignorable(cp)) return is_cased(cp);
  }
  return false;
}

bool cased_after(std::string_view text, std::size_t end) {
  while (end < text.size()) {
    char32_t cp = 0xFFFD;
    if (!decode_utf8(text, end, cp)) cp = 0xFFFD;
    if (!is_case_ignorable(cp)) return is_cased(cp);
  }
  return false;
}

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

enum class CaseDirection { Lower, Upper };

void map_case(std::string_view text, CaseDirection direction, std::string& out) {
  const bool lower = direction == CaseDirection::Lower;
  const std::span<const unicode_data::CaseMapping> mappings =
      lower ? std::span<const unicode_data::CaseMapping>(unicode_data::kLowerMappings)
            : std::span<const unicode_data::CaseMapping>(unicode_data::kUpperMappings);
  const char32_t* pool = lower ? unicode_data::kLowerPool : unicode_data::kUpperPool;
  const char ascii_from = lower ? 'A' : 'a';
  const char ascii_to = lower ? 'Z' : 'z';

  out.clear();
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      // A run of ASCII maps within ASCII, one byte to one: copied whole, then flipped.
      std::size_t run_end = pos + 1;
      while (run_end < text.size() && static_cast<unsigned char>(text[run_end]) < 0x80) ++run_end;
      const std::size_t first = out.size();
      out.append(text, pos, run_end - pos);
      for (std::size_t i = first; i < out.size(); ++i) {
        if (out[i] >= ascii_from && out[i] <= ascii_to) out[i] = static_cast<char>(out[i] ^ 0x20);
      }
      pos = run_end;
      continue;
    }
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!decode_utf8(text, pos, cp)) {
      out += text[start];  // invalid byte: copied through
      continue;
    }
    // Final_Sigma: a capital sigma that ends a word (a cased letter before it, none after,
    // case-ignorable characters between skipped) lower-cases to the final form.
    if (lower && cp == kCapitalSigma && cased_before(text, start) && !cased_after(text, pos)) {
      append_utf8(out, kFinalSigma);
      continue;
    }
    auto it = std::lower_bound(
        mappings.begin(), mappings.end(), cp,
        [](const unicode_data::CaseMapping& m, char32_t c) { return m.code_point < c; });
    if (it != mappings.end() && it->code_point == cp) {
      for (std::size_t i = 0; i < it->length; ++i) append_utf8(out, pool[it->offset + i]);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
}

}  // namespace

bool needs_unicode_escape(char32_t code_point) {
  return in_ranges(unicode_data::kEscapedRanges, code_point);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  map_case(text, CaseDirection::Lower, out);
  return out;
}

std::string unicode_upper(std::string_view text) {
  std::string out;
  map_case(text, CaseDirection::Upper, out);
  return out;
}

void unicode_lower_into(std::string_view text, std::string& out) {
  map_case(text, CaseDirection::Lower, out);
}

void unicode_upper_into(std::string_view text, std::string& out) {
  map_case(text, CaseDirection::Upper, out);
}

}  // namespace tarn
