// hop-aggregate: an aggregating RETURN over the matches of one hop whose every item reads a
// match only through its three records: a grouping item is a stored property of the start,
// the relationship or the far node, or one of those records; an aggregate is count(*), a count
// (DISTINCT or not) of a record, or count, sum, avg, min or max (DISTINCT or not) of such a
// property. The walk over the hop (match/hop_aggregate.h) reads those properties and ids for a
// run of matches at a time and hands the run to the aggregating stream
// (ProjectionStream::add_hop_run), which files each match as add_match would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "executor/project/integer_program.h"
#include "graph/property_block.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Projection;
}

struct HopNames;

// One of the three records of a match.
enum class HopEnd : std::uint8_t { Start, Relationship, Far };

// A stored property of one end, read once per match. With a program (a computed grouping
// item, its own property), the walk hands on the program's answer over an Integer entry (null
// where the arithmetic gives null) and a null entry as null; an entry of another kind sends the
// query to the general road.
struct HopProperty {
  HopEnd end = HopEnd::Start;
  std::string key;
  std::optional<IntegerProgram> program;
};

// What one item reads of a match: a property (an index into HopItems::properties), a record's
// id (an index into HopItems::records), or nothing (count(*)).
struct HopRead {
  enum class Kind : std::uint8_t { Rows, Record, Property } kind = Kind::Rows;
  std::size_t at = 0;
};

struct HopItems {
  std::vector<HopProperty> properties;  // each read once per match, in this order
  std::vector<HopEnd> records;          // each end whose id is read per match
  std::vector<HopRead> keys;            // per grouping item, in item order
  std::vector<HopRead> aggregates;      // per aggregate call, in item order
  // hop-slot-order: the answer cannot show the order the matches come in while the properties
  // `integers` names (by index) read an Integer or null on every match: no grouping item, or
  // each one a property the ORDER BY sorts by (two groups never tie then), and the aggregates
  // counts, or sums, averages, minima and maxima of Integers (exact in any order).
  // Or each grouping item such a property or the start record: the groups then come in the
  // order of their starts (ProjectionStream::order_groups_by_walk).
  bool order_free = false;
  std::vector<std::size_t> integers;
  // The first grouping item that is the start record, if any; and whether every grouping item
  // is it or a property of the start, so that the start alone decides a match's group.
  std::optional<std::size_t> start_key;
  bool keys_of_start = false;
};

// A run of matches in match order: the entry of each of HopItems::properties over the run's
// matches (property p of match m at p * stride + m), and the id of each of HopItems::records
// laid out the same way.
struct HopRun {
  std::size_t matches = 0;
  std::size_t stride = 0;  // at least `matches`
  std::span<const StoredProperty> entries;
  std::span<const std::uint64_t> ids;
};

// The reads of `projection` over the hop `names` names, when every item is of the shape above,
// every ORDER BY key reads only the projection's columns (none of them a name of the hop) and
// SKIP and LIMIT read no variable; none otherwise. A `v.key` name the scope binds is what the
// general evaluation would read, so the scope must bind none.
std::optional<HopItems> hop_items(StatementRuntime& runtime, const ast::Projection& projection,
                                  const HopNames& names);

}  // namespace tarn
