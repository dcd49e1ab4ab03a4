// Value construction, accessors, type names, truthiness, depth, and the deferred destruction
// that keeps freeing a deeply nested value off the machine stack.
#include "result/value.h"

#include <utility>

#include "result/value_walk.h"

namespace tarn {

namespace {

// Payload destructors free their elements in place while nesting is shallow; past
// kDirectReleaseDepth levels they hand the elements to a drain loop instead, which frees one
// batch at a time, so the machine stack never holds more than that many payload destructors.
// Both thread-locals are trivially destructible, so a static value freed after this thread's
// thread-local objects are gone still finds them usable.
constexpr int kDirectReleaseDepth = 64;
thread_local int release_nesting = 0;
thread_local std::vector<std::vector<Value>>* pending_release = nullptr;

}  // namespace

DirectRelease::DirectRelease()
    : allowed(pending_release == nullptr && release_nesting < kDirectReleaseDepth) {
  if (allowed) ++release_nesting;
}

DirectRelease::~DirectRelease() {
  if (allowed) --release_nesting;
}

void defer_release(std::vector<Value>&& values) noexcept {
  if (values.empty()) return;
  // On allocation failure the values stay with their owner, which frees them in place.
  if (pending_release != nullptr) {
    try {
      pending_release->push_back(std::move(values));
    } catch (...) {
    }
    return;
  }
  std::vector<std::vector<Value>> pending;
  try {
    pending.push_back(std::move(values));
  } catch (...) {
    return;
  }
  pending_release = &pending;
  while (!pending.empty()) {
    std::vector<Value> batch = std::move(pending.back());
    pending.pop_back();
    batch.clear();  // may hand over further batches
  }
  pending_release = nullptr;
}

ListPayload::~ListPayload() {
  if (items.empty()) return;
  const DirectRelease direct;
  if (direct.allowed) {
    items.clear();
  } else {
    defer_release(std::move(items));
  }
}

const std::shared_ptr<const ValueMap>& empty_value_map() {
  static const std::shared_ptr<const ValueMap> empty = std::make_shared<const ValueMap>();
  return empty;
}

void Value::release_payload() noexcept { payload_.~Payload(); }

void Value::assign_boxed(const Value& other) noexcept {
  if (this == &other) return;
  if (is_boxed(kind_)) {
    // `other` may live inside the payload this value drops.
    const Value old(std::move(*this));
    construct_from(other);
  } else {
    construct_from(other);
  }
}

void Value::assign_boxed(Value&& other) noexcept {
  if (this == &other) return;
  if (is_boxed(kind_)) {
    const Value old(std::move(*this));
    construct_from(std::move(other));
  } else {
    construct_from(std::move(other));
  }
}

Value Value::string(std::string text) {
  // Made non-const, as a list's payload is, for take_string.
  return Value(ValueKind::String, std::make_shared<std::string>(std::move(text)));
}
Value Value::list(std::vector<Value> items) {
  // Made non-const and held through a pointer to const: take_list_items may then move the
  // elements out of a payload nobody else shares.
  return Value(ValueKind::List, std::make_shared<ListPayload>(std::move(items)));
}
std::vector<Value> Value::take_list_items() && {
  if (kind_ != ValueKind::List) return {};
  std::vector<Value> items;
  if (payload_.use_count() == 1) {
    items =
        std::move(const_cast<ListPayload*>(static_cast<const ListPayload*>(payload_.get()))->items);
  } else {
    items = *as_list();
  }
  *this = Value();
  return items;
}
std::string Value::take_string() && {
  if (kind_ != ValueKind::String) return {};
  std::string text;
  if (payload_.use_count() == 1) {
    text = std::move(*const_cast<std::string*>(static_cast<const std::string*>(payload_.get())));
  } else {
    text = *as_string();
  }
  *this = Value();
  return text;
}
Value Value::map(ValueMap entries) {
  // Made changeable, like every map the store decodes: a holder that finds itself the only one
  // (a node value the store refills, a property map written again) may reuse it in place.
  return Value(ValueKind::Map, std::make_shared<ValueMap>(std::move(entries)));
}
Value Value::shared_map(std::shared_ptr<const ValueMap> entries) {
  if (!entries) entries = empty_value_map();
  return Value(ValueKind::Map, std::move(entries));
}
Value Value::shared_node(std::shared_ptr<const NodeValue> node) {
  if (!node) return Value::node(NodeValue{});
  return Value(ValueKind::Node, std::move(node));
}
Value Value::shared_string(std::shared_ptr<const std::string> text) {
  return Value(ValueKind::String, std::move(text));
}
Value Value::shared_relationship(std::shared_ptr<const RelationshipValue> relationship) {
  if (!relationship) return Value::relationship(RelationshipValue{});
  return Value(ValueKind::Relationship, std::move(relationship));
}
Value Value::node(NodeValue node) {
  if (!node.properties) node.properties = empty_value_map();
  return Value(ValueKind::Node, std::make_shared<const NodeValue>(std::move(node)));
}
Value Value::relationship(RelationshipValue relationship) {
  if (!relationship.properties) relationship.properties = empty_value_map();
  return Value(ValueKind::Relationship,
               std::make_shared<const RelationshipValue>(std::move(relationship)));
}
Value Value::path(PathValue path) {
  return Value(ValueKind::Path, std::make_shared<const PathValue>(std::move(path)));
}
Value Value::vector(VectorValue vector) {
  return Value(ValueKind::Vector, std::make_shared<const VectorValue>(std::move(vector)));
}

std::shared_ptr<const ValueMap> Value::map_payload() const {
  if (kind_ != ValueKind::Map) return nullptr;
  return std::static_pointer_cast<const ValueMap>(payload_);
}
std::shared_ptr<const NodeValue> Value::node_payload() const {
  if (kind_ != ValueKind::Node) return nullptr;
  return std::static_pointer_cast<const NodeValue>(payload_);
}
std::shared_ptr<const RelationshipValue> Value::relationship_payload() const {
  if (kind_ != ValueKind::Relationship) return nullptr;
  return std::static_pointer_cast<const RelationshipValue>(payload_);
}

std::string_view type_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null:
      return "NULL";
    case ValueKind::Boolean:
      return "BOOLEAN";
    case ValueKind::Integer:
      return "INTEGER";
    case ValueKind::Float:
      return "FLOAT";
    case ValueKind::String:
      return "STRING";
    case ValueKind::List:
      return "LIST";
    case ValueKind::Map:
      return "MAP";
    case ValueKind::Node:
      return "NODE";
    case ValueKind::Relationship:
      return "RELATIONSHIP";
    case ValueKind::Path:
      return "PATH";
    case ValueKind::Date:
      return "DATE";
    case ValueKind::Time:
      return "TIME";
    case ValueKind::LocalTime:
      return "LOCAL TIME";
    case ValueKind::DateTime:
      return "DATE TIME";
    case ValueKind::LocalDateTime:
      return "LOCAL DATE TIME";
    case ValueKind::Duration:
      return "DURATION";
    case ValueKind::ExtendedDate:
      return "DATE";
    case ValueKind::ExtendedLocalDateTime:
      return "LOCAL DATE TIME";
    case ValueKind::Vector:
      return "VECTOR";
  }
  return "NULL";
}

std::string_view type_name(const Value& value) { return type_name(value.kind()); }

std::string_view variant_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null:
      return "Null";
    case ValueKind::Boolean:
      return "Boolean";
    case ValueKind::Integer:
      return "Integer";
    case ValueKind::Float:
      return "Float";
    case ValueKind::String:
      return "String";
    case ValueKind::List:
      return "List";
    case ValueKind::Map:
      return "Map";
    case ValueKind::Node:
      return "Node";
    case ValueKind::Relationship:
      return "Relationship";
    case ValueKind::Path:
      return "Path";
    case ValueKind::Date:
      return "Date";
    case ValueKind::Time:
      return "Time";
    case ValueKind::LocalTime:
      return "LocalTime";
    case ValueKind::DateTime:
      return "DateTime";
    case ValueKind::LocalDateTime:
      return "LocalDateTime";
    case ValueKind::Duration:
      return "Duration";
    case ValueKind::ExtendedDate:
      return "ExtendedDate";
    case ValueKind::ExtendedLocalDateTime:
      return "ExtendedLocalDateTime";
    case ValueKind::Vector:
      return "Vector";
  }
  return "Null";
}

bool is_truthy_beyond_boolean(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return false;
    case ValueKind::Boolean:
      return *value.as_boolean();
    case ValueKind::Integer:
      return *value.as_integer() != 0;
    case ValueKind::Float:
      return *value.as_float() != 0.0;  // NaN != 0 holds: truthy
    case ValueKind::String:
      return !value.as_string()->empty();
    case ValueKind::List:
      return !value.as_list()->empty();
    case ValueKind::Map:
      return !value.as_map()->empty();
    case ValueKind::Vector:
      return !value.as_vector()->data.empty();
    default:
      return true;
  }
}

std::size_t value_depth(const Value& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Value*, std::size_t>> stack{{&value, 0}};
  while (!stack.empty()) {
    auto [current, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    for_each_child(*current, [&](const Value& child) { stack.emplace_back(&child, depth + 1); });
  }
  return deepest;
}

bool value_nests_deeper_than(const Value& value, std::size_t limit) {
  auto has_children = [](const Value& v) {
    const ValueKind kind = v.kind();
    return kind == ValueKind::List || kind == ValueKind::Map || kind == ValueKind::Node ||
           kind == ValueKind::Relationship || kind == ValueKind::Path;
  };
  if (!has_children(value)) return false;
  // Only containers are pushed; a container with any child sits one level above its deepest.
  std::vector<std::pair<const Value*, std::size_t>> open{{&value, 0}};
  while (!open.empty()) {
    auto [current, depth] = open.back();
    open.pop_back();
    bool any_child = false;
    for_each_child(*current, [&](const Value& child) {
      any_child = true;
      if (has_children(child)) open.emplace_back(&child, depth + 1);
    });
    if (any_child && depth + 1 > limit) return true;
  }
  return false;
}

}  // namespace tarn
