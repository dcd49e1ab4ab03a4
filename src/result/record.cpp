// Record operations: setting and merging columns, the row debug text and the ORDER BY test.
#include "result/record.h"

#include "result/text_format.h"

namespace tarn {

void insert_value(Record& record, std::string name, Value value) {
  if (Value* existing = record.values.get_mutable(name)) {
    // The old value is held until the return, so its destructor runs only after the map already
    // has the new value in place.
    Value old = std::exchange(*existing, std::move(value));
    return;
  }
  // The name is copied into `columns` before the map takes it by move; in the opposite order a
  // moved-from string would be appended.
  record.columns.push_back(name);
  record.values.try_emplace(std::move(name), std::move(value));
}

const Value* get_value(const Record& record, std::string_view name) {
  return record.values.get(name);
}

// `from` is a separate object, so merging a record into itself does not change the map being
// walked. Merging b=3, c=4 into columns a, b leaves a, b, c, with b now 3.
void merge_record(Record& into, Record from) {
  for (const auto& [name, value] : from.values) insert_value(into, name, value);
}

std::optional<std::pair<std::string_view, const Value*>> lookup_column_value(
    const Record& record, std::string_view name) {
  // The result carries the map's own key, not the caller's `name`, so it outlives that argument
  // but not a change to the record.
  auto it = record.values.find(name);
  if (it == record.values.end()) return std::nullopt;
  return std::pair<std::string_view, const Value*>(it->first, &it->second);
}

void format_record_debug(std::string& out, const Record& record) {
  out += "Record { columns: [";
  bool first = true;
  for (const std::string& column : record.columns) {
    if (!first) out += ", ";
    first = false;
    append_quoted(out, column);
  }
  out += "], values: {";
  first = true;
  for (const auto& [name, value] : record.values) {
    if (!first) out += ", ";
    first = false;
    append_quoted(out, name);
    out += ": ";
    append_value_debug(out, value);
  }
  out += "} }";
}

std::string format_record_debug(const Record& record) {
  std::string out;
  format_record_debug(out, record);
  return out;
}

// Mixes the same parts that record_identity_equal compares, in the same order; a part added to one
// must be added to the other, or equal rows could hash apart.
std::size_t record_identity_hash(const Record& record) {
  std::size_t hash = record.columns.size() * 0x9E3779B97F4A7C15ull;
  auto mix = [&hash](std::size_t piece) {
    hash ^= piece + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  };
  for (const std::string& column : record.columns) mix(std::hash<std::string>{}(column));
  mix(record.values.size());
  for (const auto& [name, value] : record.values) {
    mix(std::hash<std::string>{}(name));
    mix(value_identity_hash(value));
  }
  return hash;
}

bool record_identity_equal(const Record& a, const Record& b) {
  // Equal sizes let the loop below test only `ib` for the end while `ia` advances with it. Entries
  // are compared by position, so the order in which the maps iterate counts.
  if (a.columns != b.columns || a.values.size() != b.values.size()) return false;
  auto ia = a.values.begin();
  for (auto ib = b.values.begin(); ib != b.values.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !value_identity_equal(ia->second, ib->second)) return false;
  }
  return true;
}

std::string sort_column_name(std::size_t index) {
  std::string name = "__sort_";
  append_uint(name, index);
  name += "__";
  return name;
}

bool compare_rows_for_order_by(std::span<const SortDirection> directions, const Record& a,
                               const Record& b) {
  static const Value kNull;
  // One buffer serves all items, so its storage is reused. The spelling must match
  // sort_column_name, or each lookup misses and sorts as null.
  std::string name;
  for (std::size_t i = 0; i < directions.size(); ++i) {
    name.assign("__sort_");
    append_uint(name, i);
    name += "__";
    const Value* va = a.values.get(name);
    const Value* vb = b.values.get(name);
    const Ordering order = sort_compare_values(va ? *va : kNull, vb ? *vb : kNull);
    if (order == Ordering::Equal) continue;
    // Descending swaps which outcome means "before", nulls included. Equal items never get here,
    // so a row is not placed before its equal in either direction.
    return directions[i] == SortDirection::Descending ? order == Ordering::Greater
                                                       : order == Ordering::Less;
  }
  return false;
}

}  // namespace tarn
