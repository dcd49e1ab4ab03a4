// Case mapping and the escape predicate from the generated Unicode tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
      {"Stra\u00DFe", "stra\u00DFe", "STRASSE"},                        // sharp s expands
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // Été
      {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86",
       "\xCE\xA3\xCE\x9F\xCE\xA6"},             // a first sigma is not final
      {"\xEF\xAC\x81", "\xEF\xAC\x81", "FI"},   // fi ligature
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},    // dotted capital I
      {"a\xFF\x62", "a\xFF\x62", "A\xFF\x42"},  // invalid byte kept
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode_lower(c.input), c.lower);
    EXPECT_EQ(unicode_upper(c.input), c.upper);
  }
}

// A capital sigma lower-cases to the final form when a cased letter precedes it and none
// follows, case-ignorable characters between skipped on both sides.
TEST(Unicode, FinalSigma) {
  const struct {
    std::u8string_view input;
    std::u8string_view lower;
  } cases[] = {
      {u8"ΟΔΟΣ", u8"οδος"},                                          // ends a word
      {u8"Σ", u8"σ"},                                                // alone: no letter before
      {u8"ΣΑ", u8"σα"},                                              // starts a word
      {u8"AΣ B", u8"aς b"},                                          // any cased letter counts
      {u8"AΣΣ", u8"aσς"},                                            // the last one only
      {u8"A'Σ", u8"a'ς"},                                            // apostrophe is skipped
      {u8"AΣ'", u8"aς'"},   {u8"AΣ'B", u8"aσ'b"},                    // a letter after the gap
      {u8"ÁΣ", u8"áς"},                                              // combining mark skipped
      {u8"AΣ́B", u8"aσ́b"},   {u8"1Σ", u8"1σ"},                        // a digit is not cased
      {u8"A1Σ", u8"a1σ"},   {u8"AΣ1", u8"aς1"},   {u8"𐐀Σ", u8"𐐨ς"},  // cased outside the BMP
      {u8"ʰΣ", u8"ʰσ"},  // cased but case-ignorable: skipped as ignorable
  };
  for (const auto& c : cases) {
    const std::string input(c.input.begin(), c.input.end());
    SCOPED_TRACE(input);
    EXPECT_EQ(unicode_lower(input), std::string(c.lower.begin(), c.lower.end()));
  }
  // Bytes that are no character neither count as a letter nor are skipped.
  EXPECT_EQ(unicode_lower("A\xFF\xCE\xA3"), "a\xFF\xCF\x83");
  EXPECT_EQ(unicode_lower("A\xCE\xA3\xFF"), "a\xCF\x82\xFF");
  EXPECT_EQ(unicode_upper("\xCF\x82"), "\xCE\xA3");
}

// ASCII takes a path of its own; it must agree with the tables it skips.
TEST(Unicode, AsciiMapsWithinAscii) {
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
    EXPECT_EQ(unicode_lower(one), std::string(1, lower)) << c;
    EXPECT_EQ(unicode_upper(one), std::string(1, upper)) << c;
  }
  // Characters outside ASCII that map into it still come from the tables.
  EXPECT_EQ(unicode_lower("\xE2\x84\xAA"), "k");  // Kelvin sign
  EXPECT_EQ(unicode_upper("\xC5\xBF"), "S");      // long s
}

TEST(Unicode, EscapedCharacters) {
  const struct {
    char32_t code_point;
    bool escaped;
  } cases[] = {
      {U' ', false},    {U'a', false},   {0x7F, true},   {0xA0, true},   {0xAD, true},
      {0xE9, false},    {0x301, true},   {0x200B, true}, {0x2028, true}, {0x2029, true},
      {0x3000, true},   {0xD800, true},  {0xE000, true}, {0xFFFF, true}, {0x1F600, false},
      {0x10FFFF, true}, {0x4E2D, false}, {0x200D, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(needs_unicode_escape(c.code_point), c.escaped);
  }
}

}  // namespace
}  // namespace tarn
