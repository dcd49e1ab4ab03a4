// datetime(): the statement instant, a date-time text (RFC 3339, a bracketed zone name or an
// offset suffix), a map of components, or another date-time.
#include <memory>
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_date_builders.h"
#include "executor/functions/temporal_functions.h"
#include "executor/functions/temporal_offset.h"
#include "executor/functions/temporal_parsing.h"
#include "executor/functions/temporal_zone.h"
#include "result/calendar.h"

namespace tarn {
namespace {

// Turns the one optional argument of datetime() into a DateTime value, which holds the UTC
// date-time beside its offset and an optional zone name. Text passes through up to three readers:
// a strict one that answers none on a mismatch and so hands the text on, one for a bracketed zone
// name, and one for an offset suffix, which settles the outcome. Each reader builds a local
// date-time first and shifts it to UTC through at_offset.
QueryError invalid_datetime_string(std::string_view text, std::string_view why) {
  return QueryError::invalid_argument("Invalid datetime string '" + std::string(text) +
                                      "': " + std::string(why));
}

// The instant of a local date-time at an offset; none when it leaves the ordinary range.
std::optional<DateTimeValue> at_offset(const CivilDateTime& local, std::int32_t offset,
                                       std::shared_ptr<const std::string> zone_name = nullptr) {
  // Local time is UTC plus the offset, so the offset is subtracted: 10:30 at +02:00 (7200 seconds)
  // is stored as 08:30. Widening to 128 bits before the minus sign keeps the negation from
  // overflowing at the smallest 32-bit offset.
  const std::optional<CivilDateTime> utc = checked_add_seconds(local, -__int128{offset});
  if (!utc) return std::nullopt;
  return DateTimeValue{*utc, offset, std::move(zone_name)};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `pos`, advancing it.
std::optional<std::uint32_t> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // The length is checked before any character is read, and `pos` moves only once the whole run
  // has matched, so a failed call leaves it in place.
  if (pos + count > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  pos += count;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// YYYY-MM-DD, "T", "t" or " ", HH:MM:SS, an optional fraction, then "Z", "z" or +HH:MM.
std::optional<DateTimeValue> parse_rfc3339(std::string_view text) {
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day || pos >= text.size()) return std::nullopt;
  if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
  ++pos;
  const auto hour = digits(text, pos, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || !expect(text, pos, ':')) return std::nullopt;
  const auto second = digits(text, pos, 2);
  if (!second) return std::nullopt;
  std::uint32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    while (pos < text.size() && is_digit(text[pos])) {
      // Digits past the ninth are consumed and counted but not added, so a longer fraction is cut,
      // not rounded, and `nanos` stays below one second.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" leaves nanos 5 and count 1, and eight
    // multiplications by ten give 500,000,000.
    for (; count < 9; ++count) nanos *= 10;
  }
  if (pos >= text.size()) return std::nullopt;
  std::int32_t offset = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    const std::int32_t sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const auto offset_hours = digits(text, pos, 2);
    if (!offset_hours || !expect(text, pos, ':')) return std::nullopt;
    const auto offset_minutes = digits(text, pos, 2);
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800. The
    // cast must come before the multiplication, since an unsigned product would wrap for negative
    // offsets.
    offset = sign * static_cast<std::int32_t>(*offset_hours * 3600 + *offset_minutes * 60);
  } else {
    return std::nullopt;
  }
  // Leftover text means no match, not an error; this is how "...+01:00[Zone/Name]" gets past this
  // reader to the one for bracketed names.
  if (pos != text.size()) return std::nullopt;
  const std::optional<CivilDate> date = ordinary_civil_date(*year, *month, *day);
  if (!date || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::uint32_t whole_second = *second;
  // Second 60 is kept as second 59 with an extra second of nanoseconds: 23:59:60.5 becomes
  // 23:59:59 with 1,500,000,000 ns. It is accepted in any minute, not just the last of a day.
  if (whole_second == 60) {  // a leap second
    whole_second = 59;
    nanos += kNanosPerSecond;
  }
  const CivilDateTime local{*date, {*hour * 3600 + *minute * 60 + whole_second, nanos}};
  return at_offset(local, offset);
}

// The local date-time of "<date>T<time>". An extended-range date cannot form a DateTime.
Result<CivilDateTime> local_from_parts(std::string_view whole, std::string_view date_text,
                                       std::string_view time_text) {
  const Result<Value> date = parse_date_string(date_text);
  if (!date) return std::unexpected(date.error());
  const Result<TimeOfDay> time = parse_time_string(time_text);
  if (!time) return std::unexpected(time.error());
  if (date->as_date() == nullptr) {
    return std::unexpected(invalid_datetime_string(whole, "year out of range"));
  }
  return CivilDateTime{date->as_date()->date, *time};
}

// "<date>T<time>[Zone/Name]", where an offset written before the bracket is dropped unread.
// None when the text before the bracket has no "T".
std::optional<Result<Value>> datetime_with_zone_name(std::string_view text) {
  // The caller has checked that the text holds "[" and ends in "]", so the length below cannot
  // wrap. In "2020-01-15T10:30[Europe/Paris]" the bracket is at 16 of 30 characters, and 30 - 16 -
  // 2 = 12 is the length of the name.
  const std::size_t open = text.find('[');
  const std::string name(text.substr(open + 1, text.size() - open - 2));
  // NAMED ZONES: resolved through temporal_zone.h; no zone is known until it is connected.
  const std::optional<ZoneHandle> zone = find_zone(name);
  // The two layers of the return type differ: an empty optional lets the caller try the next
  // reader, while an error inside it is final. An unknown zone is therefore reported even if the
  // rest of the text is malformed.
  if (!zone)
    return Result<Value>(
        std::unexpected(QueryError::invalid_argument("Unknown timezone: " + name)));
  const std::string_view before = text.substr(0, open);
  const std::size_t t = before.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  std::string_view time_text = before.substr(t + 1);
  const std::size_t last_sign = time_text.find_last_of("+-");
  if (last_sign != std::string_view::npos && last_sign > 0)
    time_text = time_text.substr(0, last_sign);
  const Result<CivilDateTime> local = local_from_parts(text, before.substr(0, t), time_text);
  if (!local) return Result<Value>(std::unexpected(local.error()));
  const LocalOffsets offsets = zone_offsets_for_local(*zone, *local);
  std::optional<DateTimeValue> value;
  // Only a local time with exactly one offset in the zone is accepted. A time skipped or repeated
  // by a clock change leaves `value` empty, as does a shift out of range, and all of them share
  // the error below.
  if (offsets.count == 1) {
    value = at_offset(*local, offsets.first, std::make_shared<const std::string>(name));
  }
  if (!value) {
    return Result<Value>(std::unexpected(QueryError::invalid_argument(
        "Ambiguous or invalid datetime for timezone " + name + ": " + std::string(text))));
  }
  return Result<Value>(Value::datetime(std::move(*value)));
}

// "+05" becomes "+05:00" and "+0530" "+05:30"; other zone texts are used unchanged.
std::string normalised_zone_text(std::string_view zone) {
  if (zone.find(':') == std::string_view::npos) {
    // The sizes count the sign, which the caller's slice starts with, so only the characters after
    // it are tested.
    if (zone.size() == 3 && is_digit(zone[1]) && is_digit(zone[2])) {
      return std::string(zone) + ":00";
    }
    if (zone.size() == 5 && is_digit(zone[1]) && is_digit(zone[2]) && is_digit(zone[3]) &&
        is_digit(zone[4])) {
      return std::string(zone.substr(0, 3)) + ":" + std::string(zone.substr(3));
    }
  }
  return std::string(zone);
}

Result<Value> datetime_with_offset_suffix(std::string_view text) {
  const std::size_t split = text.find_last_of("+-Z");
  // A usable sign or "Z" cannot sit in the first five characters, which hold a four-digit year and
  // its dash.
  if (split == std::string_view::npos || split < 5) {
    return std::unexpected(invalid_datetime_string(text, "missing timezone"));
  }
  std::string zone_text = "+00:00";
  if (text[split] != 'Z') {
    std::string_view zone = text.substr(split);
    zone = zone.substr(0, zone.find('['));
    zone_text = normalised_zone_text(zone);
  }
  const std::string_view datetime_text = text.substr(0, split);
  const std::size_t t = datetime_text.find('T');
  // Also catches a split at a dash of the date: "2020-01-15T10:30" has its last sign at index 7,
  // which leaves "2020-01" on the left.
  if (t == std::string_view::npos) {
    return std::unexpected(invalid_datetime_string(text, "must contain 'T' separator"));
  }
  const Result<CivilDateTime> local =
      local_from_parts(text, datetime_text.substr(0, t), datetime_text.substr(t + 1));
  if (!local) return std::unexpected(local.error());
  const Result<std::int32_t> offset = parse_timezone_offset(zone_text);
  if (!offset) return std::unexpected(offset.error());
  std::optional<DateTimeValue> value = at_offset(*local, *offset);
  if (!value) {
    return std::unexpected(
        QueryError::invalid_argument("Ambiguous datetime for timezone: " + std::string(text)));
  }
  return Value::datetime(std::move(*value));
}

Result<Value> datetime_from_text(std::string_view text) {
  if (std::optional<DateTimeValue> value = parse_rfc3339(text)) {
    return Value::datetime(std::move(*value));
  }
  if (text.find('[') != std::string_view::npos && !text.empty() && text.back() == ']') {
    if (std::optional<Result<Value>> value = datetime_with_zone_name(text))
      return std::move(*value);
  }
  return datetime_with_offset_suffix(text);
}

}  // namespace

Result<Value> fn_datetime(std::span<Value> arguments) {
  if (arguments.size() > 1) return std::unexpected(takes_zero_or_one("datetime"));
  if (arguments.empty())
    return Value::datetime(DateTimeValue{statement_utc_datetime(), 0, nullptr});
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String:
      return datetime_from_text(*argument.as_string());
    case ValueKind::Map:
      return datetime_from_map(*argument.as_map());
    case ValueKind::DateTime:
      return argument;
    case ValueKind::LocalDateTime:
      // Offset 0: the wall-clock reading is the UTC instant, always representable.
      return Value::datetime(DateTimeValue{argument.as_local_datetime()->datetime, 0, nullptr});
    default:
      return std::unexpected(QueryError::invalid_argument(
          "datetime() requires a string, map, DateTime, or LocalDateTime"));
  }
}

}  // namespace tarn
