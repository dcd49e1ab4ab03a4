// The debug-text identity computed over the structure: equal exactly when the debug texts are
// equal, so DISTINCT and grouping need not render text per row. Floats are told apart by their
// bits (0.0 against -0.0) except that every NaN is one; nothing else is normalised (1 against
// 1.0, map entry order, labels order and a DateTime's offset all count).
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "base/hash.h"
#include "result/value.h"

namespace tarn {

namespace {

// Accumulates the hash one 64-bit piece at a time. Values that value_identity_equal treats as the
// same must feed it the same pieces in the same order, so a change to what is mixed has to be
// checked against same_one.
struct Hasher {
  std::size_t state = kIdentityHashSeed;
  void mix(std::uint64_t piece) { state = hash_combine(state, piece); }
  void mix_text(std::string_view text) { mix(text_hash(text.data(), text.size())); }
  // All NaNs are mapped to one bit pattern because same_double treats them as the same. Other
  // values go in by their bits, which keeps 0.0 and -0.0 apart.
  void mix_double(double value) {
    mix(std::isnan(value) ? 0x7FF8000000000000ull : std::bit_cast<std::uint64_t>(value));
  }
  void mix_float(float value) {
    mix(std::isnan(value) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(value));
  }
  // Packs small fields into one piece by shifting: month 3, day 15 becomes 3 * 256 + 15 = 783, and
  // 1 second with 5 nanos becomes 4294967296 + 5. The casts widen seconds and month before the
  // shift; shifting a 32-bit value by 32 would be undefined. The year goes through a signed type,
  // so a negative year is sign-extended.
  void mix_datetime(const CivilDateTime& dt) {
    mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(dt.date.year)));
    mix(static_cast<std::uint64_t>(dt.date.month) << 8 | dt.date.day);
    mix(static_cast<std::uint64_t>(dt.time.seconds) << 32 | dt.time.nanos);
  }
};

// NaN has to be tested first, since NaNs can carry different bits yet count as one here. Unlike
// ==, this makes NaN the same as itself and 0.0 different from -0.0.
bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_float(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Compares contents when both names are present, so two allocations of the same text match.
bool same_name(const std::shared_ptr<const std::string>& a,
               const std::shared_ptr<const std::string>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

using Stack = std::vector<const Value*>;
using PairStack = std::vector<std::pair<const Value*, const Value*>>;

// Mixes the size and the keys in entry order now and leaves the values for the caller's loop. Keys
// and values are thus hashed apart, which is harmless because equal maps have the same entry order
// and so yield the same sequence.
void hash_map_keys(Hasher& h, const ValueMap& map, Stack& stack) {
  h.mix(map.size());
  for (const auto& [key, value] : map) {
    h.mix_text(key);
    stack.push_back(&value);
  }
}

// A node or relationship hashes by its id alone: values equal in full have equal ids, and
// one statement gives a record one value, so the id tells them apart without walking the
// properties (a group keyed by a node no longer hashes its texts).
void hash_node(Hasher& h, const NodeValue& node, Stack&) { h.mix(node.id); }

void hash_relationship(Hasher& h, const RelationshipValue& rel, Stack&) { h.mix(rel.id); }

// Mixes one value's own data and pushes its children for value_identity_hash to visit, so depth
// costs stack entries rather than calls.
void hash_one(Hasher& h, const Value& value, Stack& stack) {
  // The kind goes in first, so the integer 1 and the float 1.0 start from different pieces, in
  // line with same_one, which rejects them by kind.
  h.mix(static_cast<std::uint64_t>(value.kind()));
  switch (value.kind()) {
    case ValueKind::Null:
      break;
    case ValueKind::Boolean:
      h.mix(*value.as_boolean());
      break;
    case ValueKind::Integer:
      h.mix(static_cast<std::uint64_t>(*value.as_integer()));
      break;
    case ValueKind::Float:
      h.mix_double(*value.as_float());
      break;
    case ValueKind::String:
      h.mix_text(*value.as_string());
      break;
    case ValueKind::List:
      // The size marks the nesting: [[1], 2] and [[1, 2]] hold the same numbers, but mix the sizes
      // 2 and 1 against 1 and 2.
      h.mix(value.as_list()->size());
      for (const Value& item : *value.as_list()) stack.push_back(&item);
      break;
    case ValueKind::Map:
      hash_map_keys(h, *value.as_map(), stack);
      break;
    case ValueKind::Node:
      hash_node(h, *value.as_node(), stack);
      break;
    case ValueKind::Relationship:
      hash_relationship(h, *value.as_relationship(), stack);
      break;
    case ValueKind::Path:
      // The ids are mixed here directly, with each count ahead of its ids to mark where the nodes
      // end and the relationships begin.
      h.mix(value.as_path()->nodes.size());
      for (const NodeValue& node : value.as_path()->nodes) hash_node(h, node, stack);
      h.mix(value.as_path()->relationships.size());
      for (const auto& rel : value.as_path()->relationships) hash_relationship(h, rel, stack);
      break;
    case ValueKind::Date: {
      const CivilDate& d = value.as_date()->date;
      // The default time is the same for every date, so it adds a constant piece and only the date
      // distinguishes the hashes.
      h.mix_datetime({d, {}});
      break;
    }
    case ValueKind::Time:
      h.mix(static_cast<std::uint64_t>(value.as_time()->time.seconds) << 32 |
            value.as_time()->time.nanos);
      h.mix(static_cast<std::uint64_t>(value.as_time()->offset));
      break;
    case ValueKind::LocalTime:
      h.mix(static_cast<std::uint64_t>(value.as_local_time()->time.seconds) << 32 |
            value.as_local_time()->time.nanos);
      break;
    case ValueKind::DateTime: {
      const DateTimeValue& dt = *value.as_datetime();
      h.mix_datetime(dt.datetime);
      // The offset is part of the identity, so the same datetime at two offsets feeds different
      // pieces. A missing zone name adds no piece at all; same_name settles missing against
      // present.
      h.mix(static_cast<std::uint64_t>(dt.offset));
      if (dt.timezone_name) h.mix_text(*dt.timezone_name);
      break;
    }
    case ValueKind::LocalDateTime:
      h.mix_datetime(value.as_local_datetime()->datetime);
      break;
    case ValueKind::Duration: {
      const DurationValue& d = *value.as_duration();
      h.mix(static_cast<std::uint64_t>(d.months));
      h.mix(static_cast<std::uint64_t>(d.days));
      h.mix(static_cast<std::uint64_t>(d.seconds));
      h.mix(static_cast<std::uint64_t>(d.nanos));
      break;
    }
    case ValueKind::ExtendedDate: {
      const ExtendedDateValue& d = *value.as_extended_date();
      h.mix(static_cast<std::uint64_t>(d.year));
      h.mix(static_cast<std::uint64_t>(d.month) << 8 | d.day);
      break;
    }
    case ValueKind::ExtendedLocalDateTime: {
      const ExtendedLocalDateTimeValue& e = *value.as_extended_local_datetime();
      h.mix(static_cast<std::uint64_t>(e.date.year));
      h.mix(static_cast<std::uint64_t>(e.date.month) << 8 | e.date.day);
      // One byte each for minute and second, with the hour above them: 01:02:03 becomes 65536 +
      // 512 + 3 = 66051.
      h.mix(static_cast<std::uint64_t>(e.hour) << 16 | e.minute << 8 | e.second);
      h.mix(e.nanosecond);
      break;
    }
    case ValueKind::Vector:
      h.mix(value.as_vector()->dimensions);
      h.mix(value.as_vector()->data.size());
      for (float element : value.as_vector()->data) h.mix_float(element);
      break;
  }
}

// Walks both maps in step, so keys must match at each position: {a: 1, b: 2} and {b: 2, a: 1}
// differ, as their debug texts do. The size check keeps ib from running past the end. True means
// only that the keys agree; the value pairs are queued and still have to be compared.
bool same_map_shape(const ValueMap& a, const ValueMap& b, PairStack& work) {
  if (a.size() != b.size()) return false;
  auto ib = b.begin();
  for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    work.emplace_back(&ia->second, &ib->second);
  }
  return true;
}

// One value shared by two rows (a record's value within a statement) is the same at once.
bool same_node(const NodeValue& a, const NodeValue& b, PairStack& work) {
  // Sound even when a property holds NaN, because in this comparison NaN is the same as itself.
  if (&a == &b) return true;
  // same_map_shape stands last so that property pairs are queued only once the id and labels
  // agree. Both properties pointers must be set, as they are dereferenced unchecked.
  return a.id == b.id && a.labels == b.labels && same_map_shape(*a.properties, *b.properties, work);
}

bool same_relationship(const RelationshipValue& a, const RelationshipValue& b, PairStack& work) {
  if (&a == &b) return true;
  return a.id == b.id && a.rel_type == b.rel_type && a.start_node_id == b.start_node_id &&
         a.end_node_id == b.end_node_id && same_map_shape(*a.properties, *b.properties, work);
}

// Compares two values at one level and queues child pairs on work. False is final, while true
// holds only once the queued pairs have passed too. Whatever it treats as the same must also hash
// the same in hash_one.
bool same_one(const Value& a, const Value& b, PairStack& work) {
  // No exception is made for numbers, so 1 and 1.0 are different here although value_equals finds
  // them equal.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Null:
      return true;
    case ValueKind::Boolean:
      return *a.as_boolean() == *b.as_boolean();
    case ValueKind::Integer:
      return *a.as_integer() == *b.as_integer();
    case ValueKind::Float:
      return same_double(*a.as_float(), *b.as_float());
    case ValueKind::String:
      return *a.as_string() == *b.as_string();
    case ValueKind::List: {
      const auto& la = *a.as_list();
      const auto& lb = *b.as_list();
      if (la.size() != lb.size()) return false;
      // Every pair is queued, scalars included, whereas the list case in value_equality.cpp
      // compares those at once.
      for (std::size_t i = 0; i < la.size(); ++i) work.emplace_back(&la[i], &lb[i]);
      return true;
    }
    case ValueKind::Map:
      return same_map_shape(*a.as_map(), *b.as_map(), work);
    case ValueKind::Node:
      return same_node(*a.as_node(), *b.as_node(), work);
    case ValueKind::Relationship:
      return same_relationship(*a.as_relationship(), *b.as_relationship(), work);
    case ValueKind::Path: {
      const PathValue& pa = *a.as_path();
      const PathValue& pb = *b.as_path();
      if (pa.nodes.size() != pb.nodes.size() ||
          pa.relationships.size() != pb.relationships.size()) {
        return false;
      }
      // same_node may queue property pairs before a later node turns out to differ. That does no
      // harm, since the false result ends the whole comparison and the work list is dropped.
      for (std::size_t i = 0; i < pa.nodes.size(); ++i) {
        if (!same_node(pa.nodes[i], pb.nodes[i], work)) return false;
      }
      for (std::size_t i = 0; i < pa.relationships.size(); ++i) {
        if (!same_relationship(pa.relationships[i], pb.relationships[i], work)) return false;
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
      return a.as_datetime()->datetime == b.as_datetime()->datetime &&
             a.as_datetime()->offset == b.as_datetime()->offset &&
             same_name(a.as_datetime()->timezone_name, b.as_datetime()->timezone_name);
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
        if (!same_float(va.data[i], vb.data[i])) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// Visits children last in, first out, so the items of [1, 2] are hashed as 2, then 1. The order is
// unusual but fixed by the structure, which is all that equal values need to get equal hashes.
// Different values may still collide, so a match has to be confirmed with value_identity_equal.
std::size_t value_identity_hash(const Value& value) {
  Hasher h;
  Stack stack;
  hash_one(h, value, stack);
  while (!stack.empty()) {
    const Value* next = stack.back();
    stack.pop_back();
    hash_one(h, *next, stack);
  }
  return h.state;
}

// Stops at the first differing pair; the order in which pairs are taken affects only how soon that
// happens, not the result.
bool value_identity_equal(const Value& a, const Value& b) {
  PairStack work;
  if (!same_one(a, b, work)) return false;
  while (!work.empty()) {
    // Copied before the pop, as same_one may push onto work and move its storage.
    const auto [x, y] = work.back();
    work.pop_back();
    if (!same_one(*x, *y, work)) return false;
  }
  return true;
}

}  // namespace tarn
