// Counting the joined rows of unconnected parts over their matches' stored entries.
#include "executor/match/cross_part_count.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/entry_program.h"
#include "executor/compiled/integer_pieces.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/counted_match.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/plan/where_seek.h"
#include "executor/predicates/comparison.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

using Names = std::vector<std::string>;

// The node variables of one chain part, each once.
Names node_variables(const ast::PatternPart& part) {
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  Names names;
  const auto add = [&](const std::optional<std::string>& name) {
    if (name && std::ranges::find(names, *name) == names.end()) names.push_back(*name);
  };
  add(chain.start.variable);
  for (const ast::PatternStep& step : chain.chain) add(step.node.variable);
  return names;
}

// The WHERE's conjuncts by the parts they read: those reading one part (or none, given to the
// first) narrow its matches, the others join parts.
struct Layout {
  std::vector<Names> nodes;  // per part, its node variables
  std::vector<std::vector<const ast::Expression*>> own;
  std::vector<const ast::Expression*> across;
};

std::optional<Layout> layout_of(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!match.where_clause || match.pattern.parts.size() < 2 || !unconnected_chains(match.pattern)) {
    return std::nullopt;
  }
  const Frame scope(runtime.scope());
  const BoundNames outer(&scope);
  BoundNames bound(&scope);
  Layout layout;
  std::vector<Names> names;
  for (const ast::PatternPart& part : match.pattern.parts) {
    const auto& chain = std::get<ast::PatternChain>(part.element.value);
    if (!chain_cannot_fail(chain, outer, runtime)) return std::nullopt;
    names.push_back(part_names(part));
    for (const std::string& name : names.back()) {
      if (scope.variable(name) != nullptr) return std::nullopt;
    }
    bound.bind_chain(chain, part.variable);
    layout.nodes.push_back(node_variables(part));
  }
  if (!cannot_fail(*match.where_clause, bound, runtime)) return std::nullopt;
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(*match.where_clause, conjuncts);
  layout.own.resize(names.size());
  for (const ast::Expression* conjunct : conjuncts) {
    // A conjunct decided once per part's match, not per joined row, must answer alike each time.
    if (CompiledExpression(*conjunct, runtime).has_varying_call()) return std::nullopt;
    Names read;
    if (!collect_read_names(*conjunct, read, ReadWalk::WithCalls)) return std::nullopt;
    std::vector<std::size_t> parts;
    for (const std::string& name : read) {
      const std::string variable = name.substr(0, name.find('.'));
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::ranges::find(names[i], variable) != names[i].end() &&
            std::ranges::find(parts, i) == parts.end()) {
          parts.push_back(i);
        }
      }
    }
    if (parts.size() <= 1) {
      layout.own[parts.empty() ? 0 : parts.front()].push_back(conjunct);
    } else {
      layout.across.push_back(conjunct);
    }
  }
  return layout;
}

// One stored entry a joining conjunct reads: the property `key` of node variable `variable`
// (by its place among its part's node variables) of part `part`.
struct Read {
  std::size_t part;
  std::size_t variable;
  std::optional<PropertyKey> key;  // none: no record holds it
};

// A joining conjunct compiled over the reads' entries, each read at its place in one buffer.
struct Across {
  Across(const ast::Expression& expression, StatementRuntime& runtime)
      : compiled(expression, runtime) {}
  CompiledExpression compiled;
  std::optional<std::vector<EntryStep>> program;
  std::vector<std::size_t> parts;  // the parts it reads
};

// Compiles `conjunct` over the node variables' entries, adding the reads it makes to `reads`;
// false where it is not compiled whole, reads anything but the parts' nodes' properties, or a
// `v.key` name bound around the MATCH would be read instead.
bool plan_reads(StatementRuntime& runtime, const Layout& layout, Across& across,
                std::vector<Read>& reads) {
  std::vector<const std::string*> variables;
  std::vector<std::pair<std::size_t, std::size_t>> owner;  // (part, variable) by variable
  for (std::size_t p = 0; p < layout.nodes.size(); ++p) {
    for (std::size_t v = 0; v < layout.nodes[p].size(); ++v) {
      variables.push_back(&layout.nodes[p][v]);
      owner.emplace_back(p, v);
    }
  }
  bool unbound = true;
  const GraphStorage& storage = runtime.storage();
  const bool read = across.compiled.read_entries_of(variables, [&](std::size_t variable,
                                                                   const std::string& key) {
    if (runtime.scope().variable(*variables[variable] + "." + key) != nullptr) unbound = false;
    const auto [part, local] = owner[variable];
    if (std::ranges::find(across.parts, part) == across.parts.end()) {
      across.parts.push_back(part);
    }
    const std::optional<PropertyKey> found = storage.find_property_key(key);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      if (reads[i].part == part && reads[i].variable == local && reads[i].key == found && found) {
        return static_cast<std::uint32_t>(i);
      }
    }
    reads.push_back(Read{part, local, found});
    return static_cast<std::uint32_t>(reads.size() - 1);
  });
  return read && unbound;
}

// The conjuncts joined by AND again, first to last.
ast::Expression conjunction(const std::vector<const ast::Expression*>& conjuncts) {
  ast::Expression joined = *conjuncts.front();
  for (std::size_t i = 1; i < conjuncts.size(); ++i) {
    joined = ast::BinaryOp{std::move(joined), ast::BinaryOperator::And, *conjuncts[i]};
  }
  return joined;
}

// How many of the sorted Integers `sorted` stand in `comparison` to `value`.
std::size_t count_in_order(const std::vector<std::int64_t>& sorted, ComparisonOperator comparison,
                           std::int64_t value) {
  const auto lower = [&] {
    return static_cast<std::size_t>(std::ranges::lower_bound(sorted, value) - sorted.begin());
  };
  const auto upper = [&] {
    return static_cast<std::size_t>(std::ranges::upper_bound(sorted, value) - sorted.begin());
  };
  switch (comparison) {
    case ComparisonOperator::LessThan:
      return lower();
    case ComparisonOperator::LessThanOrEqual:
      return upper();
    case ComparisonOperator::GreaterThan:
      return sorted.size() - upper();
    case ComparisonOperator::GreaterThanOrEqual:
      return sorted.size() - lower();
    case ComparisonOperator::Equal:
      return upper() - lower();
    case ComparisonOperator::NotEqual:
      return sorted.size() - (upper() - lower());
  }
  return 0;
}

// The matches of one part: how many passed its own conjuncts, and for each the entries of the
// part's reads, `width` a match.
struct PartMatches {
  std::size_t count = 0;
  std::vector<std::size_t> reads;       // indexes into the reads, this part's
  std::vector<StoredProperty> entries;  // count * reads.size()
};

// Finds one part's matches under its own conjuncts, as a MATCH of that part alone would find
// them (its start sought in the index, or its WHERE decided over the store's columns).
Result<PartMatches> match_part(StatementRuntime& runtime, const ast::PatternPart& part,
                               const std::vector<const ast::Expression*>& own,
                               const std::vector<Read>& reads, std::size_t index,
                               const Names& nodes) {
  ast::MatchClause alone;
  alone.pattern.parts.push_back(part);
  if (!own.empty()) alone.where_clause = conjunction(own);
  const ast::PatternPart& chain_part = alone.pattern.parts.front();
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input(base, unit);
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(chain_part.element.value),
                       chain_part.variable, input);
  std::optional<CompiledExpression> where;
  if (alone.where_clause) matcher.filter(where.emplace(*alone.where_clause, runtime));
  if (const std::vector<WhereSeek> seeks = plan_where_seeks(runtime, alone, false);
      !seeks.empty()) {
    matcher.seek_start(evaluate_where_seeks(runtime, seeks, 1, input).front().start);
  }
  matcher.keep_no_rows();
  PartMatches matches;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (reads[i].part == index) matches.reads.push_back(i);
  }
  if (matches.reads.empty()) {
    Result<std::size_t> counted = where ? matcher.count_matches() : matcher.stream(nullptr);
    if (!counted) return std::unexpected(std::move(counted.error()));
    matches.count = *counted;
  } else {
    std::vector<std::size_t> columns;
    for (const std::string& name : nodes) columns.push_back(matcher.schema()->find(name));
    const GraphStorage& storage = runtime.storage();
    auto streamed = matcher.stream_matches([&] {
      ++matches.count;
      for (std::size_t read : matches.reads) {
        const Read& wanted = reads[read];
        const NodeId id = matcher.stored_column(columns[wanted.variable]).id;
        matches.entries.push_back(wanted.key
                                      ? storage.node_property_block(id).find_or_null(*wanted.key)
                                      : StoredProperty(PropertyTag::Null, nullptr));
      }
    });
    if (!streamed) return std::unexpected(std::move(streamed.error()));
  }
  if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
  return matches;
}

// The count of one group of parts the joining conjuncts link, over their matches: a loop per
// part in text order, each conjunct tested once the last part it reads is bound, the last
// part's lone Integer comparison with an earlier part counted by binary search.
class GroupCount {
 public:
  GroupCount(StatementRuntime& runtime, std::vector<std::size_t> parts,
             const std::vector<PartMatches>& matches, const std::vector<Read>& reads,
             std::vector<Across*> conjuncts)
      : runtime_(runtime),
        parts_(std::move(parts)),
        matches_(matches),
        entries_(reads.size(), StoredProperty(PropertyTag::Null, nullptr)) {
    levels_.resize(parts_.size());
    for (Across* conjunct : conjuncts) {
      std::size_t deepest = 0;
      for (std::size_t part : conjunct->parts) {
        deepest = std::max(
            deepest, static_cast<std::size_t>(std::ranges::find(parts_, part) - parts_.begin()));
      }
      levels_[deepest].conjuncts.push_back(conjunct);
    }
    plan_sorted_last(reads);
  }

  // None when the count would not fit.
  Result<std::optional<std::uint64_t>> count() {
    std::uint64_t total = 0;
    if (auto counted = count_from(0, total); !counted) {
      return std::unexpected(std::move(counted.error()));
    }
    if (overflow_) return std::optional<std::uint64_t>();
    return std::optional<std::uint64_t>(total);
  }

 private:
  struct Level {
    std::vector<Across*> conjuncts;
    // The last level's lone comparison, counted over its sorted Integers: the earlier part's
    // entry's place, and how the last part's value stands to it.
    bool sorted = false;
    std::size_t outer_place = 0;
    ComparisonOperator comparison = ComparisonOperator::Equal;
    std::vector<std::int64_t> integers;
  };

  void plan_sorted_last(const std::vector<Read>& reads) {
    Level& last = levels_.back();
    if (last.conjuncts.size() != 1 || !last.conjuncts.front()->program) return;
    const std::vector<EntryStep>& steps = *last.conjuncts.front()->program;
    if (steps.size() != 1 || steps.front().kind != EntryStep::Kind::Compare) return;
    const std::size_t inner = parts_.back();
    std::size_t inner_place = steps.front().place;
    std::size_t outer_place = steps.front().other;
    ComparisonOperator comparison = steps.front().comparison;
    if (reads[inner_place].part != inner) {
      std::swap(inner_place, outer_place);
      comparison = mirrored(comparison);
    }
    if (reads[inner_place].part != inner || reads[outer_place].part == inner) return;
    const PartMatches& matches = matches_[inner];
    const std::size_t width = matches.reads.size();
    const std::size_t at = static_cast<std::size_t>(std::ranges::find(matches.reads, inner_place) -
                                                    matches.reads.begin());
    std::vector<std::int64_t> integers;
    integers.reserve(matches.count);
    for (std::size_t m = 0; m < matches.count; ++m) {
      const StoredProperty& entry = matches.entries[m * width + at];
      // A null compares to nothing; any other kind is left to the general evaluation.
      if (is_integer_tag(entry.tag())) {
        integers.push_back(entry.integer());
      } else if (entry.tag() != PropertyTag::Null) {
        return;
      }
    }
    std::ranges::sort(integers);
    last.sorted = true;
    last.outer_place = outer_place;
    last.comparison = comparison;
    last.integers = std::move(integers);
  }

  void add(std::uint64_t& total, std::uint64_t more) {
    if (__builtin_add_overflow(total, more, &total) ||
        total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      overflow_ = true;
    }
  }

  // Whether every conjunct of `level` is true over the entries bound so far.
  Result<bool> holds(const Level& level) {
    for (const Across* conjunct : level.conjuncts) {
      if (conjunct->program) {
        const StoredTruth truth = entry_truth(*conjunct->program, entries_.data());
        if (truth == StoredTruth::True) continue;
        if (truth != StoredTruth::Undecided) return false;
      }
      auto value = conjunct->compiled.evaluate_entries(entries_.data());
      if (!value) return std::unexpected(std::move(value.error()));
      const bool* flag = (*value)->as_boolean();
      if (flag == nullptr || !*flag) return false;
    }
    return true;
  }

  Result<void> count_from(std::size_t depth, std::uint64_t& total) {
    const Level& level = levels_[depth];
    const PartMatches& matches = matches_[parts_[depth]];
    const bool last = depth + 1 == parts_.size();
    if (last && level.conjuncts.empty()) {
      add(total, matches.count);
      return {};
    }
    if (last && level.sorted) {
      const StoredProperty& outer = entries_[level.outer_place];
      if (is_integer_tag(outer.tag())) {
        add(total, count_in_order(level.integers, level.comparison, outer.integer()));
        return {};
      }
    }
    if (last) {
      if (auto polled = runtime_.poll_interrupt(static_cast<std::uint32_t>(
              std::min<std::size_t>(matches.count, std::numeric_limits<std::uint32_t>::max())));
          !polled) {
        return std::unexpected(std::move(polled.error()));
      }
    }
    const std::size_t width = matches.reads.size();
    for (std::size_t m = 0; m < matches.count && !overflow_; ++m) {
      for (std::size_t r = 0; r < width; ++r) {
        entries_[matches.reads[r]] = matches.entries[m * width + r];
      }
      auto passes = holds(level);
      if (!passes) return std::unexpected(std::move(passes.error()));
      if (!*passes) continue;
      if (last) {
        add(total, 1);
        continue;
      }
      if (auto polled = runtime_.poll_interrupt(); !polled) {
        return std::unexpected(std::move(polled.error()));
      }
      if (auto deeper = count_from(depth + 1, total); !deeper) return deeper;
    }
    return {};
  }

  StatementRuntime& runtime_;
  std::vector<std::size_t> parts_;
  const std::vector<PartMatches>& matches_;
  std::vector<StoredProperty> entries_;  // the bound matches' entries, by read
  std::vector<Level> levels_;
  bool overflow_ = false;
};

// The parts' compiled joining conjuncts and the reads they make; none where a conjunct does
// not compile over the entries.
struct CompiledJoins {
  std::vector<std::unique_ptr<Across>> across;
  std::vector<Read> reads;
};

std::optional<CompiledJoins> compile_joins(StatementRuntime& runtime, const Layout& layout) {
  CompiledJoins joins;
  for (const ast::Expression* conjunct : layout.across) {
    // Held by pointer: a conjunct's program points into its compiled form.
    joins.across.push_back(std::make_unique<Across>(*conjunct, runtime));
    if (!plan_reads(runtime, layout, *joins.across.back(), joins.reads) ||
        joins.across.back()->parts.size() < 2) {
      return std::nullopt;
    }
  }
  return joins;
}

bool plain_counts(const ast::MatchClause& match, const ast::Projection& projection) {
  if (projection.has_star || is_star_only(projection) || projection.distinct ||
      projection.order_by || projection.skip || projection.limit) {
    return false;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  return std::ranges::all_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    return is_plain_count(item.expression, bound);
  });
}

}  // namespace

bool counts_across_parts(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection) {
  if (!plain_counts(match, projection)) return false;
  const std::optional<Layout> layout = layout_of(runtime, match);
  return layout && compile_joins(runtime, *layout).has_value();
}

bool joins_parts_by_equality(StatementRuntime& runtime, const ast::MatchClause& match) {
  const std::optional<Layout> layout = layout_of(runtime, match);
  return layout && std::ranges::any_of(layout->across, [](const ast::Expression* conjunct) {
           const auto* compared = without_brackets(*conjunct).as<ast::BinaryOp>();
           return compared != nullptr && compared->op == ast::BinaryOperator::Equal;
         });
}

std::optional<Result<QueryRows>> count_across_parts(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection) {
  const std::optional<Layout> layout = layout_of(runtime, match);
  if (!layout) return std::nullopt;
  std::optional<CompiledJoins> joins = compile_joins(runtime, *layout);
  if (!joins) return std::nullopt;
  for (const std::unique_ptr<Across>& across : joins->across) {
    across->program = across->compiled.entry_program();
  }
  // Every part is matched first, in text order: nothing can fail, and an empty one ends the
  // count as it would end the join.
  const std::size_t count = match.pattern.parts.size();
  std::vector<PartMatches> matches;
  for (std::size_t p = 0; p < count; ++p) {
    auto found = match_part(runtime, match.pattern.parts[p], layout->own[p], joins->reads, p,
                            layout->nodes[p]);
    if (!found) return std::unexpected(std::move(found.error()));
    if (found->count == 0) return count_row(projection, 0);
    matches.push_back(std::move(*found));
  }
  // The parts the joining conjuncts link, each group counted alone; the groups multiply.
  std::vector<std::size_t> group(count);
  std::iota(group.begin(), group.end(), std::size_t{0});
  const auto root = [&](std::size_t p) {
    while (group[p] != p) p = group[p];
    return p;
  };
  for (const std::unique_ptr<Across>& across : joins->across) {
    for (std::size_t part : across->parts) group[root(part)] = root(across->parts.front());
  }
  std::uint64_t product = 1;
  for (std::size_t p = 0; p < count; ++p) {
    if (root(p) != p) continue;
    std::vector<std::size_t> parts;
    for (std::size_t q = 0; q < count; ++q) {
      if (root(q) == p) parts.push_back(q);
    }
    std::vector<Across*> conjuncts;
    for (const std::unique_ptr<Across>& across : joins->across) {
      if (root(across->parts.front()) == p) conjuncts.push_back(across.get());
    }
    auto counted =
        GroupCount(runtime, std::move(parts), matches, joins->reads, std::move(conjuncts)).count();
    if (!counted) return std::unexpected(std::move(counted.error()));
    if (!*counted) return std::nullopt;
    if (**counted == 0) return count_row(projection, 0);
    if (__builtin_mul_overflow(product, **counted, &product) ||
        product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
  }
  return count_row(projection, static_cast<std::size_t>(product));
}

}  // namespace tarn
