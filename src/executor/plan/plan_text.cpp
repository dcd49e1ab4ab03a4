// Renders the planner's choices for each part of a query, root operator first.
#include "executor/plan/plan_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ast/statement.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/semi_join.h"
#include "executor/eval/exists_match.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/grouped_one_hop.h"
#include "executor/match/one_hop_count.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/plan/planner.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Writes a node as it would appear in the query, for example (p:Person:Admin {…}) for a variable,
// two labels and a property map. A node with none of these comes out as (). The property values
// are elided, so two nodes that differ in them alone read the same.
void append_node(std::string& out, const ast::NodePattern& node) {
  out += '(';
  if (node.variable) out += *node.variable;
  for (const std::string& label : node.labels) out += ':' + label;
  if (node.properties) out += " {…}";
  out += ')';
}

// The arrowhead is chosen separately at each end, so a direction that is neither Incoming nor
// Outgoing gets a plain dash on both sides. The square brackets are written even when nothing goes
// between them, as in -[]->.
void append_relationship(std::string& out, const ast::RelationshipPattern& relationship) {
  out += relationship.direction == ast::Direction::Incoming ? "<-[" : "-[";
  if (relationship.variable) out += *relationship.variable;
  for (std::size_t i = 0; i < relationship.types.size(); ++i) {
    // The first type is led by a colon and the later ones by a bar, so types R and S give :R|S.
    out += (i == 0 ? ":" : "|") + relationship.types[i];
  }
  if (const auto& length = relationship.length) {
    out += '*';
    if (length->min) out += std::to_string(*length->min);
    // The dots are left out only for an exact length. With min and max both 2 the text is *2; min
    // 1 and max 3 give *1..3; min 2 alone gives *2..; max 3 alone gives *..3; with neither bound
    // the two empty optionals compare equal, and the !min test still yields *.. for them.
    if (length->min != length->max || !length->min) out += "..";
    if (length->max && length->min != length->max) out += std::to_string(*length->max);
  }
  if (relationship.properties) out += " {…}";
  out += relationship.direction == ast::Direction::Outgoing ? "]->" : "]-";
}

// Renders a chain directly and calls itself for the element inside a shortest-path form, so the
// wrapped chain is spelled by the same code as a bare one.
void append_element(std::string& out, const ast::PatternElement& element) {
  switch (element.kind()) {
    case ast::PatternElementKind::Chain: {
      const auto& chain = std::get<ast::PatternChain>(element.value);
      append_node(out, chain.start);
      for (const ast::PatternStep& step : chain.chain) {
        append_relationship(out, step.relationship);
        append_node(out, step.node);
      }
      return;
    }
    case ast::PatternElementKind::ShortestPath:
      out += "shortestPath(";
      append_element(out, *std::get<ast::ShortestPath>(element.value).element);
      out += ')';
      return;
    case ast::PatternElementKind::AllShortestPaths:
      out += "allShortestPaths(";
      append_element(out, *std::get<ast::AllShortestPaths>(element.value).element);
      out += ')';
      return;
  }
}

// Joins the pattern's parts with commas, each led by its path variable if it has one, as in Match
// p = (a)-[:R]->(b), (c) WHERE …. The condition itself is elided; only its presence shows.
std::string match_text(std::string_view keyword, const ast::MatchClause& match) {
  std::string out(keyword);
  for (std::size_t i = 0; i < match.pattern.parts.size(); ++i) {
    out += i == 0 ? " " : ", ";
    const ast::PatternPart& part = match.pattern.parts[i];
    if (part.variable) out += *part.variable + " = ";
    append_element(out, part.element);
  }
  if (match.where_clause) out += " WHERE …";
  return out;
}

// Spells the columns by their projected names and reduces ORDER BY, SKIP, LIMIT and WHERE to
// markers of their presence. The caller passes has_where because the condition belongs to the WITH
// clause and not to the projection.
std::string projection_text(std::string_view keyword, const ast::Projection& projection,
                            bool has_where) {
  std::string out(keyword);
  if (projection.distinct) out += " DISTINCT";
  if (is_star_only(projection)) {
    out += " *";
  } else {
    // A star beside explicit items counts as the first column, so the separator starts as a comma
    // in that case: * with an item x gives " *, x", while x alone gives " x".
    std::string_view separator = " ";
    if (projection.has_star) {
      out += " *";
      separator = ", ";
    }
    for (const ast::ProjectionItem& item : explicit_items(projection)) {
      out += separator;
      out += projection_item_name(item);
      separator = ", ";
    }
  }
  if (projection.order_by) out += " ORDER BY …";
  if (projection.skip) out += " SKIP …";
  if (projection.limit) out += " LIMIT …";
  if (has_where) out += " WHERE …";
  return out;
}

// Whether a node pattern of `pattern` may find its candidates in the equality index: one label
// and a property map (the seek itself wants a value the same for every candidate).
bool may_seek(const ast::Pattern& pattern) {
  for (const ast::PatternPart& part : pattern.parts) {
    // Taking the innermost chain lets the nodes inside a shortest-path form be considered like
    // those of a plain chain.
    const ast::PatternChain& chain = part.element.innermost_chain();
    auto seeks = [](const ast::NodePattern& node) {
      // Exactly one label is asked for: a node with two labels and a property map does not
      // qualify, nor does one with no label.
      return node.labels.size() == 1 && node.properties.has_value();
    };
    if (seeks(chain.start)) return true;
    for (const ast::PatternStep& step : chain.chain) {
      if (seeks(step.node)) return true;
    }
  }
  return false;
}

// Whether the kernel feeds the projection's items through the compiled form.
bool streams_items(CountedKernel kernel) {
  // Every kernel is listed and there is no default, so a compiler that warns on unhandled
  // enumerators points here when a kernel is added. A value outside the list falls through to
  // false.
  switch (kernel) {
    case CountedKernel::UnconnectedLimit:
    case CountedKernel::Stream:
      return true;
    case CountedKernel::UnconnectedProduct:
    case CountedKernel::JoinedPartsCount:
    case CountedKernel::PatternJoinCount:
    case CountedKernel::ChainCount:
    case CountedKernel::GroupedOneHop:
    case CountedKernel::GroupedFarNode:
    case CountedKernel::HopAggregate:
      return false;
  }
  return false;
}

// Appends the operator lines of one part at a time to a string it does not own. It keeps
// references to the runtime and to that string, so both must outlive it. Most rules are read off
// the PartPlan; those the plan does not record are worked out here by putting the same questions
// to matchers, streams and compiled expressions.
class PlanWriter {
 public:
  PlanWriter(StatementRuntime& runtime, std::string& out) : runtime_(runtime), out_(out) {}

  // Walks the clauses from last to first, one level deeper each time, so that each clause's input
  // stands beneath it. MATCH, WITH, RETURN at depth 0 gives Return at 0, With at 1 and Match at 2.
  // If rewrites were applied, a Rewritten line takes the first level and pushes the rest down by
  // one. The clauses shown are those of plan.query, the form after the rewrites.
  void part(const PartPlan& plan, int depth) {
    if (!plan.rewrites.empty()) {
      std::vector<std::string> rules;
      // The names keep the order in which the rewrites were applied, and a rule that was applied
      // twice is listed twice.
      for (PlanRule rule : plan.rewrites) rules.emplace_back(plan_rule_name(rule));
      line(depth++, "Rewritten", rules);
    }
    const std::vector<ast::Clause>& clauses = plan.query->clauses;
    // The index is tested before it is decremented, which lets an unsigned counter reach clause 0
    // and stop without wrapping; an empty clause list runs no step.
    for (std::size_t j = clauses.size(); j-- > 0;) clause(plan, j, depth++);
  }

  // Indents by two spaces a level and puts the rules in one bracket, as in "  Match (n) [a, b]"
  // for depth 1. Without rules no bracket is written at all. It is public because the Union line
  // above the parts is written through it too.
  void line(int depth, std::string_view text, const std::vector<std::string>& rules) {
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += text;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      out_ += i == 0 ? " [" : ", ";
      out_ += rules[i];
    }
    if (!rules.empty()) out_ += ']';
    out_ += '\n';
  }

 private:
  // Needed wherever a rule is worked out here and not read from the plan: plan_part has already
  // asked about the rules it records, but a rule such as compiled-expression has no field there.
  bool allows(PlanRule rule) const { return runtime_.rules().allows(rule); }
  void add(std::vector<std::string>& rules, PlanRule rule) const {
    rules.emplace_back(plan_rule_name(rule));
  }

  // Collects the rules for the clause at index j, then writes its line. The plan's decisions are
  // tied to positions in the clause list, so the index tests below must agree with the positions
  // plan_part checked when it set each field.
  void clause(const PartPlan& plan, std::size_t j, int depth) {
    const ast::Clause& clause = plan.query->clauses[j];
    std::vector<std::string> rules;
    switch (clause.kind()) {
      case ast::ClauseKind::Match:
      case ast::ClauseKind::OptionalMatch: {
        const bool optional = clause.kind() == ast::ClauseKind::OptionalMatch;
        const ast::MatchClause& match = optional ? clause.get<ast::ClauseKind::OptionalMatch>()
                                                 : clause.get<ast::ClauseKind::Match>();
        match_rules(plan, j, match, optional, rules);
        // plan_part sets start_node_ids and hop_batches only where clause 0 is a MATCH and clause
        // 1 an OPTIONAL MATCH, so the index alone tells which line each belongs to.
        if (j == 0 && plan.start_node_ids) add(rules, PlanRule::StartNodeIds);
        if (j == 1 && plan.hop_batches) add(rules, PlanRule::HopBatches);
        line(depth, match_text(optional ? "OptionalMatch" : "Match", match), rules);
        return;
      }
      case ast::ClauseKind::With: {
        const ast::WithClause& with = clause.get<ast::ClauseKind::With>();
        if (j == 1 && plan.first_with_rows) {
          fed_rules(PlanRule::FirstWithRows, *plan.first_with_rows, with.projection, rules);
          far_end_rules(plan, *plan.first_with_rows, with.projection, rules);
          // unread_with_columns serves both roads into a WITH. They cannot meet in one plan, as
          // one needs a WITH at index 1 and the other an OPTIONAL MATCH there, so the list belongs
          // to whichever road was taken.
          if (!plan.unread_with_columns.empty()) add(rules, PlanRule::SkipUnreadColumns);
        }
        // This road has a flag of its own: plan_part takes it only when streamed_match_at is
        // unset, so the Return branch's test on that field does not cover it.
        if (j == 2 && plan.start_node_ids_into_with) {
          add(rules, PlanRule::StreamedMatch);
          if (allows(PlanRule::CompiledExpression)) add(rules, PlanRule::CompiledExpression);
          if (plan.start_aggregates) add(rules, PlanRule::StartAggregates);
          if (!plan.unread_with_columns.empty()) add(rules, PlanRule::SkipUnreadColumns);
        }
        window_rules(with.projection, rules);
        line(depth, projection_text("With", with.projection, with.where_clause.has_value()), rules);
        return;
      }
      case ast::ClauseKind::Return: {
        const ast::Projection& projection = clause.get<ast::ClauseKind::Return>().projection;
        if (j == 1 && plan.counted_match) {
          fed_rules(PlanRule::CountedMatch, *plan.counted_match, projection, rules);
          far_end_rules(plan, *plan.counted_match, projection, rules);
        } else if (j > 0 && plan.streamed_match_at == j - 1) {
          // The condition tests j > 0 first because j - 1 would wrap at zero. An unset
          // streamed_match_at equals no index, so a part without a streamed MATCH does not get
          // here.
          add(rules, PlanRule::StreamedMatch);
          if (allows(PlanRule::CompiledExpression)) add(rules, PlanRule::CompiledExpression);
          if (plan.start_aggregates) add(rules, PlanRule::StartAggregates);
        }
        window_rules(projection, rules);
        line(depth, projection_text("Return", projection, false), rules);
        return;
      }
      // The clauses from here on gather no rules, so their lines end without a bracket.
      case ast::ClauseKind::Create:
        line(depth, "Create", rules);
        return;
      case ast::ClauseKind::Merge:
        line(depth, "Merge", rules);
        return;
      case ast::ClauseKind::Delete:
        line(depth, "Delete", rules);
        return;
      case ast::ClauseKind::Set:
        line(depth, "Set", rules);
        return;
      case ast::ClauseKind::Remove:
        line(depth, "Remove", rules);
        return;
      case ast::ClauseKind::Unwind:
        line(depth, "Unwind AS " + clause.get<ast::ClauseKind::Unwind>().variable, rules);
        return;
      case ast::ClauseKind::Foreach:
        line(depth, "Foreach", rules);
        return;
      case ast::ClauseKind::Call:
        line(depth, "Call", rules);
        return;
    }
  }

  // The road rule of a projection fed straight from the first MATCH, with its kernel.
  // The compiled items may count a pattern comprehension's matches on the adjacency.
  void fed_rules(PlanRule road, const CountedPlan& counted, const ast::Projection& projection,
                 std::vector<std::string>& rules) const {
    // The road and its kernel form a single entry, such as "counted-match: stream", placed ahead
    // of the rules that refine it.
    rules.push_back(std::string(plan_rule_name(road)) + ": " +
                    std::string(counted_kernel_name(counted.kernel)));
    if (counted.limit_stops_search) add(rules, PlanRule::LimitStopsSearch);
    if (counted.slot_order) add(rules, PlanRule::HopSlotOrder);
    if (counted.kernel == CountedKernel::JoinedPartsCount) add(rules, PlanRule::CountAcrossParts);
    if (counted.kernel == CountedKernel::PatternJoinCount) add(rules, PlanRule::CountReachedPairs);
    // Kernels that count in place are left out here even when compiled expressions are allowed,
    // because they do not feed the items through that form.
    if (streams_items(counted.kernel) && allows(PlanRule::CompiledExpression)) {
      add(rules, PlanRule::CompiledExpression);
      // Compiles the items just to ask whether one of them holds a semi-join, and stops at the
      // first that does, since the rule is named once however many items use it.
      const bool on_adjacency =
          std::ranges::any_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
            return CompiledExpression(item.expression, runtime_).has_semi_join();
          });
      if (on_adjacency) add(rules, PlanRule::SemiJoin);
    }
  }

  // The kernel is tested first, so the sort check is made only for counts grouped by the far node.
  // Reading clause 0 as a MATCH relies on the callers, which pass a plan that is set only when the
  // part starts with one.
  void far_end_rules(const PartPlan& plan, const CountedPlan& counted,
                     const ast::Projection& projection, std::vector<std::string>& rules) const {
    if (counted.kernel == CountedKernel::GroupedFarNode &&
        sorts_every_group(runtime_, plan.query->clauses[0].get<ast::ClauseKind::Match>(),
                          projection)) {
      add(rules, PlanRule::FarEndsByLengths);
    }
  }

  // Asked for every WITH and RETURN, whatever road feeds it. Both ORDER BY and LIMIT are needed:
  // without a LIMIT all the sorted rows are wanted, and without an ORDER BY there is nothing to
  // select by.
  void window_rules(const ast::Projection& projection, std::vector<std::string>& rules) const {
    if (projection.order_by && projection.limit && allows(PlanRule::BoundedSelection)) {
      add(rules, PlanRule::BoundedSelection);
    }
  }

  // What a matcher of the MATCH's first chain, filtered by its compiled WHERE, says of itself.
  template <class Ask>
  bool filtered_matcher_says(const ast::MatchClause& match, Ask&& ask) const {
    // The MATCH must have a WHERE, which is dereferenced below without a test; the callers check
    // for it or know it from the plan. Only the first part is looked at, and a shortest-path form
    // there answers false.
    const ast::PatternPart& part = match.pattern.parts.front();
    const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    if (chain == nullptr) return false;
    const Frame base(runtime_.scope());
    // An empty row stands in for the input, as no clause has run while the plan is being written.
    // The matcher therefore answers without values from earlier clauses.
    const Row unit{empty_schema(), {}};
    const Frame input(base, unit);
    ChainMatcher matcher(runtime_, *chain, part.variable, input);
    const CompiledExpression where(*match.where_clause, runtime_);
    // The WHERE has to be installed before the matcher is asked, since the questions put to it are
    // about how it would test that WHERE.
    matcher.filter(where);
    return ask(matcher);
  }

  bool start_decides_where(const ast::MatchClause& match) const {
    return filtered_matcher_says(
        match, [](const ChainMatcher& matcher) { return matcher.start_decides_where(); });
  }

  bool path_relationship_filter(const ast::MatchClause& match) const {
    return filtered_matcher_says(
        match, [](const ChainMatcher& matcher) { return matcher.filters_path_relationships(); });
  }

  // The projection the first MATCH feeds on the counted-match or first-with-rows road.
  static const ast::Projection& fed_projection(const PartPlan& plan) {
    // Valid only when counted_match or first_with_rows is set: then clause 1 exists and is either
    // a RETURN or a WITH.
    const ast::Clause& next = plan.query->clauses[1];
    return next.kind() == ast::ClauseKind::With ? next.get<ast::ClauseKind::With>().projection
                                                : next.get<ast::ClauseKind::Return>().projection;
  }

  // A bounded selection fed by a walk of one node's label in slot runs, the WHERE (if any)
  // decided over columns: the stream passes over the nodes on its keys' columns.
  bool column_top_k(const ast::MatchClause& match, const ast::Projection& projection) const {
    // DISTINCT and aggregation are ruled out because a projected row then no longer stands for a
    // single match, which passing over nodes one by one depends on. Both rules must be allowed, as
    // this one refines the bounded selection.
    if (!allows(PlanRule::ColumnTopK) || !allows(PlanRule::BoundedSelection) ||
        !projection.order_by || !projection.limit || projection.distinct ||
        is_aggregating_projection(projection)) {
      return false;
    }
    const ast::PatternPart& part = match.pattern.parts.front();
    const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    if (match.pattern.parts.size() != 1 || chain == nullptr) return false;
    // The stream passes over nodes only when it reads the matches itself.
    if (!make_projection_stream(runtime_, projection, false)->reads_matches()) return false;
    // With a WHERE the filtered matcher has to decide it on columns; without one it is enough that
    // a bare matcher walks its starts in runs.
    if (match.where_clause) return column_scan(match);
    const Frame base(runtime_.scope());
    const Row unit{empty_schema(), {}};
    const Frame input(base, unit);
    return ChainMatcher(runtime_, *chain, part.variable, input).walks_start_runs();
  }

  // column-aggregate: the fed stream reads its items from the store's columns over a walk of
  // the start's label in runs (a column-scan's, with a WHERE).
  bool column_aggregate(const ast::MatchClause& match, const ast::Projection& projection) const {
    if (!allows(PlanRule::ColumnAggregate) || match.pattern.parts.size() != 1) return false;
    const ast::PatternPart& part = match.pattern.parts.front();
    const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    // The start needs a name, because the stream is asked below whether it reads the columns of
    // that variable.
    if (chain == nullptr || !chain->start.variable) return false;
    const std::unique_ptr<ProjectionStream> stream =
        make_match_stream(runtime_, projection, *chain);
    // A null stream means that none was made for this projection over the chain, so there is
    // nothing that could read columns.
    if (stream == nullptr || !stream->reads_start_columns(*chain->start.variable)) return false;
    if (match.where_clause) return column_scan(match);
    const Frame base(runtime_.scope());
    const Row unit{empty_schema(), {}};
    const Frame input(base, unit);
    return ChainMatcher(runtime_, *chain, part.variable, input).walks_start_runs();
  }

  bool column_scan(const ast::MatchClause& match) const {
    return filtered_matcher_says(
        match, [](const ChainMatcher& matcher) { return matcher.decides_where_on_columns(); });
  }

  // A WHERE tested as each match is found is compiled; a pattern predicate in it may then be
  // read on the adjacency (semi-join).
  void compiled_where_rules(const ast::Expression& where, std::vector<std::string>& rules) const {
    // Semi-join and kept-subquery-match are named only beneath compiled-expression, so disallowing
    // that rule silences all three.
    if (!allows(PlanRule::CompiledExpression)) return;
    add(rules, PlanRule::CompiledExpression);
    if (CompiledExpression(where, runtime_).has_semi_join()) add(rules, PlanRule::SemiJoin);
    if (allows(PlanRule::KeptSubqueryMatch) && runs_kept_subquery(where)) {
      add(rules, PlanRule::KeptSubqueryMatch);
    }
  }

  // Whether an EXISTS among the WHERE's conditions (under NOT, AND, OR, XOR and brackets) runs
  // its body, not decided on adjacency, starting with a MATCH whose matcher is kept.
  bool runs_kept_subquery(const ast::Expression& where) const {
    // Looks through brackets and operators for an EXISTS; NOT (EXISTS {…}) goes from the unary
    // operator to the brackets to the subquery. The operator itself is not checked, so both sides
    // of any binary node are searched, and one fitting EXISTS is enough. Other kinds of expression
    // end the search, so an EXISTS nested in them is not looked for.
    switch (where.kind()) {
      case ast::ExpressionKind::Parenthesized:
        return runs_kept_subquery(*where.as<ast::Parenthesized>()->inner);
      case ast::ExpressionKind::UnaryOp:
        return runs_kept_subquery(*where.as<ast::UnaryOp>()->operand);
      case ast::ExpressionKind::BinaryOp: {
        const auto* binary = where.as<ast::BinaryOp>();
        return runs_kept_subquery(*binary->left) || runs_kept_subquery(*binary->right);
      }
      case ast::ExpressionKind::ExistsSubquery: {
        const auto* exists = where.as<ast::ExistsSubquery>();
        // If the semi-join rule is disallowed, an EXISTS that would have fitted the adjacency runs
        // its body after all, and can then qualify as kept.
        const bool on_adjacency =
            allows(PlanRule::SemiJoin) && SemiJoin::of(*exists, runtime_).has_value();
        return !on_adjacency && keeps_first_match(*exists->query);
      }
      default:
        return false;
    }
  }

  void match_rules(const PartPlan& plan, std::size_t j, const ast::MatchClause& match,
                   bool optional, std::vector<std::string>& rules) const {
    if (may_seek(match.pattern) && allows(PlanRule::IndexSeek)) add(rules, PlanRule::IndexSeek);
    // True when this MATCH's matches go straight into the projection after it. The counted plans
    // belong to clause 0 alone, whereas a streamed MATCH can stand further down, which is why the
    // tests on counted below repeat j == 0.
    const bool fed =
        (j == 0 && (plan.counted_match || plan.first_with_rows)) || plan.streamed_match_at == j;
    // Refers to whichever of the two plans is set. If neither is, it refers to the empty
    // first_with_rows, so counted has to be tested before it is read.
    const std::optional<CountedPlan>& counted =
        plan.counted_match ? plan.counted_match : plan.first_with_rows;
    // Plain MATCHes of chains before this one bind their nodes and relationships in every row
    // (the search knows it from the rows themselves).
    BoundNames earlier(nullptr);
    // Stops at the first clause that is not a plain MATCH, since an OPTIONAL MATCH may bind nulls
    // and a WITH may drop names. With MATCH, MATCH, OPTIONAL MATCH before clause 3, only the names
    // of the first two are taken. Parts that are not chains add no names.
    for (std::size_t i = 0; i < j; ++i) {
      const ast::Clause& clause = plan.query->clauses[i];
      if (clause.kind() != ast::ClauseKind::Match) break;
      for (const ast::PatternPart& part : clause.get<ast::ClauseKind::Match>().pattern.parts) {
        if (const auto* chain = std::get_if<ast::PatternChain>(&part.element.value)) {
          earlier.bind_chain(*chain, part.variable);
        }
      }
    }
    const std::vector<WhereSeek> where_seeks =
        plan_where_seeks(runtime_, match, optional, &earlier, SoughtNodes::EndsAndSteps);
    const bool seeks = !where_seeks.empty();
    if (seeks) add(rules, PlanRule::WhereIndexSeek);
    // A step's node sought: the starts are walked back from the nodes found.
    if (std::ranges::any_of(where_seeks,
                            [](const WhereSeek& seek) { return seek.step.has_value(); })) {
      add(rules, PlanRule::StartsReachingBoundNode);
    }
    // The streamed MATCH reads what its input rows bind from the rows themselves.
    const bool reaches = plan.streamed_match_at == j && plan_start_reach(runtime_, match, earlier);
    if (reaches) add(rules, PlanRule::PatternPredicateJoin);
    // The cases run from the most specialised count to the general search, and the first that fits
    // returns. Their order matters: a road that does not search must return before
    // where-during-search and the matcher's own rules are added.
    if (fed) {
      // A plain count far node by far node tests the WHERE once per far node, no search.
      if (j == 0 && plan.counted_match && plan.counted_match->kernel == CountedKernel::ChainCount &&
          (counts_per_far_node(runtime_, match) || far_count_turned_round(runtime_, match))) {
        add(rules, PlanRule::CountPerFarNode);
        if (match.where_clause) compiled_where_rules(*match.where_clause, rules);
        return;
      }
      // A plain count of two hops walks the lists without the matcher, the WHERE decided
      // over the nodes' columns and entries.
      if (j == 0 && counted && counted->two_hops) {
        add(rules, PlanRule::TwoHopCount);
        if (counted->fixed_length_as_hops) add(rules, PlanRule::FixedLengthAsHops);
        if (match.where_clause) compiled_where_rules(*match.where_clause, rules);
        return;
      }
      // A plain count of three hops meets in the middle, the WHERE decided over the nodes'
      // columns.
      if (j == 0 && counted && counted->three_hops) {
        add(rules, PlanRule::ThreeHopCount);
        if (match.where_clause) compiled_where_rules(*match.where_clause, rules);
        return;
      }
      // The one-hop counts decide a WHERE of the relationship's and its ends' stored
      // properties on their entries; counts by start node tally the starts in slot order.
      const bool one_hop_kernel = j == 0 && counted &&
                                  (counted->kernel == CountedKernel::ChainCount ||
                                   counted->kernel == CountedKernel::GroupedOneHop ||
                                   counted->kernel == CountedKernel::GroupedFarNode);
      // The hop aggregates' walk decides its WHERE the same way, on each candidate match.
      if (j == 0 && counted && counted->kernel == CountedKernel::HopAggregate &&
          match.where_clause) {
        // A hop aggregate without a WHERE does not enter here; it passes the tests below without
        // gaining a rule, as they ask for a WHERE or another kernel.
        add(rules, PlanRule::HopEndsWhere);
        compiled_where_rules(*match.where_clause, rules);
        return;
      }
      if (one_hop_kernel && counts_over_hop_ends(runtime_, match)) {
        add(rules, PlanRule::HopEndsWhere);
        // The WHERE is dereferenced without a test, so counts_over_hop_ends must hold only for a
        // MATCH that has one.
        compiled_where_rules(*match.where_clause, rules);
        if (counted->kernel == CountedKernel::GroupedOneHop) {
          add(rules, PlanRule::StartTalliesInSlotOrder);
        }
        return;
      }
      if (one_hop_kernel && counted->kernel == CountedKernel::GroupedOneHop &&
          tallies_starts_in_slot_order(runtime_, match)) {
        // Does not return, unlike the case above: here the search still finds the matches, so the
        // rules for a WHERE tested during it are still to be added.
        add(rules, PlanRule::StartTalliesInSlotOrder);
      }
      // Every kernel over one chain tests the WHERE on each match as the search finds it.
      if (match.where_clause && match.pattern.parts.size() == 1) {
        add(rules, PlanRule::WhereDuringSearch);
        compiled_where_rules(*match.where_clause, rules);
        if (path_relationship_filter(match)) add(rules, PlanRule::PathRelationshipFilter);
        // The matcher that counts a chain keeps no rows.
        if (j == 0 && plan.counted_match &&
            plan.counted_match->kernel == CountedKernel::ChainCount && start_decides_where(match)) {
          add(rules, PlanRule::StartDecidesWhere);
        }
        // A column scan walks the label's nodes from the start. When a seek or a pattern predicate
        // supplies the starts, that walk does not take place, so the rule is not named.
        if (!seeks && !reaches && column_scan(match)) add(rules, PlanRule::ColumnScan);
      }
      // The order of these tests matters: fed_projection reads clause 1, which is known to be a
      // WITH or RETURN only once counted is set. The column walk is again ruled out by a seek.
      if (j == 0 && counted && counted->kernel == CountedKernel::Stream && !seeks &&
          column_top_k(match, fed_projection(plan))) {
        add(rules, PlanRule::ColumnTopK);
      }
      if (j == 0 && counted && counted->kernel == CountedKernel::Stream && !seeks &&
          column_aggregate(match, fed_projection(plan))) {
        add(rules, PlanRule::ColumnAggregate);
      }
      return;
    }
    // The road for a MATCH that does not feed a projection directly. plan_match either tests the
    // WHERE during the search of a single chain or splits it by part, not both, so
    // where-during-search and narrow-part do not appear together here.
    const MatchPlan match_plan = plan_match(runtime_, match, optional);
    if (match_plan.where_during_search) {
      add(rules, PlanRule::WhereDuringSearch);
      // where_during_search is set only for a clause with a WHERE, which is what allows the
      // dereference.
      compiled_where_rules(*match.where_clause, rules);
      if (path_relationship_filter(match)) add(rules, PlanRule::PathRelationshipFilter);
    }
    const bool narrowed = match_plan.part_filters.any();
    if (narrowed) add(rules, PlanRule::NarrowPart);
    const std::size_t last = match.pattern.parts.size() - 1;
    // Only the last part can be searched per row, and only if it is a shortest-path form after at
    // least one other part: in MATCH (a), (b), p = shortestPath(…) that is index 2. The filters
    // are passed only if some part has one, and a filter on the last part itself rules the search
    // out.
    if (may_search_shortest_path_per_row(runtime_, match.pattern, last, optional,
                                         narrowed ? &match_plan.part_filters : nullptr)) {
      add(rules, PlanRule::PerRowShortestPath);
    }
  }

  StatementRuntime& runtime_;
  std::string& out_;
};

}  // namespace

// Plans and writes each part in turn. A query of one part starts at depth 0; with several, a Union
// or Union all line takes that level and the parts follow at depth 1 in query order.
std::string plan_debug_text(StatementRuntime& runtime, const ast::Query& query) {
  std::string out;
  PlanWriter writer(runtime, out);
  const bool united = query.parts.size() > 1;
  if (united) writer.line(0, query.union_all ? "Union all" : "Union", {});
  for (const ast::SingleQuery& part : query.parts) {
    // Each part gets an empty scope of its own, so names do not carry over from one side of a
    // union to the next. It must be entered before plan_part and stay so until the part is
    // written, because both the planner and the writer build their frames from the runtime's
    // current scope.
    Scope scope(nullptr);
    const StatementRuntime::ScopeEntry entered(runtime, scope);
    // The plan is a temporary that lives until part returns. That is long enough, since it owns
    // the rewritten queries plan.query may point into and the writer keeps no reference to it.
    writer.part(plan_part(runtime, part), united ? 1 : 0);
  }
  return out;
}

}  // namespace tarn
