// pattern-predicate-join: a MATCH whose WHERE holds a pattern predicate of one hop between a
// node every input row binds and the MATCH's start, `MATCH (b:L) WHERE (a)-[:T]->(b) AND w`
// after a MATCH binding `a`, takes as b's candidates only the nodes a's lists reach over the
// hop, each once, in the order the walk of b's label meets them, instead of walking the label
// for every input row. On every node left out the predicate is false, so the WHERE is not
// true; the whole WHERE is still tested on every match. With split-unconnected-match this
// answers `MATCH (a:L), (b:L) WHERE (a)-[:T]->(b) ...` without the product of the two parts.
//
// The reference run evaluates the pattern's property maps and the WHERE on the candidates left
// out, so neither may be able to fail (failure_free.h).
#pragma once

#include <optional>
#include <string_view>

#include "ast/pattern.h"

namespace tarn {

class BoundNames;
class StatementRuntime;

namespace ast {
struct Expression;
struct ExistsSubquery;
struct MatchClause;
}  // namespace ast

struct StartReach {
  std::string_view node;                         // the input row's node, `a`
  const ast::RelationshipPattern* relationship;  // the hop, whose types are taken
  ast::Direction from_node;                      // the hop read from `node` towards the start
};

// The pattern of `EXISTS { [MATCH] <pattern> }`, a body of that one MATCH with no WHERE (and the
// `RETURN *` the pattern form is built with): it asks what the pattern predicate of it asks.
// None for any other body.
const ast::Pattern* bare_exists_pattern(const ast::ExistsSubquery& exists);

// The one hop of a pattern predicate (or a bare EXISTS of one) between two named nodes, with
// no length; none for another conjunct.
const ast::PatternChain* pattern_predicate_hop(const ast::Expression& conjunct);

// The reach the planner finds in `match`'s WHERE, when:
//   - the MATCH is one chain whose start `b` is a variable `input` does not bind, not sought
//     by a WHERE equality (where-index-seek finds fewer nodes);
//   - a top-level conjunct is a pattern predicate (or a bare EXISTS of one) of one hop
//     without length between `b` and
//     another variable `a` that the chain does not name and `input` binds to a node in every
//     row (`(a)-[:T]->(b)`, `(b)<-[:T]-(a)`, either direction or both);
//   - the WHERE and the chain's property maps cannot fail over those rows.
// None for every other MATCH, or where the rule is off.
std::optional<StartReach> plan_start_reach(const StatementRuntime& runtime,
                                           const ast::MatchClause& match, const BoundNames& input);

}  // namespace tarn
