// Queries derived from the grammar's rules, steered by the input bytes: they parse, so the
// executor is reached deeply; each runs against the fixture graph like any query text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fixture_graph.h"
#include "query_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarn::fuzz::run_against_fixture_graph(
      tarn::fuzz::generate_query(std::span<const std::uint8_t>(data, size)));
  return 0;
}
