// Unicode character data for the text forms and the string functions, from tables generated
// at build time out of the platform's Unicode character database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tarn {

// Full case mapping, independent of any locale: one character may map to several (German
// sharp s upper-cases to "SS"), and lower-casing gives a capital sigma that ends a word its
// final form (the Final_Sigma context). Invalid UTF-8 bytes are copied through unchanged.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);
// The same into `out` (emptied first), for a caller mapping many texts into one buffer.
// REQUIRES: `out` is not a view into `text`'s bytes.
void unicode_lower_into(std::string_view text, std::string& out);
void unicode_upper_into(std::string_view text, std::string& out);

// Characters the quoted debug text writes as \u{...}: not printable (general categories Cc,
// Cf, Cs, Co, Cn, Zl, Zp, Zs except the space U+0020) or Grapheme_Extend.
bool needs_unicode_escape(char32_t code_point);

}  // namespace tarn
