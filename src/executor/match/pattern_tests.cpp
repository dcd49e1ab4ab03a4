// Label, type and property tests of pattern elements.
#include "executor/match/pattern_tests.h"

#include <algorithm>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "executor/plan/stable_expression.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {

// Resolves the labels and types of a pattern element to store codes once, then tests candidates
// against those codes and against wanted property values evaluated on demand. NodeTest first
// chooses its candidates, by equality lookup or by label walk, and each one then goes through the
// tests that its source leaves open. Node and relationship tests share PropertyTest, which reads
// the frame through a pointer and keeps stable values between candidates. When the frame binds
// another row, forget_frame_values has to run first, or candidates would be compared with the
// former row's values.
const Value& null_value() {
  static const Value null;
  return null;
}

// Nothing is evaluated here. The keys and expressions are pointers into the pattern, so the
// pattern and the frame must outlive the test.
PropertyTest::PropertyTest(const std::optional<ast::Properties>& properties,
                           StatementRuntime& runtime, const Frame& frame)
    : runtime_(&runtime), frame_(&frame) {
  if (!properties) return;
  if (const auto* parameter = std::get_if<ast::Properties::Parameter>(&properties->value)) {
    // A missing parameter, or one that is not a map, imposes no condition.
    const Value* value = runtime.parameter(parameter->name);
    parameter_map_ = value != nullptr ? value->as_map() : nullptr;
    return;
  }
  const ast::ExpressionMap& entries = std::get<ast::Properties::Map>(properties->value).entries;
  keys_ = &entries.keys();
  expressions_ = &entries.values();
  kept_.resize(entries.size());
  keepable_.reserve(entries.size());
  for (const ast::Expression& expression : entries.values()) {
    keepable_.push_back(is_stable(expression));
  }
}

// A kept value stays in place until forget_frame_values. One that is not keepable lands in
// `scratch_`, so its pointer holds only until the next such call.
Result<const Value*> PropertyTest::wanted(std::size_t entry) {
  if (kept_[entry]) return &*kept_[entry];
  auto value = runtime_->evaluator().evaluate((*expressions_)[entry], *frame_);
  if (!value) return std::unexpected(std::move(value.error()));
  if (keepable_[entry]) {
    kept_[entry] = std::move(*value);
    return &*kept_[entry];
  }
  scratch_ = std::move(*value);
  return &scratch_;
}

// Only the values go; the slots remain, since `wanted` indexes them by entry.
void PropertyTest::forget_frame_values() {
  for (std::optional<Value>& kept : kept_) kept.reset();
}

Result<std::optional<std::pair<std::string_view, const Value*>>> PropertyTest::first_entry() {
  using Entry = std::pair<std::string_view, const Value*>;
  if (parameter_map_ != nullptr) {
    if (parameter_map_->empty()) return std::nullopt;
    const auto& [key, value] = parameter_map_->at_position(0);
    return Entry{key, &value};
  }
  // Only the entry at position 0 counts: with a function call first and a constant second, the
  // answer is none, because seeking by the second would skip evaluating the first.
  if (keys_ == nullptr || keys_->empty() || !keepable_[0]) return std::nullopt;
  auto value = wanted(0);
  if (!value) return std::unexpected(std::move(value.error()));
  return Entry{(*keys_)[0], *value};
}

void NodeTest::seek_where(std::string_view key, Value wanted) {
  where_seek_.emplace(key, std::move(wanted));
}

void NodeTest::hold_to(std::vector<NodeId> found) {
  // test_stored looks ids up by binary search, which needs them in order.
  std::ranges::sort(found);
  held_to_ = std::move(found);
}

Result<std::vector<NodeId>> NodeTest::candidates() {
  if (std::optional<Result<std::vector<NodeId>>> found = sought()) return std::move(*found);
  return storage_->nodes_with_labels(pattern_->labels);
}

std::optional<Result<std::vector<NodeId>>> NodeTest::sought() {
  const std::vector<std::string>& labels = pattern_->labels;
  if (where_seek_ && !impossible_) {
    const Value& wanted = where_seek_->second;
    // An empty list rather than none: none would send candidates() on to walk the labels.
    if (equals_nothing(wanted)) return Result<std::vector<NodeId>>();
    return look_up(where_seek_->first, wanted);
  }
  // With one label the set's size is the number of candidates; with none or several, the
  // plain walk (the index serves one label at a time anyway). The reference run walks the
  // label and tests every candidate.
  if (impossible_ || !seek_allowed_ || labels.size() != 1 ||
      storage_->label_candidate_count(labels) == 0) {
    return std::nullopt;
  }
  // Evaluated only once the label is known to have candidates, so a failing expression raises no
  // error where no node would have been tested.
  auto first = properties_.first_entry();
  if (!first) return Result<std::vector<NodeId>>(std::unexpected(std::move(first.error())));
  if (!*first) return std::nullopt;
  return look_up((*first)->first, *(*first)->second);
}

Result<std::vector<NodeId>> NodeTest::look_up(std::string_view key, const Value& wanted) {
  // The first seek of a label and key builds the store's index over the label's nodes, seconds
  // over millions: its steps are the statement's, so that the caller can stop it there.
  std::optional<QueryError> stopped;
  // The lookup returns plain ids, so a failed poll is carried out through `stopped`, and whatever
  // was found by then is dropped.
  const Proceed proceed = [this, &stopped] {
    auto polled = runtime_->poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  std::vector<NodeId> found =
      storage_->nodes_with_labels_where(pattern_->labels, key, wanted, proceed);
  if (stopped) return std::unexpected(std::move(*stopped));
  return found;
}

NodeTest::NodeTest(StatementRuntime& runtime, const ast::NodePattern& pattern, const Frame& frame)
    : runtime_(&runtime),
      storage_(&runtime.storage()),
      pattern_(&pattern),
      seek_allowed_(runtime.rules().allows(PlanRule::IndexSeek)),
      properties_(pattern.properties, runtime, frame) {
  codes_.reserve(pattern.labels.size());
  for (const std::string& label : pattern.labels) {
    auto code = storage_->find_label(label);
    if (!code) {
      impossible_ = true;
      continue;
    }
    codes_.push_back(*code);
  }
  // If the count is 40 and the store holds 40 nodes, no node can lack a label. Without labels the
  // flag stays false, and the loop in test_stored has no codes to check.
  labels_everywhere_ = !impossible_ && !codes_.empty() &&
                       storage_->label_candidate_count(pattern.labels) == storage_->node_count();
}

Result<bool> NodeTest::test_stored(NodeId id) {
  if (impossible_) return false;
  // The cheap id lookup goes ahead of label checks and property evaluation.
  if (held_to_ && !std::ranges::binary_search(*held_to_, id)) return false;
  if (!labels_everywhere_) {
    for (LabelCode code : codes_) {
      if (!storage_->node_has_label(id, code)) return false;
    }
  }
  return test_candidate(id);
}

Result<bool> NodeTest::test_candidate(NodeId id) {
  return properties_.test([&](std::string_view key, const Value& wanted) {
    return storage_->node_property_equals(id, key, wanted);
  });
}

// Labels are compared by name with those the value carries, so neither `impossible_` nor
// `held_to_` plays a part.
Result<bool> NodeTest::test_value(const NodeValue& node) {
  for (const std::string& label : pattern_->labels) {
    if (std::find(node.labels.begin(), node.labels.end(), label) == node.labels.end()) {
      return false;
    }
  }
  return properties_.test([&](std::string_view key, const Value& wanted) {
    const Value* have = node.properties->get(key);
    return value_equals(wanted, have != nullptr ? *have : null_value());
  });
}

RelationshipTest::RelationshipTest(StatementRuntime& runtime,
                                   const ast::RelationshipPattern& pattern, const Frame& frame)
    : storage_(&runtime.storage()),
      any_type_(pattern.types.empty()),
      properties_(pattern.properties, runtime, frame) {
  for (const std::string& type : pattern.types) {
    // An unknown type is dropped. If every named type is unknown, `types_` is empty while
    // `any_type_` is false, so type_passes rejects everything.
    if (auto code = storage_->find_type(type)) types_.push_back(*code);
  }
}

bool RelationshipTest::type_passes(TypeCode type) const {
  return any_type_ || std::find(types_.begin(), types_.end(), type) != types_.end();
}

// Types are not looked at here; callers ask type_passes separately.
Result<bool> RelationshipTest::properties_pass(RelationshipId id) {
  return properties_.test([&](std::string_view key, const Value& wanted) {
    return storage_->relationship_property_equals(id, key, wanted);
  });
}

}  // namespace tarn
