// PropertyValue and PropertyMap, and the list conversions between values and properties.
#include <utility>

#include "graph/types.h"

namespace tarn {

PropertyValue PropertyValue::extended_date(ExtendedDateValue date) {
  return PropertyValue(Value::extended_date(date));
}

PropertyValue PropertyValue::extended_local_datetime(ExtendedDateValue date, std::uint32_t seconds,
                                                     std::uint32_t nanos) {
  ExtendedLocalDateTimeValue value;
  value.date = date;
  value.hour = static_cast<std::uint8_t>(seconds / 3600);
  value.minute = static_cast<std::uint8_t>((seconds / 60) % 60);
  value.second = static_cast<std::uint8_t>(seconds % 60);
  value.nanosecond = nanos;
  return PropertyValue(Value::extended_local_datetime(value));
}

PropertyValue PropertyValue::list(PropertyList items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (PropertyValue& item : items) values.push_back(std::move(item.value_));
  return PropertyValue(Value::list(std::move(values)));
}

PropertyKind PropertyValue::kind() const {
  switch (value_.kind()) {
    case ValueKind::Null:
      return PropertyKind::Null;
    case ValueKind::Boolean:
      return PropertyKind::Boolean;
    case ValueKind::Integer:
      return PropertyKind::Integer;
    case ValueKind::Float:
      return PropertyKind::Float;
    case ValueKind::String:
      return PropertyKind::String;
    case ValueKind::List:
      return PropertyKind::List;
    case ValueKind::Map:
      return PropertyKind::Map;
    case ValueKind::Date:
      return PropertyKind::Date;
    case ValueKind::Time:
      return PropertyKind::Time;
    case ValueKind::LocalTime:
      return PropertyKind::LocalTime;
    case ValueKind::DateTime:
      return PropertyKind::DateTime;
    case ValueKind::LocalDateTime:
      return PropertyKind::LocalDateTime;
    case ValueKind::Duration:
      return PropertyKind::Duration;
    case ValueKind::ExtendedDate:
      return PropertyKind::ExtendedDate;
    case ValueKind::ExtendedLocalDateTime:
      return PropertyKind::ExtendedLocalDateTime;
    // Never held: value_to_property converts these kinds to maps and lists.
    case ValueKind::Node:
    case ValueKind::Relationship:
    case ValueKind::Path:
    case ValueKind::Vector:
      break;
  }
  return PropertyKind::Null;
}

void PropertyMap::set(std::string_view key, PropertyValue value) {
  if (map_ && changeable_in_place()) {
    // Nobody else sees this map: change it in place (a failed insertion changes nothing), so
    // a map built key by key costs time linear in its size.
    const_cast<ValueMap&>(*map_).insert_or_assign(std::string(key), std::move(value.value_));
    return;
  }
  // A map others share: build the changed map aside, then swap it in.
  auto changed = map_ ? std::make_shared<ValueMap>(*map_) : std::make_shared<ValueMap>();
  changed->insert_or_assign(std::string(key), std::move(value.value_));
  map_ = std::move(changed);
  built_here_ = true;
}

std::optional<PropertyValue> PropertyMap::remove(std::string_view key) {
  if (!map_) return std::nullopt;
  const Value* existing = map_->get(key);
  if (existing == nullptr) return std::nullopt;
  PropertyValue removed(*existing);
  if (map_->size() == 1) {
    map_.reset();
    return removed;
  }
  if (changeable_in_place()) {
    const_cast<ValueMap&>(*map_).erase(key);
    return removed;
  }
  auto changed = std::make_shared<ValueMap>(*map_);
  changed->erase(key);
  map_ = std::move(changed);
  built_here_ = true;
  return removed;
}

}  // namespace tarn
