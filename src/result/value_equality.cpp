// Two-valued value equality, walked with an explicit work list so any nesting depth compares.
#include <vector>

#include "result/value.h"

namespace tarn {

namespace {

using PairList = std::vector<std::pair<const Value*, const Value*>>;

bool is_container(const Value& value) {
  return value.kind() == ValueKind::List || value.kind() == ValueKind::Map;
}

// Declared ahead because element_equals and shallow_equals call each other. The call depth stays
// bounded: element_equals defers a pair of lists or a pair of maps instead of descending into it.
bool shallow_equals(const Value& a, const Value& b, PairList& work);

// Elements that hold no further lists or maps are compared at once; only nested containers
// go on the work list.
bool element_equals(const Value& a, const Value& b, PairList& work) {
  // Returning true here means only that nothing differs so far; the pair is decided when
  // value_equals pops it. A list against a map is not queued but falls through to shallow_equals,
  // which rejects it by kind.
  if (is_container(a) && a.kind() == b.kind()) {
    work.emplace_back(&a, &b);
    return true;
  }
  return shallow_equals(a, b, work);
}

// Both arguments must be numbers, since as_float is dereferenced whenever as_integer gives null.
// Two integers compare exactly, while a mixed pair compares as doubles, so 1 equals 1.0. NaN is
// unequal to everything, itself included.
bool numbers_equal(const Value& a, const Value& b) {
  if (const std::int64_t* ia = a.as_integer()) {
    if (const std::int64_t* ib = b.as_integer()) return *ia == *ib;
    return static_cast<double>(*ia) == *b.as_float();
  }
  const double fa = *a.as_float();
  if (const std::int64_t* ib = b.as_integer()) return fa == static_cast<double>(*ib);
  return fa == *b.as_float();
}

bool same_utc(const CivilDateTime& a, const CivilDateTime& b) { return a == b; }

// Compares the text, not the pointers, so separately allocated copies of a name are equal. Two
// missing names are equal; a missing and a present one are not.
bool names_equal(const std::shared_ptr<const std::string>& a,
                 const std::shared_ptr<const std::string>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// Compares the two values at this level; pushes the element pairs still to compare.
bool shallow_equals(const Value& a, const Value& b, PairList& work) {
  // Must come before the kind check, which would reject an integer against a float.
  if (a.is_number() && b.is_number()) return numbers_equal(a, b);
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Null:
      return true;
    case ValueKind::Boolean:
      return *a.as_boolean() == *b.as_boolean();
    case ValueKind::Integer:
    case ValueKind::Float:
      return numbers_equal(a, b);
    case ValueKind::String:
      return *a.as_string() == *b.as_string();
    case ValueKind::List: {
      const auto& la = *a.as_list();
      const auto& lb = *b.as_list();
      // Checking the size first also keeps lb[i] within bounds in the loop below.
      if (la.size() != lb.size()) return false;
      for (std::size_t i = 0; i < la.size(); ++i) {
        if (!element_equals(la[i], lb[i], work)) return false;
      }
      return true;
    }
    case ValueKind::Map: {
      const ValueMap& ma = *a.as_map();
      const ValueMap& mb = *b.as_map();
      if (ma.size() != mb.size()) return false;
      // Looks each key up in the other map, so entry order does not count: {a: 1, b: 2} equals {b:
      // 2, a: 1}. With equal sizes and unique keys, finding each key of one map in the other
      // leaves no room for extra ones.
      for (const auto& [key, value] : ma) {
        const Value* other = mb.get(key);
        if (other == nullptr || !element_equals(value, *other, work)) return false;
      }
      return true;
    }
    case ValueKind::Node:
      // The id alone decides; labels and properties are ignored here, while value_identity_equal
      // compares them as well.
      return a.as_node()->id == b.as_node()->id;
    case ValueKind::Relationship:
      return a.as_relationship()->id == b.as_relationship()->id;
    case ValueKind::Path: {
      const PathValue& pa = *a.as_path();
      const PathValue& pb = *b.as_path();
      if (pa.nodes.size() != pb.nodes.size() ||
          pa.relationships.size() != pb.relationships.size()) {
        return false;
      }
      // Paths match by ids at each position, so the same nodes in another order make a different
      // path.
      for (std::size_t i = 0; i < pa.nodes.size(); ++i) {
        if (pa.nodes[i].id != pb.nodes[i].id) return false;
      }
      for (std::size_t i = 0; i < pa.relationships.size(); ++i) {
        if (pa.relationships[i].id != pb.relationships[i].id) return false;
      }
      return true;
    }
    case ValueKind::Date:
      return a.as_date()->date == b.as_date()->date;
    case ValueKind::Time:
      return a.as_time()->time == b.as_time()->time && a.as_time()->offset == b.as_time()->offset;
    case ValueKind::LocalTime:
      return a.as_local_time()->time == b.as_local_time()->time;
    case ValueKind::DateTime:
      // The offset takes no part here, though value_identity_equal does compare it.
      return same_utc(a.as_datetime()->datetime, b.as_datetime()->datetime) &&
             names_equal(a.as_datetime()->timezone_name, b.as_datetime()->timezone_name);
    case ValueKind::LocalDateTime:
      return a.as_local_datetime()->datetime == b.as_local_datetime()->datetime;
    case ValueKind::Duration:
      return *a.as_duration() == *b.as_duration();
    case ValueKind::ExtendedDate:
      return *a.as_extended_date() == *b.as_extended_date();
    case ValueKind::ExtendedLocalDateTime:
      return *a.as_extended_local_datetime() == *b.as_extended_local_datetime();
    case ValueKind::Vector: {
      const VectorValue& va = *a.as_vector();
      const VectorValue& vb = *b.as_vector();
      if (va.dimensions != vb.dimensions || va.data.size() != vb.data.size()) return false;
      for (std::size_t i = 0; i < va.data.size(); ++i) {
        if (!(va.data[i] == vb.data[i])) return false;  // NaN equals nothing
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// False is final as soon as one pair differs, while true needs the work list to run empty. There
// is no shortcut for a value compared with itself, because a list holding NaN must not equal
// itself.
bool value_equals(const Value& a, const Value& b) {
  PairList work;  // allocates only when a list or map is reached
  if (!shallow_equals(a, b, work)) return false;
  while (!work.empty()) {
    // The pair is copied out because shallow_equals may grow the same vector, which would
    // invalidate a reference into it.
    const auto [x, y] = work.back();
    work.pop_back();
    if (!shallow_equals(*x, *y, work)) return false;
  }
  return true;
}

}  // namespace tarn
