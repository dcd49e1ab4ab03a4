// The bounds on what one function call may build, checked before the memory is asked for, so
// a call such as range(0, 10^15) is refused at once with a clear error instead of exhausting
// memory (or wrapping a size computation).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/limits.h"
#include "result/error.h"

namespace tarn {

// The most elements one call may put in a list, and the most bytes in a text (base/limits.h).
inline constexpr std::size_t kMaxListElements = limits::kMaxListElements;
inline constexpr std::size_t kMaxTextBytes = limits::kMaxTextBytes;

// Ok when a list of `elements` elements may be built; otherwise InvalidArgument
// "<fn>() would build a list of <elements> elements, more than the limit of 100000000".
// The count is 128 bits wide so callers compute it without overflow.
[[nodiscard]] Result<void> check_list_elements(std::string_view function,
                                               unsigned __int128 elements);

// Ok when a text of `bytes` bytes may be built; otherwise InvalidArgument
// "<fn>() would build a text of <bytes> bytes, more than the limit of 1000000000".
[[nodiscard]] Result<void> check_text_bytes(std::string_view function, unsigned __int128 bytes);

// The same bounds on what `+` builds: InvalidArgument "list concatenation would build a list of
// <elements> elements, more than the limit of 100000000", and "text concatenation would build
// a text of <bytes> bytes, more than the limit of 1000000000".
[[nodiscard]] Result<void> check_joined_list_elements(unsigned __int128 elements);
[[nodiscard]] Result<void> check_joined_text_bytes(unsigned __int128 bytes);

}  // namespace tarn
