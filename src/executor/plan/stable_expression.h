// Which expressions give one value per frame, however often they are evaluated there: what a
// seek may evaluate once for every candidate of an input row.
#pragma once

namespace tarn {

namespace ast {
struct Expression;
}

// Whether `expression` gives the same value (or the same error) every time it is evaluated
// against one frame that holds no variable of the pattern being matched (the store does not
// change while a pattern is matched). Function calls may not (rand, timestamp), nor may what
// runs a pattern or subquery.
bool is_stable(const ast::Expression& expression);

}  // namespace tarn
