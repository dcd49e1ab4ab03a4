// A compact rendering of values for the store's tests, independent of the engine's own text
// forms: 1, 1.5, "a", [..], {k: ..}, node(3), date(...) and so on.
#pragma once

#include <string>

#include "result/value.h"

namespace tarn::testing {

// Turns a value into short text by switching on its kind, calling itself for list items and map
// entries. Each branch reads the payload with the accessor of the kind just matched. Nodes and
// relationships show just their id, and the ordinary temporal kinds, paths and vectors just a
// fixed word, so tests that need more must compare fields themselves. The overload below gives a
// bare property map the same text as a map value.
inline std::string shape(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Boolean:
      return *value.as_boolean() ? "true" : "false";
    case ValueKind::Integer:
      return std::to_string(*value.as_integer());
    case ValueKind::Float: {
      // Seventeen significant digits tell any two different finite doubles apart. The suffix
      // separates float 1, written 1f, from integer 1, written 1.
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", *value.as_float());
      return std::string(buffer) + "f";
    }
    case ValueKind::String:
      // The text goes in unescaped; the quotes keep the string "1" apart from the integer 1.
      return "\"" + *value.as_string() + "\"";
    case ValueKind::List: {
      std::string out = "[";
      for (const Value& item : *value.as_list()) {
        // A length above 1 means an item already follows the bracket, so the first item gets no
        // comma.
        if (out.size() > 1) out += ", ";
        out += shape(item);
      }
      return out + "]";
    }
    case ValueKind::Map: {
      std::string out = "{";
      // Entries come out in the map's own order, so equal maps built in different orders can give
      // different text.
      for (const auto& [key, item] : *value.as_map()) {
        if (out.size() > 1) out += ", ";
        out += key + ": " + shape(item);
      }
      return out + "}";
    }
    case ValueKind::Node:
      return "node(" + std::to_string(value.as_node()->id) + ")";
    case ValueKind::Relationship:
      return "relationship(" + std::to_string(value.as_relationship()->id) + ")";
    case ValueKind::Path:
      return "path";
    case ValueKind::Date:
      return "date";
    case ValueKind::Time:
      return "time";
    case ValueKind::LocalTime:
      return "localtime";
    case ValueKind::DateTime:
      return "datetime";
    case ValueKind::LocalDateTime:
      return "localdatetime";
    case ValueKind::Duration:
      return "duration";
    case ValueKind::ExtendedDate: {
      const ExtendedDateValue& d = *value.as_extended_date();
      return "extendeddate(" + std::to_string(d.year) + "," + std::to_string(d.month) + "," +
             std::to_string(d.day) + ")";
    }
    case ValueKind::ExtendedLocalDateTime: {
      const ExtendedLocalDateTimeValue& d = *value.as_extended_local_datetime();
      return "extendedlocaldatetime(" + std::to_string(d.date.year) + "," + std::to_string(d.hour) +
             ":" + std::to_string(d.minute) + ":" + std::to_string(d.second) + "." +
             std::to_string(d.nanosecond) + ")";
    }
    case ValueKind::Vector:
      return "vector";
  }
  // Reached only if the kind matches no label. With no default label, compilers can warn when a
  // new kind has no case.
  return "?";
}

inline std::string shape(const ValueMap& map) {
  std::string out = "{";
  for (const auto& [key, item] : map) {
    if (out.size() > 1) out += ", ";
    out += key + ": " + shape(item);
  }
  return out + "}";
}

}  // namespace tarn::testing
