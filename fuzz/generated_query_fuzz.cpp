// Queries derived from the grammar's rules, steered by the input bytes: they parse, so the
// executor is reached deeply; each runs against the fixture graph like any query text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fixture_graph.h"
#include "query_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string query = tarn::fuzz::generate_query(std::span<const std::uint8_t>(data, size));
  // To see which query a finding's bytes stand for: run the target on the file with this set.
  if (std::getenv("TARN_FUZZ_PRINT") != nullptr) std::fprintf(stderr, "%s\n", query.c_str());
  tarn::fuzz::run_against_fixture_graph(query);
  return 0;
}
