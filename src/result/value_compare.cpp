// The partial comparison of <, <=, >, >= and the total sort order of ORDER BY, min and max.
// Both walk nested lists (and, for the sort order, maps) with an explicit frame stack: the
// first unequal pair at any depth decides the whole comparison, so a decided pair ends the
// walk and an exhausted frame hands "equal so far" back to its parent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "result/value.h"

namespace tarn {

namespace {

// Uses only operator<, so it serves integers, booleans and __int128 alike. Floating-point values
// must go through order_of_floats instead: both tests fail for a NaN, and this function would
// report it as Equal.
template <class T>
Ordering order_of(const T& a, const T& b) {
  if (a < b) return Ordering::Less;
  if (b < a) return Ordering::Greater;
  return Ordering::Equal;
}

// When one text is a prefix of the other, the shorter one comes first, so "ab" is Less than "abc".
Ordering order_of_texts(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

// IEEE comparison; none when a NaN is involved.
std::optional<Ordering> order_of_floats(double a, double b) {
  if (a < b) return Ordering::Less;
  if (a > b) return Ordering::Greater;
  if (a == b) return Ordering::Equal;
  return std::nullopt;
}

// REQUIRES both values to be Integer or Float, as the fallback dereferences as_float() unchecked.
// Two integers are compared as integers because a double cannot tell 2^53 from 2^53 + 1. A mixed
// pair is compared as doubles, so 1 equals 1.0.
std::optional<Ordering> compare_numbers(const Value& a, const Value& b) {
  const std::int64_t* ia = a.as_integer();
  const std::int64_t* ib = b.as_integer();
  if (ia && ib) return order_of(*ia, *ib);
  const double fa = ia ? static_cast<double>(*ia) : *a.as_float();
  const double fb = ib ? static_cast<double>(*ib) : *b.as_float();
  return order_of_floats(fa, fb);
}

Ordering compare_dates(const CivilDate& a, const CivilDate& b) {
  if (a.year != b.year) return order_of(a.year, b.year);
  if (a.month != b.month) return order_of(a.month, b.month);
  return order_of(a.day, b.day);
}

Ordering compare_times_of_day(const TimeOfDay& a, const TimeOfDay& b) {
  if (a.seconds != b.seconds) return order_of(a.seconds, b.seconds);
  return order_of(a.nanos, b.nanos);
}

Ordering compare_datetimes(const CivilDateTime& a, const CivilDateTime& b) {
  const Ordering date = compare_dates(a.date, b.date);
  return date != Ordering::Equal ? date : compare_times_of_day(a.time, b.time);
}

// Each time is shifted by its offset before comparing, so seconds 43200 at offset 3600 equals
// seconds 39600 at offset 0. The result is not wrapped into one day: seconds 1800 at offset 3600
// gives -1800 and sorts before 0 at offset 0. The cast widens first, so the subtraction is done in
// 64 bits.
Ordering compare_offset_times(const TimeValue& a, const TimeValue& b) {
  const std::int64_t na = static_cast<std::int64_t>(a.time.seconds) - a.offset;
  const std::int64_t nb = static_cast<std::int64_t>(b.time.seconds) - b.offset;
  if (na != nb) return order_of(na, nb);
  return order_of(a.time.nanos, b.time.nanos);
}

Ordering compare_extended_dates(const ExtendedDateValue& a, const ExtendedDateValue& b) {
  if (a.year != b.year) return order_of(a.year, b.year);
  if (a.month != b.month) return order_of(a.month, b.month);
  return order_of(a.day, b.day);
}

// Temporal and duration kinds, shared by both comparisons. REQUIRES: same kind.
Ordering compare_temporal(const Value& a, const Value& b) {
  switch (a.kind()) {
    case ValueKind::Date:
      return compare_dates(a.as_date()->date, b.as_date()->date);
    case ValueKind::Time:
      return compare_offset_times(*a.as_time(), *b.as_time());
    case ValueKind::LocalTime:
      return compare_times_of_day(a.as_local_time()->time, b.as_local_time()->time);
    case ValueKind::DateTime:
      return compare_datetimes(a.as_datetime()->datetime, b.as_datetime()->datetime);
    case ValueKind::LocalDateTime:
      return compare_datetimes(a.as_local_datetime()->datetime, b.as_local_datetime()->datetime);
    case ValueKind::Duration:
      return compare_durations(*a.as_duration(), *b.as_duration());
    case ValueKind::ExtendedDate:
      return compare_extended_dates(*a.as_extended_date(), *b.as_extended_date());
    case ValueKind::ExtendedLocalDateTime:
      return compare_extended_local_datetimes(*a.as_extended_local_datetime(),
                                              *b.as_extended_local_datetime());
    // Both walks handle every non-temporal kind before calling here. A kind added to ValueKind
    // without a case in the walks or here would compare equal to every value of its own kind.
    default:
      return Ordering::Equal;
  }
}

// Vector elements: NaN makes the pair undecidable; `nan_result` says what that means.
std::optional<Ordering> compare_vectors(const VectorValue& a, const VectorValue& b,
                                        std::optional<Ordering> nan_result) {
  // Different declared dimensions decide the order before an element is read, so a NaN plays no
  // part then.
  if (a.dimensions != b.dimensions) return order_of(a.dimensions, b.dimensions);
  const std::size_t n = std::min(a.data.size(), b.data.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<Ordering> pair = order_of_floats(a.data[i], b.data[i]);
    // Only a NaN reached before the first unequal pair matters: [1, NaN] against [2, NaN] is
    // already Less at index 0. Once reached, it ends the comparison, and later elements are not
    // looked at.
    if (!pair) return nan_result;
    if (*pair != Ordering::Equal) return pair;
  }
  return order_of(a.data.size(), b.data.size());
}

// The rank of a value among all kinds; lower ranks sort first, so maps lead and nulls come last.
// Integer and Float share rank 7 so that 1, 1.5 and 2 interleave by value, while NaN has rank 8 to
// itself, a number sort_compare_values tests for directly.
int sort_group(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Map:
      return 0;
    case ValueKind::Node:
      return 1;
    case ValueKind::Relationship:
      return 2;
    case ValueKind::List:
      return 3;
    case ValueKind::Path:
      return 4;
    case ValueKind::String:
      return 5;
    case ValueKind::Boolean:
      return 6;
    case ValueKind::Integer:
      return 7;
    case ValueKind::Float:
      return std::isnan(*value.as_float()) ? 8 : 7;
    case ValueKind::Date:
    case ValueKind::ExtendedDate:
      return 9;
    case ValueKind::Time:
    case ValueKind::LocalTime:
      return 10;
    case ValueKind::DateTime:
    case ValueKind::LocalDateTime:
    case ValueKind::ExtendedLocalDateTime:
      return 11;
    case ValueKind::Duration:
      return 12;
    case ValueKind::Vector:
      return 13;
    case ValueKind::Null:
      return 14;
  }
  return 14;
}

// One level of a nested comparison still being walked: two lists, or two maps whose entries,
// sorted by key, sit in the walk's shared key buffer from `keys_at` on (a's, then b's).
struct Frame {
  // Borrowed from the two list payloads, which the values being compared keep alive; null in a map
  // frame.
  const Value* items_a = nullptr;
  const Value* items_b = nullptr;
  std::uint32_t size_a = 0;
  std::uint32_t size_b = 0;
  // The next pair to visit, counted from 0 up to the smaller of the two sizes.
  std::uint32_t index = 0;
  // An offset rather than a pointer, because entering a nested map appends to the key buffer and
  // may reallocate it.
  std::uint32_t keys_at = kNotMap;
  static constexpr std::uint32_t kNotMap = 0xFFFFFFFFu;
};

Frame list_frame(const Value& a, const Value& b) {
  const std::vector<Value>& la = *a.as_list();
  const std::vector<Value>& lb = *b.as_list();
  return Frame{la.data(),
               lb.data(),
               static_cast<std::uint32_t>(la.size()),
               static_cast<std::uint32_t>(lb.size()),
               0,
               Frame::kNotMap};
}

using KeyBuffer = std::vector<const ValueMap::Entry*>;

// Sorts only the part appended here. Entries before `start` belong to map frames still open
// further up, and moving them would break those frames' positions.
void append_sorted_entries(KeyBuffer& keys, const ValueMap& map) {
  const std::size_t start = keys.size();
  for (const auto& entry : map) keys.push_back(&entry);
  // Keys of one map are distinct, so this is a strict order and std::sort is safe.
  std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.end(),
            [](const auto* x, const auto* y) { return x->first < y->first; });
}

// `keys_at` is read before anything is appended. With 4 entries already in the buffer and maps of
// 2 and 3 entries, it is 4: a's entries take positions 4 and 5, b's take 6 to 8.
Frame map_frame(const ValueMap& a, const ValueMap& b, KeyBuffer& keys) {
  Frame frame{nullptr,
              nullptr,
              static_cast<std::uint32_t>(a.size()),
              static_cast<std::uint32_t>(b.size()),
              0,
              static_cast<std::uint32_t>(keys.size())};
  append_sorted_entries(keys, a);
  append_sorted_entries(keys, b);
  return frame;
}

// Descend says that a list frame was pushed and the pair has no outcome yet; otherwise `result`
// holds the outcome.
enum class Step : std::uint8_t { Decided, Equal, Descend };

}  // namespace

// Months outrank days and days outrank the time part, with no conversion between them: 1 month is
// Greater than 0 months and 40 days.
Ordering compare_durations(const DurationValue& a, const DurationValue& b) {
  if (a.months != b.months) return order_of(a.months, b.months);
  if (a.days != b.days) return order_of(a.days, b.days);
  // Seconds and nanoseconds are joined into one total, so 1 second equals 0 seconds plus
  // 1,000,000,000 nanoseconds. The product needs 128 bits, as 64 would overflow past about 9.2
  // billion seconds.
  const __int128 ta = static_cast<__int128>(a.seconds) * kNanosPerSecond + a.nanos;
  const __int128 tb = static_cast<__int128>(b.seconds) * kNanosPerSecond + b.nanos;
  return order_of(ta, tb);
}

Ordering compare_extended_local_datetimes(const ExtendedLocalDateTimeValue& a,
                                          const ExtendedLocalDateTimeValue& b) {
  const Ordering date = compare_extended_dates(a.date, b.date);
  if (date != Ordering::Equal) return date;
  if (a.hour != b.hour) return order_of(a.hour, b.hour);
  if (a.minute != b.minute) return order_of(a.minute, b.minute);
  if (a.second != b.second) return order_of(a.second, b.second);
  return order_of(a.nanosecond, b.nanosecond);
}

// The first pair that is unequal or incomparable settles the result: [1, null] against [2, 5] is
// Less, but against [1, 5] there is no order.
std::optional<Ordering> partial_compare_values(const Value& a, const Value& b) {
  // Two numbers, the common case of filters and sort keys, need none of the walk below.
  if (a.is_number() && b.is_number()) return compare_numbers(a, b);
  std::vector<Frame> frames;
  const Value* x = &a;
  const Value* y = &b;
  while (true) {
    // Compare the current pair.
    std::optional<Ordering> result = Ordering::Equal;
    Step step = Step::Equal;
    // Two nulls count as equal, so a list walk continues past them; a null against anything else
    // ends it without an order.
    if (x->is_null() || y->is_null()) {
      result = x->is_null() && y->is_null() ? std::optional(Ordering::Equal) : std::nullopt;
      step = result ? Step::Equal : Step::Decided;
    } else if (x->is_number() && y->is_number()) {
      result = compare_numbers(*x, *y);
    } else if (x->kind() != y->kind()) {
      // Integer against Float was taken by the branch above, so this covers pairs such as a String
      // and a Date.
      result = std::nullopt;
    } else {
      switch (x->kind()) {
        case ValueKind::Map:
        case ValueKind::Node:
        case ValueKind::Relationship:
        case ValueKind::Path:
          // These kinds have no order even against themselves, so one found inside a list ends the
          // walk.
          result = std::nullopt;
          break;
        case ValueKind::Boolean:
          result = order_of(*x->as_boolean(), *y->as_boolean());
          break;
        case ValueKind::String:
          result = order_of_texts(*x->as_string(), *y->as_string());
          break;
        case ValueKind::List:
          step = Step::Descend;
          frames.push_back(list_frame(*x, *y));
          break;
        case ValueKind::Vector:
          result = compare_vectors(*x->as_vector(), *y->as_vector(), std::nullopt);
          break;
        default:
          result = compare_temporal(*x, *y);
          break;
      }
    }
    // An empty optional is unequal to Ordering::Equal, so this returns for incomparable pairs as
    // well as decided ones.
    if (step != Step::Descend && result != Ordering::Equal) return result;
    // Find the next pair, unwinding exhausted frames.
    while (true) {
      if (frames.empty()) return Ordering::Equal;
      Frame& frame = frames.back();
      if (frame.index < std::min(frame.size_a, frame.size_b)) {
        x = &frame.items_a[frame.index];
        y = &frame.items_b[frame.index];
        // Advanced before the pair is compared, so if that pair is itself two lists, this frame
        // resumes at the following pair once the inner frame is popped.
        ++frame.index;
        break;
      }
      // The shared prefix was equal, so the longer list is greater: [1, 2] is Less than [1, 2, 0].
      const Ordering lengths = order_of(frame.size_a, frame.size_b);
      if (lengths != Ordering::Equal) return lengths;
      frames.pop_back();
    }
  }
}

// Unlike partial_compare_values, this gives an order for every pair: differing kinds are ranked by
// sort_group, and maps, nodes, relationships and paths have rules of their own.
Ordering sort_compare_values(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    // NaN sorts after every other number and equal to itself, as its own sort group.
    const bool a_nan = a.kind() == ValueKind::Float && std::isnan(*a.as_float());
    const bool b_nan = b.kind() == ValueKind::Float && std::isnan(*b.as_float());
    // false orders before true, so the side that is NaN is Greater, and two NaNs are Equal.
    if (a_nan || b_nan) return order_of(a_nan, b_nan);
    return compare_numbers(a, b).value_or(Ordering::Equal);
  }
  std::vector<Frame> frames;
  // Used as a stack alongside `frames`: the innermost open map owns the tail of the buffer.
  KeyBuffer keys;
  const Value* x = &a;
  const Value* y = &b;
  while (true) {
    Ordering result = Ordering::Equal;
    const int gx = sort_group(*x);
    const int gy = sort_group(*y);
    if (gx != gy) {
      result = order_of(gx, gy);
    } else if (x->is_number() && y->is_number()) {
      result = gx == 8 ? Ordering::Equal : compare_numbers(*x, *y).value_or(Ordering::Equal);
    } else if (x->kind() != y->kind()) {
      // For example Date with ExtendedDate, or Time with LocalTime. Inside a list or map the walk
      // goes on to the next pair.
      result = Ordering::Equal;  // kinds that share a group
    } else {
      switch (x->kind()) {
        case ValueKind::Null:
          break;
        case ValueKind::Boolean:
          result = order_of(*x->as_boolean(), *y->as_boolean());
          break;
        case ValueKind::String:
          result = order_of_texts(*x->as_string(), *y->as_string());
          break;
        case ValueKind::List:
          frames.push_back(list_frame(*x, *y));
          break;
        case ValueKind::Map:
          frames.push_back(map_frame(*x->as_map(), *y->as_map(), keys));
          break;
        case ValueKind::Node:
          // Only the ids count; labels and properties do not affect the order.
          result = order_of(x->as_node()->id, y->as_node()->id);
          break;
        case ValueKind::Relationship:
          result = order_of(x->as_relationship()->id, y->as_relationship()->id);
          break;
        case ValueKind::Path: {
          const auto& na = x->as_path()->nodes;
          const auto& nb = y->as_path()->nodes;
          // Fewer nodes sort first; the loop then runs only for equal counts, which keeps nb[i] in
          // range.
          result = order_of(na.size(), nb.size());
          for (std::size_t i = 0; result == Ordering::Equal && i < na.size(); ++i) {
            result = order_of(na[i].id, nb[i].id);
          }
          break;
        }
        case ValueKind::Vector:
          // Dereferencing is valid because compare_vectors returns an empty optional only when
          // `nan_result` is empty, and here it is Equal.
          result = *compare_vectors(*x->as_vector(), *y->as_vector(), Ordering::Equal);
          break;
        default:
          result = compare_temporal(*x, *y);
          break;
      }
    }
    if (result != Ordering::Equal) return result;
    // Find the next pair, unwinding exhausted frames.
    while (true) {
      if (frames.empty()) return Ordering::Equal;
      Frame& frame = frames.back();
      if (frame.index < std::min(frame.size_a, frame.size_b)) {
        if (frame.keys_at == Frame::kNotMap) {
          x = &frame.items_a[frame.index];
          y = &frame.items_b[frame.index];
        } else {
          const ValueMap::Entry* ea = keys[frame.keys_at + frame.index];
          // b's entries start right after the size_a entries of a.
          const ValueMap::Entry* eb = keys[frame.keys_at + frame.size_a + frame.index];
          const Ordering key_order = order_of_texts(ea->first, eb->first);
          // Keys are compared before their values, so {a: 9} is Less than {b: 1}.
          if (key_order != Ordering::Equal) return key_order;
          x = &ea->second;
          y = &eb->second;
        }
        ++frame.index;
        break;
      }
      const Ordering sizes = order_of(frame.size_a, frame.size_b);
      if (sizes != Ordering::Equal) return sizes;
      // Maps nested in this one have already cut off their entries, so this removes exactly this
      // frame's. It must come before pop_back, which ends the life of `frame`.
      if (frame.keys_at != Frame::kNotMap) keys.resize(frame.keys_at);
      frames.pop_back();
    }
  }
}

}  // namespace tarn
