// The label test `x:A:B` on an evaluated value.
#pragma once

#include <span>
#include <string>

#include "result/value.h"

namespace tarn {

// Null gives null; a node is true when it carries every label; a relationship is true when
// every listed label equals its type; any other value is false.
// REQUIRES: the caller has already refused a node or relationship deleted earlier in the
// query (NodeNotFound / RelationshipNotFound): only the evaluator knows the deleted sets.
Value evaluate_label_check(const Value& value, std::span<const std::string> labels);

}  // namespace tarn
