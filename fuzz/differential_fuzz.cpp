// Every shortcut against the clause-by-clause interpreter: each input is run as a generated
// query and as raw text, each form twice, once with the full executor and once through the
// interpreter alone, on two fresh copies of the fixture graph. Any difference in the columns,
// the rows and their order, the error text, the statistics or the store afterwards is a finding.
// A statement stopped by the time budget (or out of memory) on either side proves nothing; so
// does one that reads the wall clock outside the statement clock (rand, timestamp), which is
// not run. The statement clock is pinned, so both runs see one "now".
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "executor/functions/statement_clock.h"
#include "fixture_graph.h"
#include "graph/storage.h"
#include "query_generator.h"
#include "result/value.h"

namespace tarn::fuzz {
namespace {

[[noreturn]] void difference(std::string_view what, std::string_view query, const std::string& fast,
                             const std::string& reference) {
  std::fprintf(stderr,
               "the shortcuts and the interpreter differ: %.*s\nquery: %.*s\nfast:      "
               "%s\nreference: %s\n",
               static_cast<int>(what.size()), what.data(), static_cast<int>(query.size()),
               query.data(), fast.c_str(), reference.c_str());
  std::abort();
}

bool inconclusive(const std::expected<ExecutionResult, EngineError>& outcome) {
  if (outcome) return false;
  const QueryError* error = outcome.error().query_error();
  return error != nullptr && (error->kind() == QueryErrorKind::Interrupted ||
                              (error->kind() == QueryErrorKind::InternalError &&
                               error->detail() == QueryError::out_of_memory().detail()));
}

// The columns, then each row's value under each column by name (a row may lack a column),
// one line per row in order; or the error text.
std::string answer_text(const std::expected<ExecutionResult, EngineError>& outcome) {
  if (!outcome) return "error: " + outcome.error().text();
  std::string text = "columns:";
  for (const std::string& column : outcome->columns) text += " " + column;
  for (const Row& row : outcome->rows) {
    text += "\n ";
    for (const std::string& column : outcome->columns) {
      const Value* value = row.find(column);
      text += ' ';
      if (value == nullptr) {
        text += "<absent>";
      } else {
        append_value_debug(text, *value);
      }
    }
  }
  return text;
}

std::string statistics_text(const QueryStatistics& statistics) {
  return std::to_string(statistics.nodes_created) + " " + std::to_string(statistics.nodes_deleted) +
         " " + std::to_string(statistics.relationships_created) + " " +
         std::to_string(statistics.relationships_deleted) + " " +
         std::to_string(statistics.properties_set) + " " + std::to_string(statistics.labels_added) +
         " " + std::to_string(statistics.labels_removed);
}

// Every node and relationship with its id, labels or type, ends and properties, read by the
// interpreter alone.
std::string store_text(GraphStorage& storage) {
  std::string text;
  for (std::string_view dump :
       {"MATCH (n) RETURN id(n), labels(n), properties(n)",
        "MATCH (a)-[r]->(b) RETURN id(r), id(a), id(b), type(r), properties(r)"}) {
    auto read = run_with_budget(storage, dump, true);
    text += answer_text(read);
    text += '\n';
  }
  return text;
}

UtcInstant pinned_now() { return UtcInstant(std::chrono::seconds(1700000000)); }

bool reads_wall_clock(std::string_view query) {
  std::string lower(query);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("rand") != std::string::npos || lower.find("timestamp") != std::string::npos;
}

void compare_both_ways(std::string_view query) {
  if (reads_wall_clock(query)) return;
  const ScopedClockSource pinned(&pinned_now);
  GraphStorage fast_store;
  GraphStorage reference_store;
  make_fixture_graph(fast_store);
  make_fixture_graph(reference_store);
  const auto fast = run_with_budget(fast_store, query, false);
  const auto reference = run_with_budget(reference_store, query, true);
  if (inconclusive(fast) || inconclusive(reference)) return;
  const std::string fast_answer = answer_text(fast);
  const std::string reference_answer = answer_text(reference);
  if (fast_answer != reference_answer) {
    difference("answer", query, fast_answer, reference_answer);
  }
  if (fast) {
    const std::string fast_counts = statistics_text(fast->statistics);
    const std::string reference_counts = statistics_text(reference->statistics);
    if (fast_counts != reference_counts) {
      difference("statistics", query, fast_counts, reference_counts);
    }
  }
  const std::string fast_contents = store_text(fast_store);
  const std::string reference_contents = store_text(reference_store);
  if (fast_contents != reference_contents) {
    difference("store afterwards", query, fast_contents, reference_contents);
  }
}

}  // namespace
}  // namespace tarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string query = tarn::fuzz::generate_query(std::span<const std::uint8_t>(data, size));
  if (std::getenv("TARN_FUZZ_PRINT") != nullptr) std::fprintf(stderr, "%s\n", query.c_str());
  tarn::fuzz::compare_both_ways(query);
  tarn::fuzz::compare_both_ways(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
