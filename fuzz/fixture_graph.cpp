#include "fixture_graph.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "graph/storage.h"
#include "graph/types.h"
#include "lib/engine.h"
#include "result/value.h"

namespace tarn::fuzz {
namespace {

[[noreturn]] void finding(std::string_view what, std::string_view query,
                          const std::string& detail) {
  std::fprintf(stderr, "%.*s\nquery: %.*s\n%s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(query.size()), query.data(), detail.c_str());
  std::abort();
}

PropertyMap properties(std::initializer_list<std::pair<std::string_view, Value>> entries) {
  PropertyMap map;
  for (const auto& [key, value] : entries) map.set(key, value_to_property(value));
  return map;
}

// Two labels, two relationship types, a cycle, a self-loop and properties of several kinds:
// enough for patterns, variable-length paths, MERGE and DELETE to find something. Made through
// the store's own interface, so the query under test is the only query that runs on it.
void make_fixture(GraphStorage& storage) {
  const std::string a_label[] = {"A"}, b_label[] = {"B"}, both[] = {"A", "B"};
  const NodeId a = storage.insert_node(
      a_label, properties({{"k", Value::integer(1)},
                           {"v", Value::string("x")},
                           {"l", Value::list({Value::integer(1), Value::integer(2)})}}));
  const NodeId b = storage.insert_node(
      b_label, properties({{"k", Value::integer(3)}, {"f", Value::floating(1.5)}}));
  const NodeId c = storage.insert_node(both, properties({{"v", Value::string("y")}}));
  (void)storage.insert_node({}, properties({{"k", Value::integer(4)}}));
  const bool made =
      storage.insert_relationship(a, b, "R", properties({{"k", Value::integer(2)}})) &&
      storage.insert_relationship(a, c, "S", {}) &&
      storage.insert_relationship(c, a, "R", properties({{"k", Value::integer(1)}})) &&
      storage.insert_relationship(b, b, "S", {});
  if (!made) finding("the fixture graph cannot be made", "", "");
}

// An internal error is a fault, but not one that harms the store or the process: each kind is
// reported once per process, with the first query that met it, on stderr or appended to the
// file TARN_FUZZ_REPORT names, and the run goes on. Set TARN_FUZZ_INTERNAL_ERRORS_ARE_FATAL to
// stop at the first instead.
void report_internal_error(std::string_view query, const QueryError& error) {
  if (error.detail().ends_with(" is not supported yet")) return;  // a feature still being built
  // The internal errors the language itself defines: count(*) outside an aggregating
  // projection, an updating clause inside EXISTS.
  for (std::string_view defined : {"count(*) not supported in basic evaluator",
                                   "Mutating clause in read-only EXISTS subquery"}) {
    if (error.detail() == defined) return;
  }
  static std::set<std::string> seen;
  if (!seen.insert(error.detail()).second) return;
  if (std::getenv("TARN_FUZZ_INTERNAL_ERRORS_ARE_FATAL") != nullptr)
    finding("internal error", query, error.text());
  const char* report_path = std::getenv("TARN_FUZZ_REPORT");
  std::FILE* report = report_path != nullptr ? std::fopen(report_path, "a") : nullptr;
  std::fprintf(report != nullptr ? report : stderr, "internal error: %s\n  query: %.*s\n",
               error.text().c_str(), static_cast<int>(query.size()), query.data());
  if (report != nullptr) std::fclose(report);
}

ParameterMap parameters() {
  ParameterMap map;
  map.emplace("p", Value::integer(1));
  map.emplace("s", Value::string("x"));
  map.emplace("l", Value::list({Value::integer(1), Value::integer(2)}));
  return map;
}

// A statement may legitimately run for as long as its input asks (a range of millions of
// elements, say); the harness stops it after a budget as a caller would, so that the fuzzer's
// own timeout only catches work the engine cannot be stopped in.
constexpr std::chrono::seconds statement_budget{2};
std::chrono::steady_clock::time_point statement_deadline;

bool past_statement_deadline() { return std::chrono::steady_clock::now() > statement_deadline; }

}  // namespace

void make_fixture_graph(GraphStorage& storage) { make_fixture(storage); }

std::expected<ExecutionResult, EngineError> run_with_budget(GraphStorage& storage,
                                                            std::string_view query,
                                                            bool reference_only) {
  statement_deadline = std::chrono::steady_clock::now() + statement_budget;
  return execute_with_params(storage, query, parameters(), past_statement_deadline, reference_only);
}

void run_against_fixture_graph(std::string_view query) {
  GraphStorage storage;
  make_fixture(storage);
  auto outcome = run_with_budget(storage, query, kReferenceOnlyByDefault);
  if (!outcome) {
    const QueryError* error = outcome.error().query_error();
    if (error != nullptr && error->kind() == QueryErrorKind::InternalError)
      report_internal_error(query, *error);
  }
  if (auto checked = storage.check_invariants(); !checked)
    finding("store self-check failed", query, checked.error());
  // The store stays usable after whatever the query did.
  if (auto read = execute_with_params(storage, "MATCH (n) RETURN n", {}); !read)
    finding("the store cannot be read after the query", query, read.error().text());
}

}  // namespace tarn::fuzz
