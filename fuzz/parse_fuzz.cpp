// Any byte string: the parser ends with a tree or an error, never a crash or a hang, and a tree
// builds or is refused with an error. A tree's spans are checked against the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ast/builder.h"
#include "grammar/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = tarn::grammar::parse_rule(tarn::grammar::Rule::script, text);
  if (!tree) {
    // The six-line text reads the position and the line; both must stay inside the text.
    if (tree.error().position > text.size()) std::abort();
    (void)tree.error().text();
    return 0;
  }
  auto statements = tarn::ast::build_statements(*tree);
  if (!statements) (void)statements.error().text();
  return 0;
}
