// Numeric offsets in their four layouts, and zone names through the zone database.
#include "executor/functions/temporal_offset.h"

#include <charconv>
#include <optional>
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_zone.h"

namespace tarn {
namespace {

// Turns a zone text into seconds east of UTC. parse_timezone_offset sends a text with a leading
// sign to numeric_offset, which picks the layout by colons and then by length; other texts except
// "Z" are looked up as zone names. Numeric offsets are limited to less than a day on the summed
// seconds, not piece by piece. Failures are worded by offset_error, which names the part and the
// piece that could not be read.
QueryError offset_error(std::string_view what, std::string_view piece) {
  std::string text = "Invalid timezone offset";
  text += what;
  text += ": ";
  text += piece;
  return QueryError::invalid_argument(std::move(text));
}

// A signed 32-bit decimal: optional sign, at least one digit, nothing else.
std::optional<std::int32_t> parse_int32(std::string_view piece) {
  // from_chars does not accept a leading "+", so it is dropped before the call.
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  const std::string_view digits = !piece.empty() && piece[0] == '-' ? piece.substr(1) : piece;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars reads the "-" itself.
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Up to three pieces between colons (empty pieces kept); the piece count, 4 for "more".
int split_colons(std::string_view text, std::string_view (&pieces)[3]) {
  int count = 0;
  while (true) {
    const std::size_t colon = text.find(':');
    // Tested before the store, so a fourth piece cannot write past the array: "1:2:3:4" fills
    // three entries and then returns 4.
    if (count == 3) return 4;
    pieces[count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) return count;
    text.remove_prefix(colon + 1);
  }
}

Result<std::int64_t> numeric_offset(std::string_view text) {
  // The caller has already checked that the text starts with a sign, so text[0] exists.
  const std::int64_t sign = text[0] == '-' ? -1 : 1;
  const std::string_view rest = text.substr(1);
  if (rest.find(':') != std::string_view::npos) {
    std::string_view pieces[3];
    const int count = split_colons(rest, pieces);
    // With more than three pieces the text goes on to the length checks: "+1:2:3:4" has eight
    // bytes, fits no layout and ends as a format error.
    if (count == 2 || count == 3) {
      const auto hours = parse_int32(pieces[0]);
      if (!hours) return std::unexpected(offset_error(" hours", pieces[0]));
      const auto minutes = parse_int32(pieces[1]);
      if (!minutes) return std::unexpected(offset_error(" minutes", pieces[1]));
      std::int64_t seconds = 0;
      if (count == 3) {
        const auto parsed = parse_int32(pieces[2]);
        if (!parsed) return std::unexpected(offset_error(" seconds", pieces[2]));
        seconds = *parsed;
      }
      // The sign covers the whole sum, so "-05:30" is -(18000 + 1800) = -19800. The pieces are
      // widened to 64 bits first because a 32-bit hour count times 3600 may not fit in 32 bits.
      return sign * (std::int64_t{*hours} * 3600 + std::int64_t{*minutes} * 60 + seconds);
    }
  }
  // A sign and two digits: "+05" is 18000. "+5" has only two bytes and matches no layout.
  if (text.size() == 3) {
    const auto hours = parse_int32(rest);
    if (!hours) return std::unexpected(offset_error(" hours", rest));
    return sign * std::int64_t{*hours} * 3600;
  }
  if (text.size() == 5) {
    // Cut by bytes: when the cut falls inside a multi-byte character the pieces are not text,
    // so the whole text is named instead.
    for (char c : rest) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        return std::unexpected(offset_error(" format", text));
      }
    }
    // "-0530" is cut into "05" and "30", which gives -19800, the same as "-05:30".
    const auto hours = parse_int32(rest.substr(0, 2));
    if (!hours) return std::unexpected(offset_error(" hours", rest.substr(0, 2)));
    const auto minutes = parse_int32(rest.substr(2, 2));
    if (!minutes) return std::unexpected(offset_error(" minutes", rest.substr(2, 2)));
    return sign * (std::int64_t{*hours} * 3600 + std::int64_t{*minutes} * 60);
  }
  return std::unexpected(offset_error(" format", text));
}

}  // namespace

bool looks_like_offset(std::string_view text) {
  return text == "Z" || (!text.empty() && (text[0] == '+' || text[0] == '-'));
}

Result<std::int32_t> parse_timezone_offset(std::string_view text) {
  if (text == "Z") return 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const Result<std::int64_t> offset = numeric_offset(text);
    if (!offset) return std::unexpected(offset.error());
    // Checked while still 64 bits wide, before the narrowing cast. "+23:59:59" is 86399 and
    // passes; "+24:00" is 86400 and does not.
    if (*offset < -86399 || *offset > 86399) return std::unexpected(offset_error("", text));
    return static_cast<std::int32_t>(*offset);
  }
  // An empty text also gets this far, since it is neither "Z" nor signed.
  const std::optional<ZoneHandle> zone = find_zone(text);
  if (!zone) return std::unexpected(offset_error("", text));
  // A zone with daylight saving has no single offset, so the same name can give different results
  // for statements run at different times of the year.
  return zone_offset_at(*zone, statement_utc_datetime());
}

}  // namespace tarn
