/*
 * Gives the value comparison, hashing and formatting functions fixed answers that ignore their
 * arguments: equality is false, orderings are Equal or none, the hash is 0 and texts are empty.
 * Linked with these, compare_rows_for_order_by puts no row before another.
 */
#include "result/calendar.h"
#include "result/value.h"
namespace tarn {
bool value_equals(const Value&, const Value&) { return false; }
std::optional<Ordering> partial_compare_values(const Value&, const Value&) { return std::nullopt; }
Ordering sort_compare_values(const Value&, const Value&) { return Ordering::Equal; }
Ordering compare_durations(const DurationValue&, const DurationValue&) { return Ordering::Equal; }
Ordering compare_extended_local_datetimes(const ExtendedLocalDateTimeValue&, const ExtendedLocalDateTimeValue&) { return Ordering::Equal; }
std::size_t value_identity_hash(const Value&) { return 0; }
bool value_identity_equal(const Value&, const Value&) { return false; }
std::string format_value_debug(const Value&) { return {}; }
void append_value_debug(std::string&, const Value&) {}
std::string format_value(const Value&) { return {}; }
void append_value(std::string&, const Value&) {}
}  // namespace tarn
