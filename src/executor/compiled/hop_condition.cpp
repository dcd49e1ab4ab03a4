// A one-hop body's WHERE over its records' stored entries. The start's entries are read once
// per walk, the relationship's from its cell and the far node's from its block per entry.
#include "executor/compiled/hop_condition.h"

#include <algorithm>

#include "ast/pattern.h"
#include "executor/plan/failure_free.h"
#include "graph/storage.h"

namespace tarn {

// Tests the hop's shape and names before anything is compiled, and compiles only once cannot_fail
// has agreed. Any refusal returns null, leaving no half-made condition behind.
std::unique_ptr<HopCondition> HopCondition::make(const ast::PatternChain& chain,
                                                 const ast::Expression& where,
                                                 StatementRuntime& runtime) {
  if (chain.chain.size() != 1) return nullptr;
  const ast::PatternStep& step = chain.chain.front();
  std::vector<const std::string*> names;
  std::vector<End> ends;
  BoundNames bound(nullptr);
  const std::pair<const std::optional<std::string>*, End> variables[] = {
      {&chain.start.variable, End::Start},
      {&step.relationship.variable, End::Relationship},
      {&step.node.variable, End::Far}};
  for (const auto& [variable, end] : variables) {
    // An unnamed part takes no position, so names and ends stay parallel: `(p)-[]->(f)` gives p, f
    // with Start, Far, and variable 1 is then the far node.
    if (!*variable) continue;
    // A name given twice in the hop ties two of its records: left to the search.
    if (std::ranges::any_of(names, [&](const std::string* name) { return *name == **variable; })) {
      return nullptr;
    }
    names.push_back(&**variable);
    ends.push_back(end);
    bound.bind(**variable, end == End::Relationship ? BoundKind::Relationship : BoundKind::Node);
  }
  if (!cannot_fail(where, bound, runtime)) return nullptr;
  std::unique_ptr<HopCondition> made(new HopCondition(CompiledExpression(where, runtime)));
  if (!made->where_.gives_truth_value()) return nullptr;
  // Each new read's place is its index in reads_, so reads_, read_names_ and entries_ share one
  // numbering. Keeping `&key` is sound because read_entries_of passes the expression's own string,
  // not a temporary.
  const bool read =
      made->where_.read_entries_of(names, [&](std::size_t variable, const std::string& key) {
        made->reads_.push_back(Read{ends[variable], &key, std::nullopt});
        made->read_names_.push_back(*names[variable] + "." + key);
        return static_cast<std::uint32_t>(made->reads_.size() - 1);
      });
  if (!read) return nullptr;
  // Having no program is no refusal: holds() then evaluates the expression over the same entries.
  if (std::optional<std::vector<EntryStep>> program = made->where_.entry_program()) {
    made->program_ = std::move(*program);
  }
  made->entries_.assign(made->reads_.size(), StoredProperty(PropertyTag::Null, nullptr));
  return made;
}

bool HopCondition::reads_start() const {
  return std::ranges::any_of(reads_, [](const Read& read) { return read.end == End::Start; });
}

// Also true of a condition that reads no property at all.
bool HopCondition::reads_far_only() const {
  return std::ranges::all_of(reads_, [](const Read& read) { return read.end == End::Far; });
}

bool HopCondition::reads_relationship() const {
  return std::ranges::any_of(reads_,
                             [](const Read& read) { return read.end == End::Relationship; });
}

// Looks up the keys that begin_walk would have looked up. Start entries are not refreshed here and
// holds() skips them, so a condition that reads the start would be judged on old ones.
std::optional<bool> HopCondition::decide_without_start(const GraphStorage& storage,
                                                       Slot relationship, Slot far) {
  for (Read& read : reads_) {
    if (!read.key) read.key = storage.find_property_key(*read.key_name);
  }
  return holds(storage, relationship, far);
}

// The start's entries stay in entries_ for every holds() of the walk, so this must be called again
// for each new start.
void HopCondition::begin_walk(const GraphStorage& storage, Slot start) {
  const PropertyEntries block = storage.node_properties_at(start);
  for (std::size_t i = 0; i < reads_.size(); ++i) {
    // Keys of all three ends are looked up here, not just the start's, because holds() takes a
    // missing key as null without asking the store.
    Read& read = reads_[i];
    // A key the store has never seen is absent from every record until a write makes it.
    if (!read.key) read.key = storage.find_property_key(*read.key_name);
    if (read.end == End::Start) {
      entries_[i] =
          read.key ? block.find_or_null(*read.key) : StoredProperty(PropertyTag::Null, nullptr);
    }
  }
}

std::optional<bool> HopCondition::holds(const GraphStorage& storage, Slot relationship, Slot far) {
  StoredProperty* const entries = entries_.data();
  const std::size_t count = reads_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Read& read = reads_[i];
    // Already filled by begin_walk, and the same for the whole walk.
    if (read.end == End::Start) continue;
    if (!read.key) {
      entries[i] = StoredProperty(PropertyTag::Null, nullptr);
    } else if (read.end == End::Far) {
      entries[i] = storage.node_properties_at(far).find_or_null(*read.key);
    } else {
      entries[i] = storage.relationship_properties_at(relationship).find_or_null(*read.key);
    }
  }
  // The steps are tried first; only an Undecided answer, or having no program, goes on to
  // evaluate_entries.
  if (!program_.empty()) {
    const StoredTruth truth = entry_truth(program_, entries);
    if (truth != StoredTruth::Undecided) [[likely]]
      return truth == StoredTruth::True;
  }
  const Result<const Value*> value = where_.evaluate_entries(entries);
  if (!value) [[unlikely]]
    return std::nullopt;
  // Null is no Boolean, so it gives false, as WHERE keeps only what is true; none is left to mean
  // failure.
  const bool* flag = (*value)->as_boolean();
  return flag != nullptr && *flag;
}

}  // namespace tarn
