// Any query text, executed against the small fixture graph; the store must agree with itself
// afterwards.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixture_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarn::fuzz::run_against_fixture_graph(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
