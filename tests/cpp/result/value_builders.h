// Short builders for values in the result tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "result/value.h"

namespace tarn::testing {

// Wraps plain C++ arguments into Value objects so that a test case fits on a line or two. The
// builders are layered: node and rel wrap the bare structs from node_value and rel_value, which
// paths need unwrapped, M wraps entries, and the clock builders pass through tod, with cdt adding
// a date. The builders themselves check no ranges or consistency, so callers must supply parts
// that fit together. The functions are inline because several test files include this header.
inline Value I(std::int64_t v) { return Value::integer(v); }
inline Value F(double v) { return Value::floating(v); }
inline Value S(std::string v) { return Value::string(std::move(v)); }
inline Value B(bool v) { return Value::boolean(v); }
inline Value N() { return Value(); }
inline Value L(std::initializer_list<Value> items) {
  return Value::list(std::vector<Value>(items));
}

inline ValueMap entries(std::initializer_list<std::pair<const char*, Value>> items) {
  ValueMap map;
  // A repeated key keeps its first position and takes the last value; otherwise brace order
  // becomes map order.
  for (const auto& [key, value] : items) map.insert_or_assign(key, value);
  return map;
}
inline Value M(std::initializer_list<std::pair<const char*, Value>> items) {
  return Value::map(entries(items));
}

inline NodeValue node_value(std::uint64_t id, std::vector<std::string> labels = {},
                            ValueMap properties = {}) {
  NodeValue node;
  node.id = id;
  node.labels = std::move(labels);
  // The property map is allocated even when empty, so the pointer is not null for a node without
  // properties.
  node.properties = std::make_shared<const ValueMap>(std::move(properties));
  return node;
}
inline Value node(std::uint64_t id, std::vector<std::string> labels = {},
                  ValueMap properties = {}) {
  return Value::node(node_value(id, std::move(labels), std::move(properties)));
}
inline RelationshipValue rel_value(std::uint64_t id, std::string type, std::uint64_t start,
                                   std::uint64_t end, ValueMap properties = {}) {
  RelationshipValue rel;
  rel.id = id;
  rel.rel_type = std::move(type);
  // The ids are taken as given; no node with either id has to exist.
  rel.start_node_id = start;
  rel.end_node_id = end;
  rel.properties = std::make_shared<const ValueMap>(std::move(properties));
  return rel;
}
inline Value rel(std::uint64_t id, std::string type, std::uint64_t start, std::uint64_t end,
                 ValueMap properties = {}) {
  return Value::relationship(rel_value(id, std::move(type), start, end, std::move(properties)));
}

inline Value date(std::int32_t y, int m, int d) {
  // The casts keep only the low 8 bits, so month and day must already be in range.
  return Value::date({CivilDate{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)}});
}
// Holds seconds since midnight with the nanoseconds apart: 12:30:00 is 12 * 3600 + 30 * 60 =
// 45000.
inline TimeOfDay tod(int h, int m, int s, std::uint32_t nanos = 0) {
  return TimeOfDay{static_cast<std::uint32_t>(h * 3600 + m * 60 + s), nanos};
}
// The clock parts are local and the offset is in seconds, so 12:30 with 3600 prints as
// 12:30:00+01:00, unshifted.
inline Value time(int h, int m, int s, std::uint32_t nanos, std::int32_t offset) {
  return Value::time({tod(h, m, s, nanos), offset});
}
inline Value local_time(int h, int m, int s, std::uint32_t nanos = 0) {
  return Value::local_time({tod(h, m, s, nanos)});
}
inline CivilDateTime cdt(std::int32_t y, int mo, int d, int h, int mi, int s,
                         std::uint32_t nanos = 0) {
  return {CivilDate{y, static_cast<std::uint8_t>(mo), static_cast<std::uint8_t>(d)},
          tod(h, mi, s, nanos)};
}
// `utc` is the UTC date-time.
inline Value datetime(CivilDateTime utc, std::int32_t offset, const char* zone = nullptr) {
  // A null zone leaves the pointer null, and the text then shows the offset alone.
  DateTimeValue value{utc, offset, zone ? std::make_shared<const std::string>(zone) : nullptr};
  return Value::datetime(value);
}
inline Value local_datetime(CivilDateTime dt) { return Value::local_datetime({dt}); }
inline Value duration(std::int64_t months, std::int64_t days, std::int64_t seconds,
                      std::int32_t nanos = 0) {
  return Value::duration({months, days, seconds, nanos});
}
inline Value ext_date(std::int64_t y, int m, int d) {
  return Value::extended_date({y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)});
}
// The dimension count is not derived from the data, so the caller keeps the two equal.
inline Value vec(std::uint32_t dims, std::vector<float> data) {
  return Value::vector({dims, std::move(data)});
}

}  // namespace tarn::testing
