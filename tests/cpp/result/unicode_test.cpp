// Case mapping and the escape predicate from the generated Unicode tables.
#include <gtest/gtest.h>

#include "result/unicode.h"

namespace tarn {
namespace {

TEST(Unicode, CaseMapping) {
  const struct {
    const char* input;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"ToUpper", "toupper", "TOUPPER"},
      {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRASSE"},                 // sharp s expands
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},     // Été
      {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86",
       "\xCE\xA3\xCE\x9F\xCE\xA6"},                                        // Greek, no final rule
      {"\xEF\xAC\x81", "\xEF\xAC\x81", "FI"},                              // fi ligature
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},                               // dotted capital I
      {"a\xFF" "b", "a\xFF" "b", "A\xFF" "B"},                             // invalid byte kept
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode_lower(c.input), c.lower);
    EXPECT_EQ(unicode_upper(c.input), c.upper);
  }
}

TEST(Unicode, EscapedCharacters) {
  const struct {
    char32_t code_point;
    bool escaped;
  } cases[] = {
      {U' ', false},     {U'a', false},     {0x7F, true},      {0xA0, true},    {0xAD, true},
      {0xE9, false},     {0x301, true},     {0x200B, true},    {0x2028, true},  {0x2029, true},
      {0x3000, true},    {0xD800, true},    {0xE000, true},    {0xFFFF, true},  {0x1F600, false},
      {0x10FFFF, true},  {0x4E2D, false},   {0x200D, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(needs_unicode_escape(c.code_point), c.escaped);
  }
}

}  // namespace
}  // namespace tarn
