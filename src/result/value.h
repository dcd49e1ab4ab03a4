// Value: the runtime value of the query engine, with its payloads, its type names, its
// equality, comparison and sort order, its debug text (the identity of DISTINCT, UNION and
// grouping) and its user text.
//
// Copying: texts, lists, maps, nodes, relationships, paths, vectors and the temporal payloads
// wider than 16 bytes (date-times, durations, extended local date-times) sit behind shared
// immutable payloads, so a Value is 24 bytes and copying one is a reference-count bump at
// most, never a deep copy.
// A value never changes through a copy of it: "changing" one builds a new value. Because
// payloads are immutable, a copy is as independent as a deep copy would be.
//
// Depth rule: every operation declared in src/result (copy, destruction, equality, the three
// comparisons, identity hashing and equality, both text forms) works without recursion on the
// machine stack, so a list nested a million levels deep is handled, not a crash. Freeing a
// nested value frees payloads in place only down to a small fixed depth and hands deeper ones
// to a per-thread drain loop. Code elsewhere that must recurse over
// a value (conversion to host objects, function bodies) refuses values deeper than
// kMaxValueDepth, measured with value_depth().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/limits.h"
#include "base/text_hash.h"
#include "result/temporal.h"

namespace tarn {

class Value;
class ValueMap;
struct ListPayload;

// The nesting bound that recursive code outside src/result applies (see the depth rule above).
inline constexpr std::size_t kMaxValueDepth = limits::kMaxValueDepth;

// The variants in their fixed order; the number is the variant's position.
enum class ValueKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Float,
  String,
  List,
  Map,
  Node,
  Relationship,
  Path,
  Date,
  Time,
  LocalTime,
  DateTime,
  LocalDateTime,
  Duration,
  ExtendedDate,
  ExtendedLocalDateTime,
  Vector,
};

// The shared empty map that property maps default to; never null.
const std::shared_ptr<const ValueMap>& empty_value_map();

// A node as a value: a snapshot copied out of the store, never referring to it.
struct NodeValue {
  std::uint64_t id = 0;
  std::vector<std::string> labels;                                 // in the order given
  std::shared_ptr<const ValueMap> properties = empty_value_map();  // never null
};

struct RelationshipValue {
  std::uint64_t id = 0;
  std::string rel_type;
  std::uint64_t start_node_id = 0;
  std::uint64_t end_node_id = 0;
  std::shared_ptr<const ValueMap> properties = empty_value_map();  // never null
};

// Relationship i leads from node i to node i + 1: one relationship fewer than nodes.
struct PathValue {
  std::vector<NodeValue> nodes;
  std::vector<RelationshipValue> relationships;
};

struct VectorValue {
  std::uint32_t dimensions = 0;  // as declared; kept apart from data.size()
  std::vector<float> data;
};

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

class Value {
 public:
  Value() noexcept : scalar_(), kind_(ValueKind::Null) {}  // Null

  // Copying and moving test the kind first: the unboxed kinds (null, booleans, numbers and
  // the small temporal values) copy as plain bytes, inline; the boxed ones copy or move their
  // shared pointer. None of them can throw. A moved-from boxed value is Null; an unboxed one
  // keeps its value.
  Value(const Value& other) noexcept : kind_(other.kind_) {
    if (is_boxed(kind_)) {
      new (&payload_) Payload(other.payload_);
    } else {
      new (&scalar_) Scalar(other.scalar_);
    }
  }
  Value(Value&& other) noexcept : kind_(other.kind_) {
    if (is_boxed(kind_)) {
      new (&payload_) Payload(std::move(other.payload_));
      other.payload_.~Payload();
      new (&other.scalar_) Scalar();
      other.kind_ = ValueKind::Null;
    } else {
      new (&scalar_) Scalar(other.scalar_);
    }
  }
  // Assigning one unboxed value over another is a plain byte copy; anything else takes the
  // out-of-line path, which keeps the dropped payload alive until the new one is in place.
  Value& operator=(const Value& other) noexcept {
    if (either_boxed(*this, other)) {
      assign_boxed(other);
    } else {
      scalar_ = other.scalar_;
      kind_ = other.kind_;
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (either_boxed(*this, other)) {
      assign_boxed(std::move(other));
    } else {
      scalar_ = other.scalar_;
      kind_ = other.kind_;
    }
    return *this;
  }
  ~Value() {
    if (is_boxed(kind_)) release_payload();
  }

  static Value null() { return Value(); }
  static Value boolean(bool value) {
    Value v;
    v.scalar_.boolean = value;
    v.kind_ = ValueKind::Boolean;
    return v;
  }
  static Value integer(std::int64_t value) {
    Value v;
    v.scalar_.integer = value;
    v.kind_ = ValueKind::Integer;
    return v;
  }
  static Value floating(double value) {
    Value v;
    v.scalar_.floating = value;
    v.kind_ = ValueKind::Float;
    return v;
  }
  static Value string(std::string text);
  static Value list(std::vector<Value> items);
  static Value map(ValueMap entries);
  static Value node(NodeValue node);
  static Value relationship(RelationshipValue relationship);
  static Value path(PathValue path);
  static Value date(DateValue value) {
    Value v;
    new (&v.scalar_.date) DateValue(value);
    v.kind_ = ValueKind::Date;
    return v;
  }
  static Value time(TimeValue value) {
    Value v;
    new (&v.scalar_.time) TimeValue(value);
    v.kind_ = ValueKind::Time;
    return v;
  }
  static Value local_time(LocalTimeValue value) {
    Value v;
    new (&v.scalar_.local_time) LocalTimeValue(value);
    v.kind_ = ValueKind::LocalTime;
    return v;
  }
  static Value datetime(DateTimeValue value) {
    return Value(ValueKind::DateTime, std::make_shared<const DateTimeValue>(std::move(value)));
  }
  static Value local_datetime(LocalDateTimeValue value) {
    Value v;
    new (&v.scalar_.local_datetime) LocalDateTimeValue(value);
    v.kind_ = ValueKind::LocalDateTime;
    return v;
  }
  static Value duration(DurationValue value) {
    return Value(ValueKind::Duration, std::make_shared<const DurationValue>(value));
  }
  static Value extended_date(ExtendedDateValue value) {
    Value v;
    new (&v.scalar_.extended_date) ExtendedDateValue(value);
    v.kind_ = ValueKind::ExtendedDate;
    return v;
  }
  static Value extended_local_datetime(ExtendedLocalDateTimeValue value) {
    return Value(ValueKind::ExtendedLocalDateTime,
                 std::make_shared<const ExtendedLocalDateTimeValue>(value));
  }
  static Value vector(VectorValue vector);
  // Share an existing payload instead of building a new one (a null pointer gives an empty
  // map, or a node or relationship with id 0 and nothing else).
  static Value shared_map(std::shared_ptr<const ValueMap> entries);
  static Value shared_node(std::shared_ptr<const NodeValue> node);
  static Value shared_relationship(std::shared_ptr<const RelationshipValue> relationship);
  // A String over a text another payload owns, sharing that payload's lifetime (an aliasing
  // pointer, as for the keys of a map listed without a copy each). REQUIRES: `text` not null
  // and made non-const, as take_string may move it out once this is its only holder.
  static Value shared_string(std::shared_ptr<const std::string> text);

  ValueKind kind() const { return kind_; }
  bool is_null() const { return kind_ == ValueKind::Null; }
  bool is_number() const { return kind_ == ValueKind::Integer || kind_ == ValueKind::Float; }

  // Each accessor gives the payload when the value is of that kind, else nullptr.
  const bool* as_boolean() const { return scalar_if<ValueKind::Boolean>(&scalar_.boolean); }
  const std::int64_t* as_integer() const { return scalar_if<ValueKind::Integer>(&scalar_.integer); }
  const double* as_float() const { return scalar_if<ValueKind::Float>(&scalar_.floating); }
  const std::string* as_string() const { return boxed<std::string, ValueKind::String>(); }
  const std::vector<Value>* as_list() const;
  const ValueMap* as_map() const { return boxed<ValueMap, ValueKind::Map>(); }
  const NodeValue* as_node() const { return boxed<NodeValue, ValueKind::Node>(); }
  const RelationshipValue* as_relationship() const {
    return boxed<RelationshipValue, ValueKind::Relationship>();
  }
  const PathValue* as_path() const { return boxed<PathValue, ValueKind::Path>(); }
  const DateValue* as_date() const { return scalar_if<ValueKind::Date>(&scalar_.date); }
  const TimeValue* as_time() const { return scalar_if<ValueKind::Time>(&scalar_.time); }
  const LocalTimeValue* as_local_time() const {
    return scalar_if<ValueKind::LocalTime>(&scalar_.local_time);
  }
  const DateTimeValue* as_datetime() const { return boxed<DateTimeValue, ValueKind::DateTime>(); }
  const LocalDateTimeValue* as_local_datetime() const {
    return scalar_if<ValueKind::LocalDateTime>(&scalar_.local_datetime);
  }
  const DurationValue* as_duration() const { return boxed<DurationValue, ValueKind::Duration>(); }
  const ExtendedDateValue* as_extended_date() const {
    return scalar_if<ValueKind::ExtendedDate>(&scalar_.extended_date);
  }
  const ExtendedLocalDateTimeValue* as_extended_local_datetime() const {
    return boxed<ExtendedLocalDateTimeValue, ValueKind::ExtendedLocalDateTime>();
  }
  const VectorValue* as_vector() const { return boxed<VectorValue, ValueKind::Vector>(); }

  // The elements of a List, moved out when no other value shares the payload and copied
  // otherwise; empty for other kinds. Leaves this value Null. Lets a loop that grows one list
  // append in place instead of copying the list on every step.
  std::vector<Value> take_list_items() &&;
  // The text of a String, in the same way: moved out when unshared, else copied; empty for
  // other kinds. Leaves this value Null.
  std::string take_string() &&;

  // The payload itself, for sharing it without a copy; null unless of that kind.
  std::shared_ptr<const ValueMap> map_payload() const;
  std::shared_ptr<const NodeValue> node_payload() const;
  std::shared_ptr<const RelationshipValue> relationship_payload() const;

 private:
  // The unboxed kinds, all trivially copyable and at most 16 bytes. `words` is there to be
  // the member a Null value holds, so copying a Null copies initialised bytes.
  struct Words {
    std::uint64_t low;
    std::uint64_t high;
  };
  union Scalar {
    constexpr Scalar() noexcept : words{0, 0} {}
    Words words;
    bool boolean;
    std::int64_t integer;
    double floating;
    DateValue date;
    TimeValue time;
    LocalTimeValue local_time;
    LocalDateTimeValue local_datetime;
    ExtendedDateValue extended_date;
  };
  static_assert(std::is_trivially_copyable_v<Scalar> && sizeof(Scalar) == 16);
  // Every boxed kind keeps its payload behind one shared pointer; the kind says what it
  // points to. The pointer is never null while the kind is boxed.
  using Payload = std::shared_ptr<const void>;

  static constexpr std::uint32_t kBoxedKinds =
      (1u << static_cast<unsigned>(ValueKind::String)) |
      (1u << static_cast<unsigned>(ValueKind::List)) |
      (1u << static_cast<unsigned>(ValueKind::Map)) |
      (1u << static_cast<unsigned>(ValueKind::Node)) |
      (1u << static_cast<unsigned>(ValueKind::Relationship)) |
      (1u << static_cast<unsigned>(ValueKind::Path)) |
      (1u << static_cast<unsigned>(ValueKind::DateTime)) |
      (1u << static_cast<unsigned>(ValueKind::Duration)) |
      (1u << static_cast<unsigned>(ValueKind::ExtendedLocalDateTime)) |
      (1u << static_cast<unsigned>(ValueKind::Vector));
  static constexpr bool is_boxed(ValueKind kind) {
    return ((kBoxedKinds >> static_cast<unsigned>(kind)) & 1u) != 0;
  }
  static bool either_boxed(const Value& a, const Value& b) {
    return (((kBoxedKinds >> static_cast<unsigned>(a.kind_)) |
             (kBoxedKinds >> static_cast<unsigned>(b.kind_))) &
            1u) != 0;
  }

  Value(ValueKind kind, Payload payload) noexcept : payload_(std::move(payload)), kind_(kind) {}

  // Precondition for both: this value holds no payload.
  void construct_from(const Value& other) noexcept {
    if (is_boxed(other.kind_)) {
      scalar_.~Scalar();
      new (&payload_) Payload(other.payload_);
    } else {
      scalar_ = other.scalar_;
    }
    kind_ = other.kind_;
  }
  void construct_from(Value&& other) noexcept {
    if (is_boxed(other.kind_)) {
      scalar_.~Scalar();
      new (&payload_) Payload(std::move(other.payload_));
      other.payload_.~Payload();
      new (&other.scalar_) Scalar();
      kind_ = other.kind_;
      other.kind_ = ValueKind::Null;
    } else {
      scalar_ = other.scalar_;
      kind_ = other.kind_;
    }
  }
  // The assignments where either side is boxed.
  void assign_boxed(const Value& other) noexcept;
  void assign_boxed(Value&& other) noexcept;
  // Drops the payload of a boxed value; out of line, as the last owner frees the payload.
  void release_payload() noexcept;

  template <ValueKind kKind, class T>
  const T* scalar_if(const T* member) const {
    return kind_ == kKind ? member : nullptr;
  }
  template <class T, ValueKind kKind>
  const T* boxed() const {
    return kind_ == kKind ? static_cast<const T*>(payload_.get()) : nullptr;
  }

  union {
    Scalar scalar_;
    Payload payload_;
  };
  ValueKind kind_;
};

static_assert(sizeof(Value) == 24, "rows, lists and maps hold many values");
// The unboxed temporal kinds are copied as bytes and must fit beside the kind.
static_assert(std::is_trivially_copyable_v<DateValue> && std::is_trivially_copyable_v<TimeValue> &&
              std::is_trivially_copyable_v<LocalTimeValue> &&
              std::is_trivially_copyable_v<LocalDateTimeValue> &&
              std::is_trivially_copyable_v<ExtendedDateValue>);

// The list payload. Its destructor hands the elements to the per-thread destruction list, so
// freeing a deeply nested list never recurses.
struct ListPayload {
  std::vector<Value> items;
  explicit ListPayload(std::vector<Value> values) : items(std::move(values)) {}
  ~ListPayload();
  ListPayload(const ListPayload&) = delete;
  ListPayload& operator=(const ListPayload&) = delete;
};

inline const std::vector<Value>* Value::as_list() const {
  const ListPayload* payload = boxed<ListPayload, ValueKind::List>();
  return payload ? &payload->items : nullptr;
}

// ---- Type names ---------------------------------------------------------------------------
// "NULL", "BOOLEAN", ..., "VECTOR"; ExtendedDate reports "DATE", ExtendedLocalDateTime
// "LOCAL DATE TIME". Static texts.
std::string_view type_name(ValueKind kind);
std::string_view type_name(const Value& value);
// The variant's own name as the debug text writes it: "Null", "Boolean", ..., "Vector".
std::string_view variant_name(ValueKind kind);

// ---- Copy and depth -----------------------------------------------------------------------
// Payloads are immutable and shared, so a plain copy is already independent of its source.
// The nesting depth: 0 for scalars, 1 + the deepest element for lists, maps, nodes,
// relationships and paths (through their property maps). Iterative.
std::size_t value_depth(const Value& value);
// Whether value_depth(value) > limit, found without walking past the limit: a list of a
// thousand flat maps costs one look at each element's kind.
bool value_nests_deeper_than(const Value& value, std::size_t limit);

// ---- Equality, comparison, sort order -----------------------------------------------------
// Two-valued equality (null equals null; 1 equals 1.0; NaN equals nothing; maps ignore entry
// order; nodes and relationships by id; paths by their ids).
bool value_equals(const Value& a, const Value& b);
// The order of <, <=, >, >=; none when the two cannot be compared.
std::optional<Ordering> partial_compare_values(const Value& a, const Value& b);
// The ORDER BY / min / max order over all kinds. NOT a strict weak order (kinds sharing a sort
// group compare equal; NaN inside vectors): never hand it to std::sort, std::set or std::map;
// use stable_sort_by (result/stable_sort.h).
Ordering sort_compare_values(const Value& a, const Value& b);
Ordering compare_durations(const DurationValue& a, const DurationValue& b);
Ordering compare_extended_local_datetimes(const ExtendedLocalDateTimeValue& a,
                                          const ExtendedLocalDateTimeValue& b);

// ---- Truthiness ---------------------------------------------------------------------------
// Null and false are not truthy; numbers when non-zero (-0.0 is not, NaN is); texts, lists,
// maps and vectors when non-empty; everything else always.
// The kinds past null and booleans, out of line; is_truthy tests those two inline, as every
// WHERE filter does once per row.
bool is_truthy_beyond_boolean(const Value& value);
inline bool is_truthy(const Value& value) {
  if (const bool* boolean = value.as_boolean()) return *boolean;
  if (value.is_null()) return false;
  return is_truthy_beyond_boolean(value);
}

// ---- Identity -----------------------------------------------------------------------------
// The identity that DISTINCT, UNION and grouping use, computed over the structure without
// rendering text: value_identity_equal(a, b) holds exactly when the debug texts are equal, and
// equal identities hash alike.
std::size_t value_identity_hash(const Value& value);
bool value_identity_equal(const Value& a, const Value& b);
// value_identity_hash of an Integer, a String and a node or relationship (`kind`) with the id,
// from what the value would hold: a caller reading stored bytes hashes without a value made.
// Inline, as grouping and DISTINCT hash one per row.
inline constexpr std::size_t kIdentityHashSeed = 0xcbf29ce484222325ull;
inline std::size_t integer_identity_hash(std::int64_t integer) {
  return hash_combine(
      hash_combine(kIdentityHashSeed, static_cast<std::uint64_t>(ValueKind::Integer)),
      static_cast<std::uint64_t>(integer));
}
inline std::size_t text_identity_hash(std::string_view text) {
  return hash_combine(
      hash_combine(kIdentityHashSeed, static_cast<std::uint64_t>(ValueKind::String)),
      text_hash(text.data(), text.size()));
}
inline std::size_t record_identity_hash(ValueKind kind, std::uint64_t id) {
  return hash_combine(hash_combine(kIdentityHashSeed, static_cast<std::uint64_t>(kind)), id);
}
// For hash containers keyed by identity.
struct ValueIdentityHash {
  std::size_t operator()(const Value& value) const { return value_identity_hash(value); }
};
struct ValueIdentityEqual {
  bool operator()(const Value& a, const Value& b) const { return value_identity_equal(a, b); }
};

// ---- Debug text ---------------------------------------------------------------------------
// One line such as Integer(-5), List([Integer(1), Null]), Float(1e16). Never fails.
std::string format_value_debug(const Value& value);
void append_value_debug(std::string& out, const Value& value);

// ---- User text ----------------------------------------------------------------------------
// The text a user reads: null, 1, 0.5, [a, null, 2], (:A {name: Alice}), 2024-01-15T12:00Z,
// P1Y2M3DT1H1M1.5S, vector(3, [...]).
std::string format_value(const Value& value);
void append_value(std::string& out, const Value& value);
void append_date_value(std::string& out, const DateValue& value);
void append_time_value(std::string& out, const TimeValue& value);
void append_local_time_value(std::string& out, const LocalTimeValue& value);
void append_datetime_value(std::string& out, const DateTimeValue& value);
void append_local_datetime_value(std::string& out, const LocalDateTimeValue& value);
void append_duration_value(std::string& out, const DurationValue& value);
void append_extended_date_value(std::string& out, const ExtendedDateValue& value);
void append_extended_local_datetime_value(std::string& out,
                                          const ExtendedLocalDateTimeValue& value);
std::string format_duration_value(const DurationValue& value);
std::string format_extended_date_value(const ExtendedDateValue& value);
std::string format_extended_local_datetime_value(const ExtendedLocalDateTimeValue& value);
// The offset form, "+00:00" for 0.
std::string time_offset_text(const TimeValue& value);
// The zone name when present, else the offset form of the UTC offset.
std::string datetime_timezone_text(const DateTimeValue& value);

}  // namespace tarn

#include "result/value_map.h"
