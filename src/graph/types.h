// Stored property values: the kinds a property of a node or relationship may hold, and the
// conversions between them and runtime values.
//
// A property holds no node, relationship, path or vector. Every value entering the store goes
// through value_to_property, which turns those kinds into their stored forms: a node into a map
// with "_id" and "_labels" before its properties, a relationship into one with "_id", "_type",
// "_start" and "_end", a path into one with "_nodes" and "_relationships", a vector into a list
// of floats, and an extended date or local date-time into its text. Each reads back in that
// stored form, never as the kind it had.
//
// Representation: a PropertyValue holds the runtime Value it reads back as, and a PropertyMap
// is the form properties travel in between the store and its callers. The store itself keeps
// each record's properties in a compact block (graph/property_block.h) and builds these forms
// from it when asked. The conversions never recurse on the machine stack, and a payload shared
// several times inside one value is converted once, so neither deep nesting nor heavy sharing
// can overflow the stack or explode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/value.h"

namespace tarn {

class PropertyValue;
using PropertyList = std::vector<PropertyValue>;

// The property kinds in their fixed order.
enum class PropertyKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Float,
  String,
  List,
  Map,
  Date,
  Time,
  LocalTime,
  DateTime,
  LocalDateTime,
  Duration,
  ExtendedDate,
  ExtendedLocalDateTime,
};

class PropertyValue {
 public:
  PropertyValue() = default;  // Null

  // The extended temporal kinds. No conversion from a Value makes them (value_to_property
  // stores extended values as text); they read back as ExtendedDate and ExtendedLocalDateTime.
  static PropertyValue extended_date(ExtendedDateValue date);
  // `seconds` since midnight and `nanos` give hour = seconds / 3600, minute =
  // (seconds / 60) mod 60 and second = seconds mod 60, all truncating.
  static PropertyValue extended_local_datetime(ExtendedDateValue date, std::uint32_t seconds,
                                               std::uint32_t nanos);

  // The List kind over the given elements, in order.
  static PropertyValue list(PropertyList items);
  // A property over `stored`, which is already in stored form (as the store reads it back).
  static PropertyValue adopt(Value stored) { return PropertyValue(std::move(stored)); }

  PropertyKind kind() const;
  // The value this property reads back as; lists and maps hold stored forms all the way down.
  const Value& value() const { return value_; }

 private:
  explicit PropertyValue(Value stored) : value_(std::move(stored)) {}
  friend PropertyValue value_to_property(Value value);
  friend class PropertyMap;

  Value value_;
};

// The properties of one stored node or relationship: text keys in insertion order. Copies share
// one immutable map; a change builds a new map unless this copy is its only holder and the map
// was built for it (not a value's map it shares), so a change never reaches a copy handed out
// earlier. Every change gives the strong guarantee.
class PropertyMap {
 public:
  PropertyMap() noexcept = default;

  std::size_t size() const { return map_ ? map_->size() : 0; }
  bool empty() const { return size() == 0; }
  // The stored value under `key`, or nullptr.
  const Value* get(std::string_view key) const { return map_ ? map_->get(key) : nullptr; }
  // The entries, values in stored form, for reading in order.
  const ValueMap& entries() const { return map_ ? *map_ : *empty_value_map(); }
  // The map as a shared value payload (what node and relationship values hold); never null.
  std::shared_ptr<const ValueMap> shared() const { return map_ ? map_ : empty_value_map(); }

  // Appends a new key at the end, or replaces the value of an existing key in its place.
  void set(std::string_view key, PropertyValue value);
  // Removes the key, the others keeping their order; returns its value, or none when absent.
  std::optional<PropertyValue> remove(std::string_view key);

  // A map over `map`, which already holds stored forms (as the store's own blocks read back).
  static PropertyMap adopt(std::shared_ptr<ValueMap> map) {
    PropertyMap properties;
    if (map && !map->empty()) {
      properties.map_ = std::move(map);
      properties.built_here_ = true;
    }
    return properties;
  }

 private:
  friend PropertyMap value_map_to_property_map(std::shared_ptr<const ValueMap> map);
  // Whether *map_ may be changed in place while this is its only holder.
  bool changeable_in_place() const { return built_here_ && map_.use_count() == 1; }

  std::shared_ptr<const ValueMap> map_;  // null when empty
  // Whether map_ was made as a changeable ValueMap for a PropertyMap; a map shared with a value
  // was made const and is never changed.
  bool built_here_ = false;
};

// ---- Conversions between values and properties ----------------------------------------------
// Never fails. Kinds a property holds as they are pass unchanged (sharing their payloads);
// lists and maps are converted element by element, order kept.
PropertyValue value_to_property(Value value);
// Never fails; shares the payload.
inline Value property_to_value(PropertyValue property) { return property.value(); }
// False for a map, node, relationship or path; for a list, whether every element (at any
// depth of nested lists) is storable; true for every other kind, null and vector included.
bool is_storable_property(const Value& value);
// Each value by value_to_property; keys and order kept.
PropertyMap value_map_to_property_map(ValueMap map);
// The same over a value's map: when every value is stored as it is, the map is shared, not
// copied (a parameter map of a million keys costs nothing to write).
PropertyMap value_map_to_property_map(std::shared_ptr<const ValueMap> map);
// A map of the stored values, keys and order kept (shares the payload).
inline std::shared_ptr<const ValueMap> property_map_to_value_map(const PropertyMap& map) {
  return map.shared();
}
}  // namespace tarn
