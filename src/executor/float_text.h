// The positional float text used when an unnamed expression names its column: the shortest
// digits that read back as the same number, never an exponent, no fraction when integral.
#pragma once

#include <string>

namespace tarn {

// 2.0 -> "2", 0.5 -> "0.5", 1e21 -> "1000000000000000000000", 1e-7 -> "0.0000001",
// -0.0 -> "-0", NaN -> "NaN", infinities -> "inf" / "-inf".
std::string positional_float_text(double value);

}  // namespace tarn
