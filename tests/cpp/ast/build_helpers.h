// Test helpers: parse a query text from `script`, build it, and read back debug texts.
#pragma once

#include <string>
#include <string_view>

namespace tarn::ast::testing {

// The debug texts of every built statement, joined by "\n"; or "parse: " and the grammar's
// error text; or the builder's error text.
std::string statements_text(std::string_view query);
// The debug text of the first clause of the first statement (or an error text as above).
std::string first_clause_text(std::string_view query);
// The debug text of the expression `expression` as built from `RETURN <expression>`.
std::string expression_text(std::string_view expression);

}  // namespace tarn::ast::testing
