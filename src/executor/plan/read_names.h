// What a plain expression can read from the row it is evaluated over, and when two rows give
// it the same inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result/value.h"

namespace tarn {

namespace ast {
struct Expression;
struct Properties;
}  // namespace ast

// How far a walk of `collect_read_names` may look.
enum class ReadWalk {
  // Literals, parameters, variables, property access, parentheses and operators only: an
  // expression of those alone is a function of the values under the names it reads (and of the
  // statement's parameters and store, which a projection does not change), so its result can be
  // reused for rows that give it the same values.
  Plain,
  // Also function calls (which see only their arguments), `count(*)`, label checks, text and
  // `IN` predicates, index access, list literals and CASE: enough to know which names an expression
  // reads, not that it gives the same result twice (`rand()`).
  WithCalls,
  // Also what binds names of its own: list and pattern comprehensions, quantifiers, reduce,
  // pattern predicates and EXISTS over MATCH clauses (and map literals and slices). A name such
  // a part binds is not read from outside within it; a pattern's variable joins what the frame
  // binds under its name, if anything, so it is read where bound outside (see `matched`).
  WithScopes,
};

// Adds to `names` every name `expression` may look up in its frame (a variable, and for
// `v.key` also the column an unaliased projection of it would have made) and says whether
// that is all it reads within `walk`. The variables of the patterns in it (WithScopes only),
// read only where the frame binds them, go to `matched` when given, else to `names`.
bool collect_read_names(const ast::Expression& expression, std::vector<std::string>& names,
                        ReadWalk walk = ReadWalk::Plain,
                        std::vector<std::string>* matched = nullptr);

// Adds every name a pattern's property map (none, a map or a parameter) may read, as
// `collect_read_names` does for each of its values over ReadWalk::WithScopes.
bool collect_property_map_reads(const std::optional<ast::Properties>& properties,
                                std::vector<std::string>& names);

// Whether some name of `read` (a variable, or `v.key` for it, as collect_read_names gives
// them) is one of `names`.
bool reads_any(const std::vector<std::string>& read, const std::vector<std::string>& names);

// Whether the compiled form (compiled/compiled_expression.h) handles every part of a plain
// expression itself, leaving nothing to the general evaluator (which would need a whole row).
bool compiles_fully(const ast::Expression& expression);

// Whether two values are the same value: equal scalars, or one shared payload. Payloads are
// immutable, so an expression over the same values gives the same result.
bool same_value(const Value& a, const Value& b);

}  // namespace tarn
