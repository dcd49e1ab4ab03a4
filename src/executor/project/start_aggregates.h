// start-aggregates: an aggregating RETURN fed the matches of one hop out of many start nodes
// (an optional match over start nodes, hop-batches), where all of a start's matches fall in the
// start's group: every grouping item reads nothing the hop binds beyond the start. The stream
// then takes a start's matches at once (ProjectionStream::add_start_matches): the group found
// once, each count(*) and count of a variable the match binds grown by the number of matches,
// and each aggregate of a stored property of the far node fed that property's entries in match
// order, read from the far label's property columns the hop's window reads, no match visited.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarn {

namespace ast {
struct Projection;
}

// How one aggregating item of the RETURN grows over a start's matches, in item order.
struct StartAggregate {
  // Grows by the number of matches (count(*), or count(v) of a variable every match binds), or
  // is fed the far node's stored property `key`, one entry per match.
  enum class Kind { Matches, FarProperty } kind = Kind::Matches;
  std::string key;
  // Matches: a count that a start's padded row grows too (count(*), count of the start).
  bool counts_padded_row = true;
};

// The names of the hop `(start)-[relationship]->(far)` and its path, when written.
struct HopNames {
  std::string start;
  std::optional<std::string> relationship;
  std::optional<std::string> far;
  std::optional<std::string> path;
};

// The aggregates of `projection`, one per aggregating item in item order, when it can take a
// start's matches at once: it streams its groups (can_stream_groups), every grouping item reads
// only the start and names the hop does not bind and gives one value per start
// (plan/stable_expression.h), and every aggregate is count(*), count(v) without DISTINCT of a
// variable the hop binds, or an aggregate call whose first operand is `far.key`.
std::optional<std::vector<StartAggregate>> start_aggregates(const ast::Projection& projection,
                                                            const HopNames& names);

// The keys of the FarProperty aggregates, in their order: the entries a window reads.
std::vector<std::string> far_property_keys(const std::vector<StartAggregate>& aggregates);

}  // namespace tarn
