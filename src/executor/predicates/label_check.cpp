// The label test on nodes and relationships.
#include "executor/predicates/label_check.h"

#include <algorithm>

namespace tarn {

// Labels compare as exact strings, and the order and repetition of `labels` do not matter. With an
// empty list both the node and the relationship branch give true, because all_of holds over
// nothing.
Value evaluate_label_check(const Value& value, std::span<const std::string> labels) {
  if (value.is_null()) return Value::null();
  if (const NodeValue* node = value.as_node()) {
    const bool has_all = std::ranges::all_of(labels, [&](const std::string& label) {
      return std::ranges::find(node->labels, label) != node->labels.end();
    });
    return Value::boolean(has_all);
  }
  if (const RelationshipValue* relationship = value.as_relationship()) {
    // A relationship has a single type, so `x:A:B` is false for it whenever A and B differ.
    const bool all_match = std::ranges::all_of(
        labels, [&](const std::string& label) { return label == relationship->rel_type; });
    return Value::boolean(all_match);
  }
  return Value::boolean(false);
}

}  // namespace tarn
