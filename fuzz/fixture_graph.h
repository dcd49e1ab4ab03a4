// What the executing fuzz targets share: one query run against a small fixed graph, then the
// checks that must hold whatever the query was.
#pragma once

#include <string_view>

namespace tarn::fuzz {

// Runs `query` with a few parameters against a fresh copy of the fixture graph. Aborts (a
// finding) when the store's self-check fails afterwards or the store cannot be read; internal
// errors are reported on stderr; any other error is an ordinary outcome. A statement still
// running after two seconds is interrupted.
void run_against_fixture_graph(std::string_view query);

}  // namespace tarn::fuzz
