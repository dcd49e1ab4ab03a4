// What a plain expression can read from the row it is evaluated over, and when two rows give
// it the same inputs.
#pragma once

#include <string>
#include <vector>

#include "result/value.h"

namespace tarn {

namespace ast {
struct Expression;
}

// Adds to `names` every name `expression` may look up in its frame (a variable, and for
// `v.key` also the column an unaliased projection of it would have made) and says whether
// that is all it reads: literals, parameters, variables, property access, parentheses and
// operators only (no function, subquery or comprehension, which could bind or reach further).
// Such an expression is a function of the values under those names (and of the statement's
// parameters and store, which a projection does not change).
bool collect_read_names(const ast::Expression& expression, std::vector<std::string>& names);

// Whether the compiled form (compiled/compiled_expression.h) handles every part of a plain
// expression itself, leaving nothing to the general evaluator (which would need a whole row).
bool compiles_fully(const ast::Expression& expression);

// Whether two values are the same value: equal scalars, or one shared payload. Payloads are
// immutable, so an expression over the same values gives the same result.
bool same_value(const Value& a, const Value& b);

}  // namespace tarn
