// Scalars of the debug text, written by the values' text helpers so both texts agree.
#include "ast/debug_writer.h"

#include "result/text_format.h"

namespace tarn::ast::debug {

void append_text(std::string& out, std::string_view text) { append_quoted(out, text); }
void append_float(std::string& out, double value) { append_float_debug(out, value); }
void append_integer(std::string& out, std::int64_t value) { append_int(out, value); }
void append_unsigned(std::string& out, std::uint64_t value) { append_uint(out, value); }

}  // namespace tarn::ast::debug
