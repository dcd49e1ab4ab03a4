// where-index-seek: a WHERE conjunct `v.k = e` (or `e = v.k`, brackets looked through), where v
// is the labelled start node of a pattern part (or either end of a shortest-path part) and e
// reads nothing the MATCH binds, seeds v's candidates from the store's equality index, the one
// a property map's seek uses, instead of a walk of the label for every input row (for a
// shortest-path part, instead of a search between every two nodes of the ends' labels). The
// whole WHERE is still tested on every match.
//
// Asked for, a conjunct on a labelled node of a chain part past its start (no map or seek on
// the start) seeks that node instead: the chain's starts are then those from which the steps
// before it reach a node found (starts-reaching-bound-node, ChainMatcher).
//
// The rows the seek leaves out are those on which that conjunct is not true, rows the WHERE
// rejects; the reference run evaluates the rest of the pattern and of the WHERE on them, so
// the pattern's property maps and the WHERE's other conjuncts must not be able to fail
// (failure_free.h). e is evaluated once per input row before the search: where it fails, the
// row takes no seek, and the search meets the failure as the reference run does.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "result/value.h"

namespace tarn {

class BoundNames;
class Frame;
class StatementRuntime;

namespace ast {
struct Expression;
struct MatchClause;
}  // namespace ast

struct WhereSeek {
  std::size_t part;                 // the pattern part whose node is sought
  std::string_view variable;        // v
  std::string_view key;             // k
  const ast::Expression* value;     // e
  bool far_end = false;             // v is the far end of a shortest-path part, not its start
  std::optional<std::size_t> step;  // v is the node of this step of a chain part, not its start
};

// Which nodes a caller has the seeks find: a part's ends only, or a chain's step node too
// (for a caller whose matcher walks back from it).
enum class SoughtNodes : bool { Ends, EndsAndSteps };

// The seeks the planner finds in `match`'s WHERE, at most one per part (and, with steps, one
// more per chain part for a step's node where no seek or map narrows its start), in conjunct
// order; none where the rule is off or what the seeks would skip could fail. `input`
// (optional) holds what every input row binds, with what each name holds in all of them.
std::vector<WhereSeek> plan_where_seeks(const StatementRuntime& runtime,
                                        const ast::MatchClause& match, bool optional,
                                        const BoundNames* input = nullptr,
                                        SoughtNodes nodes = SoughtNodes::Ends);

// Whether `=` is true of no value against `wanted` (a null, or a NaN): a seek for it finds
// nothing, and the index need not be asked.
bool equals_nothing(const Value& wanted);

// The key and value one input row gives a node a part seeks.
struct StartSeek {
  std::string_view key;
  Value wanted;
};

// What one input row gives a part's ends: a chain's start, or a shortest-path part's either end;
// and a chain's step node, the node of step `step`.
struct PartSeeks {
  std::optional<StartSeek> start;
  std::optional<StartSeek> far_end;
  std::optional<StartSeek> step_node;
  std::size_t step = 0;
};

// By part (`parts` of them), what the seeks give over `frame`: none for a node without a seek,
// or whose value the index does not decide as `=` does (a list, a map, a temporal value); all
// none when any value fails to evaluate.
std::vector<PartSeeks> evaluate_where_seeks(StatementRuntime& runtime,
                                            const std::vector<WhereSeek>& seeks, std::size_t parts,
                                            const Frame& frame);

}  // namespace tarn
