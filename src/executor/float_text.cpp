// Positional float text from the shortest round-trip digits.
#include "executor/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarn {

// Rewrites the shortest scientific digits without an exponent: the sign is split off, the digits
// are gathered without their dot, and the exponent then decides where the decimal point falls and
// how many zeros pad the gap.
std::string positional_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Scientific form gives the shortest digits and a decimal exponent: d.ddddde[+-]xx.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  // The value is 0.digits * 10^(exponent + 1).
  const int point = exponent + 1;
  // 0.05 is 5e-02, so point is -1 and one zero goes between "0." and the 5.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1e21 has the one digit 1 and point 22, so 21 zeros follow and no dot.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 12.5 has digits 125 and point 2, which gives 12, the dot, then 5.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace tarn
