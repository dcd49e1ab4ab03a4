// How every fast-path recogniser reads an expression, so that the surface form of a query does
// not decide which road it takes: brackets are looked through, and a literal and a parameter
// (constant for the statement) are the same thing, a constant with its value.
#pragma once

#include <optional>
#include <vector>

#include "result/value.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Expression;
}

// Brackets a recogniser looks through. Each level costs the general evaluation one nesting
// level; a recogniser that checks the evaluator's depth bound counts this many per node.
inline constexpr int kMaxPlainBrackets = 4;

// The expression inside its brackets, up to kMaxPlainBrackets of them; deeper brackets are
// left to the general road.
const ast::Expression& without_brackets(const ast::Expression& expression);

// The operands of the top-level ANDs of `expression`, brackets looked through, first to last
// (`expression` itself when it is no AND): what a WHERE asks of every row together.
void collect_conjuncts(const ast::Expression& expression, std::vector<const ast::Expression*>& out);

// The value of `expression` when it is constant for the whole statement and cannot fail: a
// literal, a given parameter, or either negated where the negation is exact, under brackets.
// None for any other expression (a missing parameter too: the general road reports it).
std::optional<Value> statement_constant(const StatementRuntime& runtime,
                                        const ast::Expression& expression);

// -value where negating cannot fail (a number other than the lowest Integer), as the evaluator
// negates it; none otherwise.
std::optional<Value> negated_exactly(const Value& value);

// statement_constant restricted to what a stored scalar is compared with in place: null, a
// boolean, a number or a text.
std::optional<Value> scalar_constant(const StatementRuntime& runtime,
                                     const ast::Expression& expression);

}  // namespace tarn
