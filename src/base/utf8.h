// UTF-8: the one decoder and encoder of the engine. Texts the engine makes are valid UTF-8;
// the decoder still refuses overlong forms, surrogates and truncated sequences, so a reader of
// bytes from elsewhere never walks past the end of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// Decodes one UTF-8 character at `text[pos]`, advancing `pos`; returns false (advancing one
// byte) for an invalid or truncated sequence. REQUIRES: pos < text.size().
bool decode_utf8(std::string_view text, std::size_t& pos, char32_t& code_point);
// Appends the UTF-8 form of `code_point`. REQUIRES: code_point <= 0x10FFFF.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tarn
