// Deciding a one-hop pattern predicate on the store's adjacency lists.
#include "executor/compiled/semi_join.h"

#include <algorithm>
#include <bit>

#include "ast/expression.h"
#include "ast/statement.h"
#include "executor/compiled/hop_condition.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "graph/storage.h"

namespace tarn {
// Answers whether, or how many times, a node has a hop fitting a one-hop pattern, by walking
// adjacency lists. The of() overloads build a SemiJoin only for shapes handled here and return
// none otherwise, with of_pattern(), take_map() and take_condition() gathering the tests. Before a
// walk resolve() must have turned type and label names into the store's codes. holds(),
// holds_at(), count() and decide_run() then use walk_fitting(), or list lengths alone where no
// entry needs a look. far_slots() can test the far nodes once beforehand, and decide_run() takes
// its bits. A condition that fails to evaluate gives nullopt or Undecided, never false.
SemiJoin::SemiJoin(const ast::PatternChain& chain)
    : chain_(&chain), direction_(store_direction(chain.chain.front().relationship.direction)) {}

// chain_ may point into the chain that reversed_ owns. Moving the owning pointer leaves that chain
// where it is on the heap, so chain_ stays good in the new object.
SemiJoin::SemiJoin(SemiJoin&&) noexcept = default;
SemiJoin& SemiJoin::operator=(SemiJoin&&) noexcept = default;
SemiJoin::~SemiJoin() = default;

// With no runtime there is nothing to evaluate a map's constants with, so of_pattern() declines a
// pattern that has a property map on either the relationship or the far node.
std::optional<SemiJoin> SemiJoin::of(const ast::PatternPredicate& predicate) {
  return of_pattern(predicate.pattern, false);
}

std::optional<SemiJoin> SemiJoin::of(const ast::PatternPredicate& predicate,
                                     const StatementRuntime& runtime) {
  return of_pattern(predicate.pattern, false, &runtime);
}

std::optional<SemiJoin> SemiJoin::of(const ast::ExistsSubquery& subquery,
                                     StatementRuntime& runtime) {
  const ast::Query& query = *subquery.query;
  if (query.parts.size() != 1) return std::nullopt;
  const std::vector<ast::Clause>& clauses = query.parts.front().clauses;
  // The pattern form, `EXISTS { (a)-->(b) [WHERE c] }`, is built as MATCH ... RETURN *: that
  // RETURN makes a row of every MATCH row, so it asks the same.
  if (clauses.size() == 2) {
    if (clauses[1].kind() != ast::ClauseKind::Return) return std::nullopt;
    const ast::Projection& all = clauses[1].get<ast::ClauseKind::Return>().projection;
    // SKIP 1 or LIMIT 0 could leave no row where the MATCH has one, so a RETURN * with any of
    // these additions is declined whole.
    if (!all.items.is_all() || all.distinct || all.order_by || all.skip || all.limit) {
      return std::nullopt;
    }
  } else if (clauses.size() != 1) {
    return std::nullopt;
  }
  const ast::Clause& clause = clauses.front();
  if (clause.kind() != ast::ClauseKind::Match) return std::nullopt;
  const ast::MatchClause& match = clause.get<ast::ClauseKind::Match>();
  std::optional<SemiJoin> semi_join = of_pattern(match.pattern, true, &runtime);
  // take_condition() has to run even without a WHERE, as it also claims a named relationship as
  // the hop's own and rejects a name that clashes with the start's.
  if (!semi_join ||
      !semi_join->take_condition(match.where_clause ? &*match.where_clause : nullptr, runtime)) {
    return std::nullopt;
  }
  return semi_join;
}

std::optional<SemiJoin> SemiJoin::of(const ast::PatternComprehension& comprehension,
                                     StatementRuntime& runtime) {
  // Without a variable on the comprehension, what is left to answer is how many hops fit, which
  // count() gives without building an element.
  if (comprehension.variable) return std::nullopt;
  std::optional<SemiJoin> semi_join = of_pattern(comprehension.pattern, true, &runtime);
  if (!semi_join) return std::nullopt;
  const ast::PatternChain& chain = *semi_join->chain_;
  // The list's elements are never made, so making them must not be able to fail.
  BoundNames names(nullptr);
  names.bind_chain(chain, std::nullopt);
  if (!cannot_fail(*comprehension.projection, names, runtime)) return std::nullopt;
  if (!semi_join->take_condition(comprehension.filter ? &**comprehension.filter : nullptr,
                                 runtime)) {
    return std::nullopt;
  }
  // Every match counts, so the far node is the hop's own even with nothing to test.
  if (const std::string* end = semi_join->end_variable();
      end != nullptr && !semi_join->end_is_own_) {
    semi_join->end_is_own_ = true;
    semi_join->own_names_.push_back(*end);
  }
  return semi_join;
}

namespace {

// `(:L {m})-[:T]->(a)` as `(a)<-[:T]-(:L {m})`, for a hop from an anonymous node to a variable
// with no label or map, its relationship unnamed; none for any other chain.
std::unique_ptr<const ast::PatternChain> turned_hop(const ast::PatternChain& chain) {
  if (chain.start.variable || chain.chain.size() != 1) return nullptr;
  const ast::PatternStep& step = chain.chain.front();
  if (!step.node.variable || !step.node.labels.empty() || step.node.properties ||
      step.relationship.variable) {
    return nullptr;
  }
  auto turned = std::make_unique<ast::PatternChain>();
  turned->start = step.node;
  // The former start goes to the far side with its labels and map, which leaves a bare variable as
  // the start, the form of_pattern() asks for. The new far node has no variable, so end_variable()
  // is null for a turned hop.
  ast::PatternStep back{step.relationship, chain.start};
  back.relationship.direction = turned_round(back.relationship.direction);
  turned->chain.push_back(std::move(back));
  return turned;
}

}  // namespace

// own_variables allows a named relationship, and a caller passing true must then call
// take_condition() to claim that name. runtime may be null, and is read only for property maps.
std::optional<SemiJoin> SemiJoin::of_pattern(const ast::Pattern& pattern, bool own_variables,
                                             const StatementRuntime* runtime) {
  if (pattern.parts.size() != 1 || pattern.parts.front().variable) return std::nullopt;
  const auto* chain = std::get_if<ast::PatternChain>(&pattern.parts.front().element.value);
  if (chain == nullptr || chain->chain.size() != 1) return std::nullopt;
  std::unique_ptr<const ast::PatternChain> turned = turned_hop(*chain);
  if (turned != nullptr) chain = turned.get();
  const ast::NodePattern& start = chain->start;
  // The start is given by the row and is not tested during a walk, so labels or a map on it would
  // go unchecked. Such a pattern is declined.
  if (!start.variable || !start.labels.empty() || start.properties) return std::nullopt;
  const ast::RelationshipPattern& relationship = chain->chain.front().relationship;
  if ((relationship.variable && !own_variables) || relationship.length) return std::nullopt;
  const std::optional<ast::Properties>& far = chain->chain.front().node.properties;
  if ((relationship.properties || far) && runtime == nullptr) return std::nullopt;
  SemiJoin semi_join(*chain);
  // chain_ and the key names in map_tests_ point into the turned chain, so it has to be owned by
  // the result. Left in the local, it would be freed on return.
  semi_join.reversed_ = std::move(turned);
  if (relationship.properties && !semi_join.take_map(relationship.properties, false, *runtime)) {
    return std::nullopt;
  }
  if (far && !semi_join.take_map(far, true, *runtime)) return std::nullopt;
  return semi_join;
}

// Turns each map entry into an equality test on the far node or the relationship. On false some
// tests may already have been added, so the caller must drop the object, as of_pattern() does.
bool SemiJoin::take_map(const std::optional<ast::Properties>& properties, bool far,
                        const StatementRuntime& runtime) {
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return false;
  for (std::size_t i = 0; i < map->entries.size(); ++i) {
    const std::optional<Value> constant = statement_constant(runtime, map->entries.values()[i]);
    // A map compares as equality does on these kinds, and a stored value of any other kind
    // never equals one of them; a null, a float or a composite value is the matcher's.
    if (!constant || !(constant->as_boolean() != nullptr || constant->as_integer() != nullptr ||
                       constant->as_string() != nullptr)) {
      return false;
    }
    // The key's code starts empty and is looked up by name at the first walk that needs it. While
    // the store lacks the key it stays empty and is asked for again later.
    map_tests_.push_back(MapTest{far, &map->entries.keys()[i], std::nullopt,
                                 std::make_shared<const StoredTest>(StoredTest::comparison(
                                     ComparisonOperator::Equal, *constant, false))});
  }
  return true;
}

bool SemiJoin::take_condition(const ast::Expression* where, StatementRuntime& runtime) {
  const ast::PatternStep& step = chain_->chain.front();
  if (where != nullptr) {
    condition_ = HopCondition::make(*chain_, *where, runtime);
    if (condition_ == nullptr) return false;
    // This assigns the whole list, so it must come before the relationship's and far node's names
    // are pushed below.
    own_names_ = condition_->read_names();
    split_condition(*where, runtime);
  }
  if (step.relationship.variable) {
    // In `(a)-[a]->(b)` the name would stand for both the row's node and the hop's relationship.
    if (*step.relationship.variable == start_variable()) return false;
    own_names_.push_back(*step.relationship.variable);
  }
  // With a relationship variable or a condition the far node is the hop's own; a far node the
  // row binds is left to the search then.
  if (const std::string* end = end_variable();
      end != nullptr && (condition_ != nullptr || step.relationship.variable)) {
    // In `(a)-->(a)` the far node is the row's own start, not a node the hop is free to choose, so
    // it cannot be claimed here.
    if (*end == start_variable() || *end == step.relationship.variable) return false;
    end_is_own_ = true;
    own_names_.push_back(*end);
  }
  return true;
}

// Divides the WHERE at its ANDs. With b as the far node, `b.x = 1 AND r.w > 2` puts the first
// conjunct in far and the second in rest. The lists are local until every conjunct has compiled,
// so on an early return split_ stays false and condition_ still answers whole.
void SemiJoin::split_condition(const ast::Expression& where, StatementRuntime& runtime) {
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(where, conjuncts);
  std::vector<std::unique_ptr<HopCondition>> far;
  std::vector<std::unique_ptr<HopCondition>> rest;
  for (const ast::Expression* conjunct : conjuncts) {
    std::unique_ptr<HopCondition> made = HopCondition::make(*chain_, *conjunct, runtime);
    if (made == nullptr) return;
    (made->reads_far_only() ? far : rest).push_back(std::move(made));
  }
  if (far.empty()) return;  // no conjunct a node's bit could answer
  far_conjuncts_ = std::move(far);
  rest_conjuncts_ = std::move(rest);
  split_ = true;
}

const std::string* SemiJoin::end_variable() const {
  const std::optional<std::string>& variable = chain_->chain.front().node.variable;
  return variable ? &*variable : nullptr;
}

bool SemiJoin::reads_start() const { return condition_ != nullptr && condition_->reads_start(); }

// May run many times on one object, hence the clearing of labels_ and impossible_ before they are
// filled again.
void SemiJoin::resolve(const GraphStorage& storage) const {
  const ast::PatternStep& step = chain_->chain.front();
  resolved_ = true;
  types_ = storage.type_filter(step.relationship.types);
  for (const std::string& type : step.relationship.types) {
    // A type name the store does not know leaves resolved_ false, so the next entry point resolves
    // again and picks the type up once it exists.
    if (!storage.type_known(type)) resolved_ = false;
  }
  labels_.clear();
  impossible_ = false;
  for (const std::string& label : step.node.labels) {
    if (const std::optional<LabelCode> code = storage.find_label(label)) {
      labels_.push_back(*code);
    } else {
      // No node carries a label the store has no code for, so no hop can fit. This too is looked
      // at again on the next call.
      impossible_ = true;
      resolved_ = false;
    }
  }
}

// When the candidates are as many as the nodes, say 1000 of 1000, the labels rule nobody out.
// Skipping them saves a test per entry and can let list lengths answer alone. It reads labels_, so
// resolve() has to come first.
bool SemiJoin::far_labels_tested(const GraphStorage& storage) const {
  return !labels_.empty() &&
         storage.label_candidate_count(chain_->chain.front().node.labels) != storage.node_count();
}

// Steers prefetching only: the answers do not depend on it.
bool SemiJoin::reads_relationships() const {
  return std::ranges::any_of(map_tests_, [](const MapTest& test) { return !test.far; }) ||
         (condition_ != nullptr && condition_->reads_relationship());
}

// True when far_slots() would have something to test on the far nodes: labels that narrow them, a
// map on them, or conjuncts that read nothing else.
bool SemiJoin::far_tested(const GraphStorage& storage) const {
  if (!resolved_) resolve(storage);
  return far_labels_tested(storage) || split_ ||
         std::ranges::any_of(map_tests_, [](const MapTest& test) { return test.far; });
}

std::uint64_t SemiJoin::far_candidates(const GraphStorage& storage) const {
  return storage.label_candidate_count(chain_->chain.front().node.labels);
}

// The number of list entries full walks from these starts would meet. For an undirected hop a
// self-loop lies in both lists and counts twice, so this measures work and not matches.
std::uint64_t SemiJoin::entries_of(const GraphStorage& storage,
                                   std::span<const Slot> starts) const {
  std::uint64_t entries = 0;
  for (const Slot start : starts) {
    if (direction_ != Direction::Incoming) entries += storage.out_degree_at(start);
    if (direction_ != Direction::Outgoing) entries += storage.in_degree_at(start);
  }
  return entries;
}

// One bit per node slot, set where the node passes the labels, the far map and the far conjuncts.
// Returns none when a conjunct fails to evaluate, as a half-filled set would read as plain misses.
std::optional<SemiJoin::FarSlots> SemiJoin::far_slots(const GraphStorage& storage) const {
  if (!resolved_) resolve(storage);
  FarSlots far;
  // Rounds up to whole words: 65 slots take 2.
  far.bits.assign((static_cast<std::size_t>(storage.node_slot_count()) + 63) / 64, 0);
  if (impossible_) return far;
  for (const MapTest& test : map_tests_) {
    if (!test.far) continue;
    if (!test.key) test.key = storage.find_property_key(*test.key_name);
    if (!test.key) return far;  // an absent key never matches
  }
  bool failed = false;
  std::uint64_t passing = 0;
  storage.for_each_node_slot_with_labels(chain_->chain.front().node.labels, [&](Slot slot) {
    const PropertyEntries block = storage.node_properties_at(slot);
    for (const MapTest& test : map_tests_) {
      if (!test.far) continue;
      const StoredProperty found = block.find_or_null(*test.key);
      // Undecided counts as a miss here, because take_map() admits only constants that a stored
      // value of another kind never equals.
      if (found.tag() == PropertyTag::Null || test.test->decide(&found) != StoredTruth::True) {
        return true;
      }
    }
    for (const std::unique_ptr<HopCondition>& conjunct : far_conjuncts_) {
      const std::optional<bool> holds = conjunct->decide_far(storage, slot);
      if (!holds) {
        failed = true;
        return false;
      }
      if (!*holds) return true;
    }
    // Slot 70 is bit 6 of word 1.
    far.bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    ++passing;
    return true;
  });
  if (failed) return std::nullopt;
  // Marking walks the passing far nodes' lists whole where a start's walk stops at its first
  // fit: worth it where at most a quarter of the candidates pass.
  // The conjuncts left must not read the start, whose entries a far node's walk lacks.
  const bool start_read = condition_ != nullptr &&
                          (!split_ || std::ranges::any_of(rest_conjuncts_, [](const auto& left) {
                            return left->reads_start();
                          }));
  // With 1000 candidates, 250 passing nodes are marked from and 251 are not. An unsplit condition
  // counts as reading the start, since mark_starts() evaluates only rest_conjuncts_ and would
  // otherwise leave it out. Without marking, far.starts stays empty and decide_run() walks each
  // start.
  if (!start_read && passing * 4 <= far_candidates(storage)) mark_starts(storage, far);
  return far;
}

// Runs the hop backwards: from each passing far node it walks the opposite lists and sets a bit
// for the start at the other end of each fitting entry. Afterwards a start is answered by one bit
// instead of a walk.
void SemiJoin::mark_starts(const GraphStorage& storage, FarSlots& far) const {
  far.starts.assign(far.bits.size(), 0);
  bool failed = false;  // a conjunct's evaluation: the starts' own walks answer then
  const bool typed = !storage.allows_every_relationship(types_);
  auto mark = [&](Slot at, bool outgoing) {
    storage.walk_entries_at(at, outgoing, typed, 0, [&](const GraphStorage::EntryAt& entry) {
      if (typed && !types_.allows(entry.type)) return true;
      for (const MapTest& test : map_tests_) {
        if (test.far) continue;
        if (!test.key) test.key = storage.find_property_key(*test.key_name);
        // Ends this list with nothing marked. far.starts is still full-sized, so decide_run()
        // reads its clear bits as False.
        if (!test.key) return false;  // an absent key never matches
        const StoredProperty found =
            storage.relationship_properties_at(entry.relationship).find_or_null(*test.key);
        if (found.tag() == PropertyTag::Null || test.test->decide(&found) != StoredTruth::True) {
          return true;
        }
      }
      for (const std::unique_ptr<HopCondition>& conjunct : rest_conjuncts_) {
        // Here the walk stands on the far node, so `at` is the hop's far end and entry.neighbour
        // is the start. The start is not passed, which is why these conjuncts must not read it.
        const std::optional<bool> holds =
            conjunct->decide_without_start(storage, entry.relationship, at);
        if (!holds) {
          failed = true;
          return false;
        }
        if (!*holds) return true;
      }
      far.starts[entry.neighbour >> 6] |= std::uint64_t{1} << (entry.neighbour & 63);
      return true;
    });
  };
  std::vector<Slot> passing;
  for (std::size_t word = 0; word < far.bits.size(); ++word) {
    // Each turn takes the lowest set bit and then clears it, so the loop runs once per passing
    // node, not once per slot.
    for (std::uint64_t bits = far.bits[word]; bits != 0; bits &= bits - 1) {
      passing.push_back(
          static_cast<Slot>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
  }
  // The far nodes' lists lie apart on the heap, and so do the cells of their relationships
  // where those are read: both asked for some far nodes ahead, the cells once the list is in.
  constexpr std::size_t kListsAhead = 12;
  constexpr std::size_t kCellsAhead = 6;
  const bool cells = reads_relationships();
  auto ask_cells = [&](Slot at, bool outgoing) {
    storage.walk_entries_at(at, outgoing, false, 0, [&](const GraphStorage::EntryAt& entry) {
      storage.prefetch_relationship_properties_at(entry.relationship);
      return true;
    });
  };
  for (std::size_t i = 0; i < passing.size(); ++i) {
    if (i + kListsAhead < passing.size()) storage.prefetch_adjacency_at(passing[i + kListsAhead]);
    if (cells && i + kCellsAhead < passing.size()) {
      if (direction_ != Direction::Outgoing) ask_cells(passing[i + kCellsAhead], true);
      if (direction_ != Direction::Incoming) ask_cells(passing[i + kCellsAhead], false);
    }
    // The hop's far node is the far end of a start's list: its own lists of the other way.
    if (direction_ != Direction::Outgoing) mark(passing[i], true);
    if (direction_ != Direction::Incoming && !failed) mark(passing[i], false);
    if (failed) {
      // decide_run() takes a non-empty starts as the final answer, so marks made before the
      // failure must go. The far nodes' own bits are complete and stay in use.
      far.starts.clear();
      return;
    }
  }
}

// Calls visit for each entry at `from` that passes all the tests, until visit returns false. The
// result is false only when a condition failed to evaluate, so a stop asked for by visit still
// counts as success. A `wanted` of kNoSlot accepts any far node. The order of tests puts
// comparisons on the entry itself before reads of nodes, properties and conditions.
template <class Visit>
bool SemiJoin::walk_fitting(const GraphStorage& storage, Slot from, Slot wanted, bool typed,
                            const FarSlots* far, Visit&& visit) const {
  // The far bits already include the labels, so these are tested per entry only when no bits are
  // given.
  const bool labelled = far == nullptr && far_labels_tested(storage);
  // With the far node's bits, the conjuncts they leave; else the condition whole.
  const bool by_conjuncts = far != nullptr && split_;
  // Bits alone are not enough to drop the condition: if it could not be split, far_slots() did not
  // test it, and it still runs whole.
  HopCondition* const condition = by_conjuncts ? nullptr : condition_.get();
  if (condition != nullptr) condition->begin_walk(storage, from);
  if (by_conjuncts) {
    for (const std::unique_ptr<HopCondition>& conjunct : rest_conjuncts_) {
      conjunct->begin_walk(storage, from);
    }
  }
  bool failed = false;
  bool more = true;
  auto list = [&](bool outgoing, bool skip_self_loops) {
    storage.walk_entries_at(from, outgoing, typed, 0, [&](const GraphStorage::EntryAt& entry) {
      if (typed && !types_.allows(entry.type)) return true;
      if (wanted != kNoSlot && entry.neighbour != wanted) return true;
      if (skip_self_loops && entry.neighbour == from) return true;
      if (far != nullptr && !far->has(entry.neighbour)) return true;
      if (labelled && !std::ranges::all_of(labels_, [&](LabelCode label) {
            return storage.node_has_label_at(entry.neighbour, label);
          })) {
        return true;
      }
      for (const MapTest& test : map_tests_) {
        if (far != nullptr && test.far) continue;
        if (!test.key) test.key = storage.find_property_key(*test.key_name);
        // No stored entry can have a key the store does not know, so each entry is passed over and
        // the walk ends without a fit, which is not a failure.
        if (!test.key) return true;
        const StoredProperty found =
            test.far
                ? storage.node_properties_at(entry.neighbour).find_or_null(*test.key)
                : storage.relationship_properties_at(entry.relationship).find_or_null(*test.key);
        if (found.tag() == PropertyTag::Null || test.test->decide(&found) != StoredTruth::True) {
          return true;
        }
      }
      if (condition != nullptr) {
        const std::optional<bool> holds =
            condition->holds(storage, entry.relationship, entry.neighbour);
        if (!holds) {
          failed = true;
          // Returning false ends just the list being walked. Clearing more also keeps the incoming
          // list of an undirected hop from starting.
          more = false;
          return false;
        }
        if (!*holds) return true;
      }
      if (by_conjuncts) {
        for (const std::unique_ptr<HopCondition>& conjunct : rest_conjuncts_) {
          const std::optional<bool> holds =
              conjunct->holds(storage, entry.relationship, entry.neighbour);
          if (!holds) {
            failed = true;
            more = false;
            return false;
          }
          if (!*holds) return true;
        }
      }
      more = visit(entry);
      return more;
    });
  };
  if (direction_ != Direction::Incoming) list(true, false);
  // An undirected hop meets a self-loop once, in the outgoing list.
  if (more && direction_ != Direction::Outgoing) list(false, direction_ == Direction::Both);
  return !failed;
}

// Expects resolve() to have run and impossible_ to have been ruled out by the caller. The walk
// stops at the first fit, so a later entry whose condition would fail does not matter; a failure
// met before any fit gives nullopt.
std::optional<bool> SemiJoin::holds_from(const GraphStorage& storage, Slot from, Slot wanted,
                                         const FarSlots* far) const {
  const bool typed = !storage.allows_every_relationship(types_);
  // Any entry fits when nothing is asked of it: the list's length answers.
  if (!typed && wanted == kNoSlot && !tests_entries() && !far_labels_tested(storage)) {
    return (direction_ != Direction::Incoming && storage.out_degree_at(from) > 0) ||
           (direction_ != Direction::Outgoing && storage.in_degree_at(from) > 0);
  }
  bool found = false;
  if (!walk_fitting(storage, from, wanted, typed, far, [&](const GraphStorage::EntryAt&) {
        found = true;
        return false;
      })) {
    return std::nullopt;
  }
  return found;
}

// end is the far node when the row already binds it; without it any far node will do. An id with
// no slot in the store has no hops, so the answer is false.
std::optional<bool> SemiJoin::holds(const GraphStorage& storage, NodeId start,
                                    std::optional<NodeId> end) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return false;
  const Slot from = storage.slot_of_node(start);
  if (from == kNoSlot) return false;
  Slot wanted = kNoSlot;
  if (end) {
    wanted = storage.slot_of_node(*end);
    if (wanted == kNoSlot) return false;
  }
  return holds_from(storage, from, wanted);
}

std::optional<std::int64_t> SemiJoin::count(const GraphStorage& storage, NodeId start) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return 0;
  const Slot from = storage.slot_of_node(start);
  if (from == kNoSlot) return 0;
  const bool typed = !storage.allows_every_relationship(types_);
  // An undirected hop is left out because a self-loop lies in both lists: a node with just one
  // would give 1 + 1 = 2 where there is one match. holds_from() can use both lengths, as it asks
  // only whether either is above zero.
  if (!typed && !tests_entries() && !far_labels_tested(storage) && direction_ != Direction::Both) {
    return direction_ == Direction::Outgoing ? storage.out_degree_at(from)
                                             : storage.in_degree_at(from);
  }
  std::int64_t matches = 0;
  if (!walk_fitting(storage, from, kNoSlot, typed, nullptr, [&](const GraphStorage::EntryAt&) {
        ++matches;
        return true;
      })) {
    return std::nullopt;
  }
  return matches;
}

// Takes a slot as it is, without the kNoSlot check that holds() makes, and accepts any far node. A
// far node bound by the row needs holds().
std::optional<bool> SemiJoin::holds_at(const GraphStorage& storage, Slot start) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return false;
  return holds_from(storage, start, kNoSlot);
}

// Writes one truth per start, in the order of starts, so truths must have room for starts.size()
// of them. far may be null.
void SemiJoin::decide_run(const GraphStorage& storage, std::span<const Slot> starts,
                          StoredTruth* truths, const FarSlots* far) const {
  if (!resolved_) resolve(storage);
  const std::size_t count = starts.size();
  if (impossible_ || types_.lets_nothing_through()) {
    std::fill_n(truths, count, StoredTruth::False);
    return;
  }
  // When mark_starts() has run, its bits already carry every test of the hop, and no list is read.
  if (far != nullptr && !far->starts.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      truths[i] = FarSlots::has(far->starts, starts[i]) ? StoredTruth::True : StoredTruth::False;
    }
    return;
  }
  const bool typed = !storage.allows_every_relationship(types_);
  if (typed || tests_entries() || far_labels_tested(storage)) {
    // Each start's lists sit apart on the heap: their loads asked for some starts ahead, and
    // where the relationships' cells are read, the cell of the first entry walked (its list
    // loaded by then) a few starts ahead.
    constexpr std::size_t kListsAhead = 12;
    constexpr std::size_t kCellAhead = 6;
    const bool cells = direction_ != Direction::Incoming && reads_relationships();
    // The first twelve are asked for here and the loop goes on from the thirteenth, so each
    // start's lists are asked for once. With fewer than twelve starts this loop covers them all.
    for (std::size_t i = 0; i < std::min(count, kListsAhead); ++i) {
      storage.prefetch_adjacency_at(starts[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kListsAhead < count) storage.prefetch_adjacency_at(starts[i + kListsAhead]);
      if (cells && i + kCellAhead < count) {
        storage.walk_entries_at(starts[i + kCellAhead], true, false, 0,
                                [&](const GraphStorage::EntryAt& entry) {
                                  storage.prefetch_relationship_properties_at(entry.relationship);
                                  return false;
                                });
      }
      const std::optional<bool> holds = holds_from(storage, starts[i], kNoSlot, far);
      // A failed evaluation becomes Undecided for that start alone, and the rest of the run is
      // still answered.
      truths[i] = !holds ? StoredTruth::Undecided : *holds ? StoredTruth::True : StoredTruth::False;
    }
    return;
  }
  // The common anti-join and semi-join: the start's list lengths alone, no entry read.
  const bool outgoing = direction_ != Direction::Incoming;
  // Both flags are true for an undirected hop, where one entry in either list is enough.
  const bool incoming = direction_ != Direction::Outgoing;
  for (std::size_t i = 0; i < count; ++i) {
    const Slot start = starts[i];
    const bool any = (outgoing && storage.out_degree_at(start) != 0) ||
                     (incoming && storage.in_degree_at(start) != 0);
    truths[i] = any ? StoredTruth::True : StoredTruth::False;
  }
}

}  // namespace tarn
