// The tests a pattern puts on one node or relationship: labels or types, then the property
// map. Stored records are tested where they lie: labels and types by their codes, properties
// against the stored values, so a candidate that fails costs no value built.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "executor/runtime/frame.h"
#include "graph/ids.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct Properties;
struct NodePattern;
struct RelationshipPattern;
struct Expression;
}  // namespace ast

// The property map of a pattern element. Its expressions see the frame given at construction
// and are evaluated when a candidate first needs them, in map order, stopping at the first
// mismatch; the value of an expression that cannot change between candidates (no function
// call) is kept for the next candidate.
class PropertyTest {
 public:
  PropertyTest(const std::optional<ast::Properties>& properties, StatementRuntime& runtime,
               const Frame& frame);

  // `matches(key, wanted)` says whether the candidate's value under the key equals `wanted`
  // (value_equals, an absent key read as null).
  template <class Matches>
  Result<bool> test(Matches&& matches);
  // The first entry's key and wanted value when both are known before any candidate is tested
  // (a parameter map, or a first expression that gives the same value for every candidate),
  // evaluating it as the first test would; none otherwise.
  Result<std::optional<std::pair<std::string_view, const Value*>>> first_entry();
  // Forgets the values kept from the frame, which now binds another row.
  void forget_frame_values();
  // Whether test passes every candidate: no map, or a parameter that names no map.
  bool tests_nothing() const { return parameter_map_ == nullptr && keys_ == nullptr; }

 private:
  Result<const Value*> wanted(std::size_t entry);

  StatementRuntime* runtime_;
  const Frame* frame_;
  const ValueMap* parameter_map_ = nullptr;  // the parameter form, when it names a map
  const std::vector<std::string>* keys_ = nullptr;
  const std::vector<ast::Expression>* expressions_ = nullptr;
  std::vector<std::optional<Value>> kept_;
  std::vector<bool> keepable_;
  Value scratch_;
};

const Value& null_value();

template <class Matches>
Result<bool> PropertyTest::test(Matches&& matches) {
  if (parameter_map_ != nullptr) {
    for (const auto& [key, value] : *parameter_map_) {
      if (!matches(std::string_view(key), value)) return false;
    }
    return true;
  }
  if (keys_ == nullptr) return true;
  for (std::size_t i = 0; i < keys_->size(); ++i) {
    auto value = wanted(i);
    if (!value) return std::unexpected(std::move(value.error()));
    if (!matches(std::string_view((*keys_)[i]), **value)) return false;
  }
  return true;
}

// A node pattern's labels and properties.
class NodeTest {
 public:
  NodeTest(StatementRuntime& runtime, const ast::NodePattern& pattern, const Frame& frame);

  // REQUIRES: the store holds `id`.
  Result<bool> test_stored(NodeId id);
  // test_stored for a node candidates() gave, which has every label already.
  Result<bool> test_candidate(NodeId id);
  // A node value as it is, whatever the store holds now.
  Result<bool> test_value(const NodeValue& node);
  // A seek belongs to the input row it was evaluated over, as the property map's values do.
  void forget_frame_values() {
    properties_.forget_frame_values();
    where_seek_.reset();
    held_to_.reset();
  }
  // No stored node can pass: the pattern names a label the store never saw.
  bool impossible() const { return impossible_; }
  // Every stored node passes test_stored: no label it could lack, no property map.
  bool passes_every_stored() const {
    return !impossible_ && !held_to_ && (labels_everywhere_ || codes_.empty()) &&
           properties_.tests_nothing();
  }
  // The stored nodes to test: those of the pattern's labels, narrowed through the store's
  // equality lookup by the first property entry when its value is known up front. The wanted
  // value is evaluated only where testing the first candidate would have evaluated it, so
  // errors stay as they were.
  Result<std::vector<NodeId>> candidates();
  // The nodes candidates() finds through the equality lookup (a WHERE's seek or the map's first
  // entry), or none where it walks the labels instead.
  std::optional<Result<std::vector<NodeId>>> sought();
  // where-index-seek: candidates() gives only the nodes whose property `key` a WHERE's `=`
  // finds equal to `wanted` (a null or NaN equals nothing), the property map still tested on
  // each. REQUIRES: `wanted` is null, a boolean, a number or a text; `key` outlives the test.
  void seek_where(std::string_view key, Value wanted);
  bool seeks_where() const { return where_seek_.has_value(); }
  // test_stored passes only the nodes among `found` (a caller's candidates, whose test is
  // known to reject the rest) until the frame's values are forgotten.
  void hold_to(std::vector<NodeId> found);

 private:
  // The nodes of the pattern's labels whose `key` equals `wanted` as the store compares.
  Result<std::vector<NodeId>> look_up(std::string_view key, const Value& wanted);

  StatementRuntime* runtime_;
  const GraphStorage* storage_;
  const ast::NodePattern* pattern_;
  std::vector<LabelCode> codes_;
  bool impossible_ = false;
  // Every live node carries every label (each label's set holds them all), so a stored node
  // passes the labels untested; the store does not change while a pattern is matched.
  bool labels_everywhere_ = false;
  bool seek_allowed_ = true;
  std::optional<std::pair<std::string_view, Value>> where_seek_;
  std::optional<std::vector<NodeId>> held_to_;  // sorted
  PropertyTest properties_;
};

// A relationship pattern's types and properties.
class RelationshipTest {
 public:
  RelationshipTest(StatementRuntime& runtime, const ast::RelationshipPattern& pattern,
                   const Frame& frame);

  bool type_passes(TypeCode type) const;
  void forget_frame_values() { properties_.forget_frame_values(); }
  // REQUIRES: the store holds `id`.
  Result<bool> properties_pass(RelationshipId id);
  bool tests_properties() const { return !properties_.tests_nothing(); }

 private:
  const GraphStorage* storage_;
  bool any_type_ = true;
  std::vector<TypeCode> types_;
  PropertyTest properties_;
};

}  // namespace tarn
