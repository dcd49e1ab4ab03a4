// The planner's choices, read from the plan's debug text: for every rule a query that takes it
// and a near miss that must not (a LIMIT after an expression that can fail does not stop the
// search; an OPTIONAL MATCH narrows no part), so a rule that widens or narrows shows here.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>

#include <string>
#include <string_view>

#include "ast/builder.h"
#include "ast/statement.h"
#include "executor/clauses/procedures.h"
#include "executor/functions/registry.h"
#include "executor/plan/plan_text.h"
#include "executor/plan/planner.h"
#include "executor/runtime/runtime.h"
#include "grammar/parser.h"
#include "graph/storage.h"

namespace tarn {
namespace {

struct PlanCase {
  std::string_view query;
  std::string_view plan;
};

// Grouped by the rule each pair shows; kernels of counted-match first.
constexpr PlanCase kPlanCases[] = {
    // counted-match, one kernel per shape of the projection over one MATCH.
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE b.age > 3 RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [count-per-far-node, compiled-expression]\n"},
    // count-per-far-node: a plain count of one directed hop whose far node alone is tested (a
    // label, a WHERE that cannot fail) takes the far nodes one by one; not a WHERE that reads
    // the start or may fail, nor a hop of both directions.
    {"MATCH (a)<-[:KNOWS]-(f:Person) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a)<-[:KNOWS]-(f:Person) [count-per-far-node]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE b.age > a.age RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE b.age / 2 > 3 RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a)-[:KNOWS]-(f:Person) WHERE (f)-->() RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a)-[:KNOWS]-(f:Person) WHERE … [where-during-search, compiled-expression, "
     "semi-join]\n"},
    // hop-ends-where: the one-hop counts decide a WHERE of the relationship's and both ends'
    // stored properties on their entries (comparisons of two properties or with a constant,
    // AND / OR / XOR / NOT), either direction, counted or grouped by either end; not a WHERE
    // that may fail, reads a value that is not a property, or seeks its start in the index.
    {"MATCH (a:Person)<-[r:KNOWS]-(b:Person) WHERE (r.since > b.age OR NOT a.age < 40) "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)<-[r:KNOWS]-(b:Person) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]-(b) WHERE a.age < b.age XOR r.since = 3 "
     "RETURN b.name AS name, count(*) AS c",
     "Return name, c [counted-match: grouped-far-node-count]\n"
     "  Match (a:Person)-[r:KNOWS]-(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE a.age < b.age RETURN a.id AS id, count(*) AS c",
     "Return id, c [counted-match: grouped-one-hop-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression, "
     "start-tallies-in-slot-order]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE a.age + 1 < b.age RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE a = b RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE a.id = $x AND a.age < b.age RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-index-seek, where-during-search, "
     "compiled-expression]\n"},
    // two-hop-count: a plain count of two directed hops walks the lists without the matcher,
    // its WHERE conjuncts reading at most two of the nodes; a chain may close on its start, and
    // fixed-length-as-hops takes a step of exactly two; a start the index seeks is taken from
    // it. Not a conjunct that may fail or reads all three nodes or a relationship, a hop of
    // both directions, nor a step of one or two.
    {"MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person) WHERE a.age = $lo AND "
     "c.age = $lo RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person) WHERE … [where-index-seek, "
     "two-hop-count, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(a) WHERE a.id < b.id RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(a) WHERE … [two-hop-count, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)<-[:KNOWS]-()-[r:KNOWS]->(c) RETURN count(r) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)<-[:KNOWS]-()-[r:KNOWS]->(c) [two-hop-count]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b)<-[:KNOWS]-(c) WITH count(*) AS n RETURN n + 1 AS m",
     "Return m\n"
     "  With n [first-with-rows: chain-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b)<-[:KNOWS]-(c) [two-hop-count]\n"},
    {"MATCH (a:Person)-[:KNOWS*2]->(c:Person) WHERE a.age = c.age RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS*2]->(c:Person) WHERE … [two-hop-count, fixed-length-as-hops, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS*1..2]->(c:Person) WHERE a.age = c.age RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS*1..2]->(c:Person) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS*2]-(c:Person) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS*2]-(c:Person)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE a.age / 0 = c.age RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE a.age < b.age OR b.age < c.age "
     "RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(c) WHERE r.since > 3 RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]-(b)-[:KNOWS]->(a) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]-(b)-[:KNOWS]->(a)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE a.id = $lo AND c.age > 3 "
     "RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-index-seek, "
     "two-hop-count, compiled-expression]\n"},
    // A middle node the index seeks: where it finds few nodes, the matcher counts from the
    // starts that reach them instead.
    {"MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = $lo RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE … [where-index-seek, "
     "starts-reaching-bound-node, two-hop-count, compiled-expression]\n"},
    // three-hop-count: a plain count of three directed hops meets in the middle, in any mix of
    // directions, its WHERE conjuncts each reading one node (the middle ones too). Not a
    // conjunct across two nodes, a node named twice, a hop of both directions, nor four hops.
    {"MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person)-[:KNOWS]->(d:Person) "
     "WHERE a.age = $lo AND d.age = $lo RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person)-[:KNOWS]->(d:Person) WHERE … "
     "[where-index-seek, three-hop-count, compiled-expression]\n"},
    {"MATCH (a)<-[:KNOWS]-(b)-[r]->(c:Person)<-[:KNOWS]-(d) WHERE b.age > 3 RETURN count(r) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a)<-[:KNOWS]-(b)-[r]->(c:Person)<-[:KNOWS]-(d) WHERE … [three-hop-count, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b)<-[:KNOWS]-(c)-[:KNOWS]->(d) WITH count(*) AS n "
     "RETURN n + 1 AS m",
     "Return m\n"
     "  With n [first-with-rows: chain-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b)<-[:KNOWS]-(c)-[:KNOWS]->(d) [three-hop-count]\n"},
    {"MATCH (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d) WHERE a.age < d.age "
     "RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(a) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(a)\n"},
    {"MATCH (a)-[:KNOWS]->(b)-[:KNOWS]-(c)-[:KNOWS]->(d) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a)-[:KNOWS]->(b)-[:KNOWS]-(c)-[:KNOWS]->(d)\n"},
    {"MATCH (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d)-[:KNOWS]->(e) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d)-[:KNOWS]->(e)\n"},
    // start-tallies-in-slot-order: counts by the start node under a WHERE the one-hop count
    // decides tally the starts over the relationships in slot order; not without a WHERE (the
    // lists' lengths answer), nor grouped by the far node.
    {"MATCH (a:Person)<-[r:KNOWS]-() WHERE r.since > 2015 RETURN a.id AS id, count(*) AS c "
     "ORDER BY c DESC LIMIT 10",
     "Return id, c ORDER BY … LIMIT … [counted-match: grouped-one-hop-count, "
     "bounded-selection]\n"
     "  Match (a:Person)<-[r:KNOWS]-() WHERE … [start-tallies-in-slot-order, "
     "where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)<-[r:KNOWS]-() RETURN a.id AS id, count(*) AS c ORDER BY c DESC LIMIT 10",
     "Return id, c ORDER BY … LIMIT … [counted-match: grouped-one-hop-count, "
     "bounded-selection]\n"
     "  Match (a:Person)<-[r:KNOWS]-()\n"},
    {"MATCH ()-[r:KNOWS]->(a:Person) WHERE r.since > 2015 RETURN a.id AS id, count(*) AS c",
     "Return id, c [counted-match: grouped-far-node-count]\n"
     "  Match ()-[r:KNOWS]->(a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    // kept-subquery-match: an EXISTS the WHERE runs keeps its body's first MATCH of one chain
    // across the rows, under NOT and beside other conditions; not one decided on adjacency, nor
    // a body that starts with another clause.
    {"MATCH (p:Person) WHERE p.age > 3 AND NOT EXISTS { MATCH (p)-[:KNOWS]->(f) "
     "WHERE f.age < p.age + 1 / (f.age - 3) } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, "
     "kept-subquery-match]\n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:KNOWS]->(f) } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join]\n"},
    {"MATCH (p:Person) WHERE EXISTS { UNWIND [1] AS x MATCH (p)-[:KNOWS]->(f) "
     "WHERE f.age > x } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"},
    // column-scan: a WHERE of in-place leaves of the one node a streamed walk finds, decided
    // over the store's property columns, a leaf testing a property or a text function of it
    // computed on the bytes; not one with a leaf that is no constant's test, or that tests a
    // function the bytes do not answer, nor a chain with a hop.
    {"MATCH (p:Person) WHERE NOT p.age IN [1, 2] OR p.name STARTS WITH 'A' RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p) WHERE p.age > 3 RETURN p.name AS name",
     "Return name [counted-match: stream, compiled-expression]\n"
     "  Match (p) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WHERE p.age > size(p.name) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person) WHERE toUpper(trim(p.name)) STARTS WITH 'A' OR size(p.name) > $lo "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WHERE reverse(p.name) = 'a' OR left(p.name, p.age) = 'a' "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"},
    // Integer arithmetic with constants over a property (or its size) is a leaf of the scan
    // too; arithmetic over two properties is not.
    {"MATCH (p:Person) WHERE p.age < $lo OR (p.id % 10) * 2 = 0 OR size(p.name) % 2 = 1 "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WHERE p.age < $lo OR p.id % p.age = 0 RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person), (b:City) RETURN count(*) AS c",
     "Return c [counted-match: product-of-unconnected-parts]\n"
     "  Match (a:Person), (b:City)\n"},
    // count-across-parts: counts over unconnected parts under a WHERE that joins them, each
    // part matched once under its own conjuncts (here sought in the index), the joining ones
    // decided over the parts' entries; three parts too, and ahead of the split where no
    // equality joins the parts. Not a joining conjunct that may fail, one that reads a
    // relationship, a DISTINCT count, nor a projection other than counts.
    {"MATCH (a:Person), (b:Person) WHERE a.age = 42 AND b.age = 42 AND a.id < b.id "
     "RETURN count(*) AS n",
     "Return n [counted-match: joined-parts-count, count-across-parts]\n"
     "  Match (a:Person), (b:Person) WHERE … [where-index-seek]\n"},
    {"MATCH (a:Person), (b:City), (c) WHERE a.age < b.size AND c.id > b.size RETURN count(*) AS n",
     "Return n [counted-match: joined-parts-count, count-across-parts]\n"
     "  Match (a:Person), (b:City), (c) WHERE …\n"},
    {"MATCH (a:Person), (b:Person) WHERE a.age = 3 AND b.age / a.id > 1 RETURN count(*) AS n",
     "Return n\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(), (b:Person) WHERE r.since < b.age RETURN count(*) AS n",
     "Return n\n"
     "  Match (a:Person)-[r:KNOWS]->(), (b:Person) WHERE …\n"},
    {"MATCH (a:Person), (b:Person) WHERE a.id < b.id RETURN count(DISTINCT a) AS n",
     "Return n\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person), (b:Person) WHERE a.id < b.id RETURN a.age AS k, count(*) AS n",
     "Return k, n\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN a, count(*) AS c",
     "Return a, c [counted-match: grouped-one-hop-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    // hop-aggregate: aggregates over one hop's records and their stored properties take runs
    // of matches; hop-slot-order takes them in slot order first where no order can show (no
    // grouping item, or each one sorted by). Not a key of first-seen groups left unsorted, a
    // sort by the counts alone, a WHERE, a collect.
    {"MATCH (:Person)-[r:KNOWS]->(:Person) RETURN min(r.since) AS lo, max(r.since) AS hi, "
     "avg(r.since) AS mean",
     "Return lo, hi, mean [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (:Person)-[r:KNOWS]->(:Person)\n"},
    {"MATCH (a:Person)-[:KNOWS]-(b) RETURN b.age AS age, sum(a.age) AS s, count(DISTINCT b) AS d "
     "ORDER BY age DESC",
     "Return age, s, d ORDER BY … [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (a:Person)-[:KNOWS]-(b)\n"},
    // A WITH that repeats the one before it is dropped; not one that renames a column.
    {"MATCH (p:Person)-[r:KNOWS]->() WITH p, sum(r.since) AS s WITH p, s RETURN max(s) AS m",
     "Rewritten [drop-repeating-with]\n"
     "  Return m\n"
     "    With p, s [first-with-rows: hop-aggregate, hop-slot-order, skip-unread-columns]\n"
     "      Match (p:Person)-[r:KNOWS]->()\n"},
    {"MATCH (p:Person) WITH p.age AS a, count(*) AS n WITH a AS age, n RETURN max(n) AS m",
     "Return m\n"
     "  With age, n\n"
     "    With a, n [first-with-rows: stream, compiled-expression]\n"
     "      Match (p:Person) [column-aggregate]\n"},
    // Grouped by the start itself, the groups are put in their starts' order after the walk;
    // not by the far node, whose groups that order does not give.
    {"MATCH (p:Person)-[r:KNOWS]->() WITH p, sum(r.since) AS s RETURN max(s) AS m",
     "Return m\n"
     "  With p, s [first-with-rows: hop-aggregate, hop-slot-order, skip-unread-columns]\n"
     "    Match (p:Person)-[r:KNOWS]->()\n"},
    {"MATCH (p:Person)-[r:KNOWS]->(f) RETURN f, sum(r.since) AS s",
     "Return f, s [counted-match: hop-aggregate]\n"
     "  Match (p:Person)-[r:KNOWS]->(f)\n"},
    {"MATCH (:Person)-[r:KNOWS]->() RETURN r.since AS year, count(*) AS n",
     "Return year, n [counted-match: hop-aggregate]\n"
     "  Match (:Person)-[r:KNOWS]->()\n"},
    {"MATCH (:Person)-[r:KNOWS]->() RETURN r.since AS year, count(*) AS n ORDER BY n",
     "Return year, n ORDER BY … [counted-match: hop-aggregate]\n"
     "  Match (:Person)-[r:KNOWS]->()\n"},
    // A WHERE of the relationship's and its ends' stored properties is decided on each
    // candidate match (hop-ends-where); a key repeated by the ORDER BY unaliased is its column.
    {"MATCH (a:Person)-[r:KNOWS]->(b) WHERE r.since > 3 RETURN min(b.age) AS lo",
     "Return lo [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (a:Person)-[r:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) WHERE a.age > b.age RETURN r.since AS year, "
     "count(*) AS n ORDER BY year",
     "Return year, n ORDER BY … [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (a:Person)-[r:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN r.since, count(*) ORDER BY r.since",
     "Return r.since, count(*) ORDER BY … [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    // An item of several calls aggregates as its calls do; not one that reads a row outside
    // them.
    {"MATCH (:Person)-[r:KNOWS]->() RETURN r.since AS year, count(*) + 1 AS n",
     "Return year, n [counted-match: hop-aggregate]\n"
     "  Match (:Person)-[r:KNOWS]->()\n"},
    {"MATCH (:Person)-[r:KNOWS]->() RETURN r.since AS year, r.since + count(*) AS n",
     "Return year, n\n"
     "  Match (:Person)-[r:KNOWS]->()\n"},
    // Near misses: a WHERE that may fail, one whose start the index finds, a key that is more
    // than an item.
    {"MATCH (a:Person)-[r:KNOWS]->(b) WHERE r.since / b.age > 3 RETURN min(b.age) AS lo",
     "Return lo [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) WHERE a.id = 3 RETURN min(r.since) AS lo",
     "Return lo [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b) WHERE … [where-index-seek, where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN r.since, count(*) ORDER BY r.since + 1",
     "Return r.since, count(*) ORDER BY … [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN collect(r.since) AS all",
     "Return all [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    // A key of Integer arithmetic over one stored property takes runs too, and slot order
    // where the sort is by its column; not one over two properties or with a Float constant.
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN a.age % 2 AS odd, sum(r.since) AS s",
     "Return odd, s [counted-match: hop-aggregate]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN (r.since / 10) * $lo AS decade, count(*) AS n "
     "ORDER BY decade",
     "Return decade, n ORDER BY … [counted-match: hop-aggregate, hop-slot-order]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN r.since - r.since % 10 AS decade, count(*) AS n "
     "ORDER BY n",
     "Return decade, n ORDER BY … [counted-match: hop-aggregate]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN a.age + b.age AS both, count(*) AS n",
     "Return both, n [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN r.since / 10.0 AS decade, count(*) AS n",
     "Return decade, n [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[r:KNOWS]->(b)\n"},
    // column-aggregate: an aggregating stream over a walk of one node's label reads its keys
    // and operands on the store's columns, the WHERE decided over columns too, and so does a
    // DISTINCT sorted by its columns; a key or operand of any compiled shape over the node's
    // stored properties (CASE, function calls) is evaluated over those columns; not a key that
    // reads the node itself (id()), an aggregate it cannot feed (collect(DISTINCT ...)), a
    // chain with a hop, nor a DISTINCT stopped by its LIMIT.
    {"MATCH (p:Person) RETURN p.age % 10 AS k, count(*) AS c",
     "Return k, c [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) WHERE p.age > $lo RETURN substring(p.name, 0, 1) AS i, "
     "count(DISTINCT p.age) AS c",
     "Return i, c [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan, "
     "column-aggregate]\n"},
    {"MATCH (p:Person) RETURN DISTINCT p.name AS name ORDER BY name",
     "Return DISTINCT name ORDER BY … [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) RETURN size(p.name) AS k, count(*) AS c",
     "Return k, c [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) WHERE p.name STARTS WITH 'a' RETURN CASE WHEN p.age < 40 THEN 'young' "
     "ELSE 'old' END AS band, sum(CASE WHEN p.age > 60 THEN 1 ELSE 0 END) AS c ORDER BY band",
     "Return band, c ORDER BY … [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan, "
     "column-aggregate]\n"},
    {"MATCH (p:Person) RETURN CASE WHEN id(p) < 40 THEN 'young' ELSE 'old' END AS band, "
     "count(*) AS c",
     "Return band, c [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person)\n"},
    {"MATCH (p:Person) RETURN p.name AS name, collect(p.age) AS ages",
     "Return name, ages [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) RETURN p.name AS name, collect(DISTINCT p.age) AS ages",
     "Return name, ages [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person)\n"},
    {"MATCH (p:Person) RETURN DISTINCT p.name AS name LIMIT 3",
     "Return DISTINCT name LIMIT … [counted-match: stream, limit-stops-search, "
     "compiled-expression]\n"
     "  Match (p:Person)\n"},
    // column-top-k: a bounded selection over a walk of one node's label passes over nodes on
    // its keys' columns, the WHERE decided over columns too; every node walked as one label's;
    // not a chain with a hop, nor a node found by a seek, nor a sort without LIMIT.
    {"MATCH (p:Person) WHERE p.age >= $lo RETURN p.name AS name ORDER BY p.age LIMIT 3",
     "Return name ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan, "
     "column-top-k]\n"},
    {"MATCH (p) RETURN p.id AS id ORDER BY p.age, id LIMIT 3",
     "Return id ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (p) [column-top-k]\n"},
    {"MATCH (p:Person) RETURN p.name AS name, p.id AS id ORDER BY name DESC, id LIMIT 10",
     "Return name, id ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (p:Person) [column-top-k]\n"},
    {"MATCH (p:Person)-[:KNOWS]->(q) RETURN q.name AS name ORDER BY name LIMIT 3",
     "Return name ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (p:Person)-[:KNOWS]->(q)\n"},
    {"MATCH (p:Person {id: 1}) RETURN p.name AS name ORDER BY name LIMIT 3",
     "Return name ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (p:Person {…}) [index-seek]\n"},
    {"MATCH (p) RETURN p.id AS id ORDER BY p.age, id",
     "Return id ORDER BY … [counted-match: stream, compiled-expression]\n"
     "  Match (p)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN b.name AS name, count(*) AS c",
     "Return name, c [counted-match: grouped-far-node-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (:Person)-[:KNOWS]->(b) RETURN b, b.id AS id, count(*) AS c ORDER BY c DESC LIMIT 3",
     "Return b, id, c ORDER BY … LIMIT … [counted-match: grouped-far-node-count, "
     "far-ends-by-lengths, bounded-selection]\n"
     "  Match (:Person)-[:KNOWS]->(b)\n"},
    // far-ends-by-lengths: groups of the far node that a sort places are counted far node by
    // far node from list lengths, under a LIMIT too; not under a WHERE or a hop of both
    // directions.
    {"MATCH (a:Person)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
     "Return id, c ORDER BY … [counted-match: grouped-far-node-count, far-ends-by-lengths]\n"
     "  Match (a:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id LIMIT 3",
     "Return id, c ORDER BY … LIMIT … [counted-match: grouped-far-node-count, "
     "far-ends-by-lengths, bounded-selection]\n"
     "  Match (a:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(f) WHERE r.since > 3 RETURN f.id AS id, count(*) AS c "
     "ORDER BY id",
     "Return id, c ORDER BY … [counted-match: grouped-far-node-count]\n"
     "  Match (a:Person)-[r:KNOWS]->(f) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]-(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
     "Return id, c ORDER BY … [counted-match: grouped-far-node-count]\n"
     "  Match (a:Person)-[:KNOWS]-(f)\n"},
    // Near misses: grouped by both ends; a key that is more than a property of the far node
    // (hop-aggregate takes both).
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN a, b, count(*) AS c",
     "Return a, b, c [counted-match: hop-aggregate]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN b.id + 1 AS k, count(*) AS c",
     "Return k, c [counted-match: hop-aggregate]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[:KNOWS*2]->(b) RETURN a.name AS name, count(*) AS c",
     "Return name, c [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[:KNOWS*2]->(b)\n"},
    // Near misses: an optional first MATCH; an aggregate inside an expression that reads a
    // row outside its calls, which no stream accumulates row by row.
    {"OPTIONAL MATCH (p:Person) RETURN count(*) AS c",
     "Return c\n"
     "  OptionalMatch (p:Person)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN b.id + count(*) AS c",
     "Return c\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},

    // split-unconnected-match: parts that share no variable under a WHERE that cannot fail
    // become one MATCH per part where each later part's start is sought by an equality its
    // earlier parts answer, the first part's own conjuncts with it, the last part streamed into
    // the RETURN; not a later part that would be walked whole per row (no label, no equality),
    // an OPTIONAL MATCH, a WHERE that may fail, a later part's property map that reads the
    // pattern, or a WITH after it that is not folded into the RETURN.
    {"MATCH (a:Person), (b:City) WHERE a.id = b.size RETURN count(*) AS c",
     "Rewritten [split-unconnected-match]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (b:City) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"
     "      Match (a:Person)\n"},
    {"MATCH (a:Person), (b:City), (c:Person) WHERE a.age < 30 AND b.size = a.age AND "
     "c.id = b.id AND c.age > a.age RETURN a.name AS n",
     "Rewritten [split-unconnected-match, split-unconnected-match]\n"
     "  Return n [streamed-match, compiled-expression]\n"
     "    Match (c:Person) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"
     "      Match (b:City) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"
     "        Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person), (b) WHERE a.id = b.id RETURN count(*) AS c",
     "Return c [counted-match: joined-parts-count, count-across-parts]\n"
     "  Match (a:Person), (b) WHERE …\n"},
    {"MATCH (a:Person), (b:City) WHERE a.age < b.size RETURN count(*) AS c",
     "Return c [counted-match: joined-parts-count, count-across-parts]\n"
     "  Match (a:Person), (b:City) WHERE …\n"},
    {"OPTIONAL MATCH (a:Person), (b:City) WHERE a.age = b.size RETURN a.name AS n",
     "Return n\n"
     "  OptionalMatch (a:Person), (b:City) WHERE …\n"},
    {"MATCH (a:Person), (b:City) WHERE a.age / b.size = 1 RETURN a.name AS n",
     "Return n\n"
     "  Match (a:Person), (b:City) WHERE …\n"},
    {"MATCH (a:Person), (b:City {size: a.age}) WHERE a.age = b.size RETURN a.name AS n",
     "Return n\n"
     "  Match (a:Person), (b:City {…}) WHERE … [index-seek]\n"},
    {"MATCH (a:Person), (b:City) WHERE a.age = b.size WITH a, count(*) AS c RETURN c",
     "Return c\n"
     "  With a, c\n"
     "    Match (a:Person), (b:City) WHERE …\n"},

    // pattern-predicate-join: a later MATCH's start reached over a WHERE pattern predicate of
    // one hop from a node every input row binds takes only the nodes that hop reaches; so
    // split-unconnected-match splits parts joined by one. Not a hop of two steps, nor one
    // between the part and a name no input row binds to a node.
    {"MATCH (a:Person), (b:Person) WHERE a.age < 30 AND (a)-[:KNOWS]->(b) RETURN b.id AS c",
     "Rewritten [split-unconnected-match]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "      Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person) MATCH (b:Person) WHERE b.age > 30 AND (b)<-[:KNOWS]-(a) RETURN b.id AS i",
     "Return i [streamed-match, compiled-expression]\n"
     "  Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "    Match (a:Person)\n"},
    {"MATCH (a:Person) MATCH (b:Person) WHERE a.age < 30 AND (a)-[:KNOWS]->(b) "
     "RETURN b.id AS c",
     "Rewritten [merge-unconnected-matches, split-unconnected-match]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "      Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person), (b:Person) WHERE EXISTS { (b)<-[:KNOWS]-(a) } RETURN a.id AS i",
     "Rewritten [split-unconnected-match]\n"
     "  Return i [streamed-match, compiled-expression]\n"
     "    Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "      Match (a:Person)\n"},
    // count-reached-pairs: counts over two nodes such a predicate joins walk each passing
    // first node's lists, in either spelling; not where a conjunct reads both nodes, nor over
    // a part with a property map.
    {"MATCH (a:Person), (b:Person) WHERE a.age < 30 AND b.age > 70 AND (a)-[:KNOWS]->(b) "
     "RETURN count(*) AS c, count(DISTINCT b) AS d",
     "Return c, d [counted-match: pattern-join-count, count-reached-pairs]\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person) MATCH (b:Person) WHERE a.age < 30 AND EXISTS { (b)<-[:KNOWS]-(a) } "
     "RETURN count(*) AS c",
     "Rewritten [merge-unconnected-matches]\n"
     "  Return c [counted-match: pattern-join-count, count-reached-pairs]\n"
     "    Match (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person), (b:Person) WHERE a.age < b.age AND (a)-[:KNOWS]->(b) RETURN count(*) AS c",
     "Rewritten [split-unconnected-match]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "      Match (a:Person)\n"},
    {"MATCH (a:Person {age: 3}), (b:Person) WHERE (a)-[:KNOWS]->(b) RETURN count(*) AS c",
     "Rewritten [split-unconnected-match]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (b:Person) WHERE … [pattern-predicate-join, where-during-search, "
     "compiled-expression, semi-join]\n"
     "      Match (a:Person {…}) [index-seek]\n"},
    {"MATCH (a:Person), (b:Person) WHERE (a)-[:KNOWS]->()-[:KNOWS]->(b) RETURN count(*) AS c",
     "Return c\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},
    {"UNWIND [1] AS a MATCH (b:Person) WHERE (a)-[:KNOWS]->(b) RETURN b.id AS i",
     "Return i [streamed-match, compiled-expression]\n"
     "  Match (b:Person) WHERE … [where-during-search, compiled-expression, semi-join]\n"
     "    Unwind AS a\n"},

    // merge-unconnected-matches: consecutive MATCHes of unconnected patterns become one MATCH of
    // their parts where a kernel over unconnected parts then counts (or limits) them, a WITH
    // between them folded first; not an equality join (sought per row as written), a WHERE
    // that reads a later clause's name, a map that reads an earlier clause's, an OPTIONAL
    // MATCH, patterns that share a name, nor a WHERE that may fail.
    {"MATCH (a:Person) WHERE a.age = 3 MATCH (b:City) WHERE b.size > a.age RETURN count(*) AS n",
     "Rewritten [merge-unconnected-matches]\n"
     "  Return n [counted-match: joined-parts-count, count-across-parts]\n"
     "    Match (a:Person), (b:City) WHERE … [where-index-seek]\n"},
    {"MATCH (a:Person) WITH a MATCH (b:City) MATCH (c) RETURN count(*) AS n",
     "Rewritten [fold-pass-through-with, merge-unconnected-matches]\n"
     "  Return n [counted-match: product-of-unconnected-parts]\n"
     "    Match (a:Person), (b:City), (c)\n"},
    {"MATCH (a:Person) MATCH (b:City) RETURN a.name AS x, b.name AS y LIMIT 2",
     "Rewritten [merge-unconnected-matches]\n"
     "  Return x, y LIMIT … [counted-match: unconnected-parts-under-limit, limit-stops-search, "
     "compiled-expression]\n"
     "    Match (a:Person), (b:City)\n"},
    // A later WHERE's conjunct of the earlier clause's node alone: merged, then split so that
    // the conjunct is tested on that clause's rows.
    {"MATCH (a:Person) MATCH (b:City) WHERE a.age < 30 AND b.size = a.age RETURN count(*) AS n",
     "Rewritten [merge-unconnected-matches, split-unconnected-match]\n"
     "  Return n [streamed-match, compiled-expression]\n"
     "    Match (b:City) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"
     "      Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person) MATCH (b:City) WHERE b.size = a.age RETURN count(*) AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  Match (b:City) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"
     "    Match (a:Person)\n"},
    {"MATCH (a:Person) WHERE b.size > 1 MATCH (b:City) RETURN count(*) AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  Match (b:City)\n"
     "    Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person) MATCH (b:City {size: a.age}) RETURN count(*) AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  Match (b:City {…}) [index-seek]\n"
     "    Match (a:Person)\n"},
    {"MATCH (a:Person) OPTIONAL MATCH (b:City) RETURN count(*) AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  OptionalMatch (b:City)\n"
     "    Match (a:Person)\n"},
    // Patterns that share a name: node-match-into-chain's, not this rule's.
    {"MATCH (a:Person) MATCH (a)-[:KNOWS]->(b) RETURN count(*) AS n",
     "Rewritten [node-match-into-chain]\n"
     "  Return n [counted-match: chain-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person) MATCH (b:City) WHERE a.age / b.size > 1 RETURN count(*) AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  Match (b:City) WHERE … [where-during-search, compiled-expression]\n"
     "    Match (a:Person)\n"},

    // limit-stops-search: only where nothing a later match would meet can fail; under DISTINCT
    // too, but not with an ORDER BY.
    {"MATCH (p:Person) RETURN p.name AS name LIMIT 1",
     "Return name LIMIT … [counted-match: stream, limit-stops-search, compiled-expression]\n"
     "  Match (p:Person)\n"},
    {"MATCH (p:Person) RETURN 1 / p.age AS q LIMIT 1",
     "Return q LIMIT … [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN DISTINCT b.name AS n LIMIT 2",
     "Return DISTINCT n LIMIT … [counted-match: stream, limit-stops-search, compiled-expression]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) RETURN DISTINCT b.name AS n ORDER BY n LIMIT 2",
     "Return DISTINCT n ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "  Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person), (b:City) RETURN a.name AS n LIMIT 5",
     "Return n LIMIT … [counted-match: unconnected-parts-under-limit, limit-stops-search, "
     "compiled-expression]\n"
     "  Match (a:Person), (b:City)\n"},
    {"MATCH (a:Person), (b:City) RETURN a.name + b.size AS n LIMIT 5",
     "Return n LIMIT …\n"
     "  Match (a:Person), (b:City)\n"},

    // fold-pass-through-with: a WITH that only passes the MATCH's variables on (one that renames
    // them is inlined instead).
    {"MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p.name AS name",
     "Rewritten [fold-pass-through-with]\n"
     "  Return name [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WITH p AS q WHERE q.age > 30 RETURN q.name AS name",
     "Rewritten [inline-renaming-with]\n"
     "  Return name [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    // Before a later WITH too, which then stands after the MATCH and is folded in turn; not
    // where that WITH's WHERE reads a variable the first one dropped.
    {"MATCH (p:Person) WITH p WITH p WHERE p.age > 30 RETURN count(*) AS c",
     "Rewritten [fold-pass-through-with, fold-pass-through-with]\n"
     "  Return c [counted-match: chain-count]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person)-[:KNOWS]->(f) WITH p WITH p WHERE f.age > 30 RETURN count(*) AS c",
     "Return c\n"
     "  With p WHERE …\n"
     "    With p [first-with-rows: stream, compiled-expression]\n"
     "      Match (p:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person) WITH * SKIP 0 RETURN p.name AS name",
     "Return name\n"
     "  With * SKIP …\n"
     "    Match (p:Person)\n"},
    // A comprehension, EXISTS or pattern predicate after it reads its patterns' variables only
    // where the row binds them, so it folds; not where the WITH dropped one (the MATCH's rows
    // would still bind it), while a comprehension's own variable hides the dropped one.
    {"MATCH (p:Person) WITH p WHERE p.age = $lo RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE f.age < $lo | f.id]) AS n ORDER BY n DESC, id LIMIT 3",
     "Rewritten [fold-pass-through-with]\n"
     "  Return id, n ORDER BY … LIMIT … [counted-match: stream, compiled-expression, semi-join, "
     "bounded-selection]\n"
     "    Match (p:Person) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person)-[:KNOWS]->(f) WITH p RETURN size([(p)-[:KNOWS]->(f) | f.id]) AS n",
     "Return n\n"
     "  With p [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person) WITH p WHERE p.age = $lo RETURN p.id AS id, "
     "EXISTS { MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age < p.age } AS e",
     "Rewritten [fold-pass-through-with]\n"
     "  Return id, e [counted-match: stream, compiled-expression, semi-join]\n"
     "    Match (p:Person) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person)-[:KNOWS]->(f) WITH p "
     "RETURN EXISTS { MATCH (p)-->(:Person) WHERE f.age > 3 } AS e",
     "Return e\n"
     "  With p [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person)-[:KNOWS]->(x) WITH p RETURN [x IN [p.age] WHERE x > 3 | x + p.id] AS l, "
     "[(p)-->(f) | [(f)-->(g) | g.id]] AS ids",
     "Rewritten [fold-pass-through-with]\n"
     "  Return l, ids [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person)-[:KNOWS]->(x)\n"},
    {"MATCH (p:Person)-[:KNOWS]->(x) WITH p RETURN [y IN [p.age] WHERE y > 3 | x] AS l",
     "Return l\n"
     "  With p [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)-[:KNOWS]->(x)\n"},
    // Before later reading clauses too, which then take their own roads; not where one of
    // them binds again a variable the WITH dropped, nor past a WITH with a window.
    {"MATCH (p:Person) WITH p OPTIONAL MATCH (p)-[:KNOWS]->(f) WHERE f.age > 3 "
     "RETURN count(f) AS c",
     "Rewritten [fold-pass-through-with]\n"
     "  Return c [streamed-match, compiled-expression, start-aggregates]\n"
     "    OptionalMatch (p)-[:KNOWS]->(f) WHERE … [where-during-search, compiled-expression, "
     "hop-batches]\n"
     "      Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person)-[:KNOWS]->(f) WITH p MATCH (p)-[:KNOWS]->(x) RETURN count(x) AS c",
     "Rewritten [fold-pass-through-with]\n"
     "  Return c [streamed-match, compiled-expression]\n"
     "    Match (p)-[:KNOWS]->(x)\n"
     "      Match (p:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person)-[:KNOWS]->(f) WITH p MATCH (p)-[:KNOWS]->(f) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  Match (p)-[:KNOWS]->(f)\n"
     "    With p [first-with-rows: stream, compiled-expression]\n"
     "      Match (p:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person) WITH p LIMIT 3 OPTIONAL MATCH (p)-[:KNOWS]->(f) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f)\n"
     "    With p LIMIT … [first-with-rows: stream, limit-stops-search, compiled-expression]\n"
     "      Match (p:Person)\n"},

    // return-window-into-with, whose WITH then takes its rows from the MATCH (first-with-rows).
    {"MATCH (p:Person) WITH p.age AS age, count(*) AS c RETURN age, c ORDER BY c DESC LIMIT 3",
     "Rewritten [return-window-into-with]\n"
     "  Return age, c\n"
     "    With age, c ORDER BY … LIMIT … [first-with-rows: stream, "
     "compiled-expression, bounded-selection]\n"
     "      Match (p:Person) [column-aggregate]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f:Person) WITH f, count(a) AS c RETURN f.id AS id, c ORDER BY id",
     "Rewritten [return-window-into-with]\n"
     "  Return id, c\n"
     "    With  sort key 0, f, c ORDER BY … [first-with-rows: grouped-far-node-count, "
     "far-ends-by-lengths, skip-unread-columns]\n"
     "      Match (a:Person)-[:KNOWS]->(f:Person)\n"},
    // node-match-into-chain: a MATCH of one node and a MATCH of a chain from it as one MATCH,
    // where a count that decides the starts first takes it; near misses: a WHERE that may
    // fail, rows streamed (the joined chain would walk every start).
    {"MATCH (a:Person) WHERE a.age > 70 MATCH (a)-[:KNOWS]->(b) RETURN b.age AS age, count(*) AS c",
     "Rewritten [node-match-into-chain]\n"
     "  Return age, c [counted-match: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    // A pass-through WITH after the two MATCHes: the joined form is folded, then counted.
    {"MATCH (a:Person) WHERE a.age > 70 MATCH (a)-[:KNOWS]->(b) WITH b RETURN b.age AS age, "
     "count(*) AS c",
     "Rewritten [node-match-into-chain, fold-pass-through-with]\n"
     "  Return age, c [counted-match: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b) WHERE … [hop-ends-where, compiled-expression]\n"},
    {"MATCH (a:Person) WHERE a.age > 70 MATCH (a)-[:KNOWS]->(b) RETURN b.name AS n",
     "Return n [streamed-match, compiled-expression]\n"
     "  Match (a)-[:KNOWS]->(b)\n"
     "    Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person) WHERE a.age / 0 > 70 MATCH (a)-[:KNOWS]->(b) RETURN count(*) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  Match (a)-[:KNOWS]->(b)\n"
     "    Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    // A chain ending at the node: its count alone is the same in the joined chain's order;
    // groups are not.
    {"MATCH (a:Person) WHERE a.age > 70 MATCH (b)-[:KNOWS]->(a) RETURN count(*) AS c",
     "Rewritten [node-match-into-chain]\n"
     "  Return c [counted-match: chain-count]\n"
     "    Match (b)-[:KNOWS]->(a:Person) WHERE … [count-per-far-node, compiled-expression]\n"},
    {"MATCH (a:Person) WHERE a.age > 70 MATCH (b)-[:KNOWS]->(a) RETURN b.age AS age, count(*) AS c",
     "Return age, c [streamed-match, compiled-expression]\n"
     "  Match (b)-[:KNOWS]->(a)\n"
     "    Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"},
    // turn-chain-to-seek: a counted chain read from the node a map or a WHERE equality seeks;
    // near misses: rows returned (their order is the chain's as written), a map that may fail.
    {"MATCH (b)<-[:KNOWS*1..2]-(a:Person {id: 5}) RETURN count(*) AS n",
     "Rewritten [turn-chain-to-seek]\n"
     "  Return n [counted-match: chain-count]\n"
     "    Match (a:Person {…})-[:KNOWS*1..2]->(b) [index-seek]\n"},
    {"MATCH (c)<-[:KNOWS]-(b)<-[:KNOWS]-(a:Person) WHERE a.id = 5 RETURN count(DISTINCT c) AS n",
     "Rewritten [turn-chain-to-seek]\n"
     "  Return n [counted-match: stream, compiled-expression]\n"
     "    Match (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-index-seek, "
     "where-during-search, compiled-expression]\n"},
    {"MATCH (b)<-[:KNOWS]-(a:Person {id: 5}) RETURN b.id AS id",
     "Return id [counted-match: stream, compiled-expression]\n"
     "  Match (b)<-[:KNOWS]-(a:Person {…}) [index-seek]\n"},
    {"MATCH (b)<-[:KNOWS]-(a:Person {id: 5 / 0}) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (b)<-[:KNOWS]-(a:Person {…}) [index-seek]\n"},
    // count-per-far-node: a WHERE of the start alone, the hop read from its far end.
    {"MATCH (a:Person)<-[:KNOWS]-(b:Person) WHERE a.age > 70 RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)<-[:KNOWS]-(b:Person) WHERE … [count-per-far-node, compiled-expression]\n"},
    // node-part-into-chain: a lone node part and a chain through it as one chain; near misses:
    // a lone node with a map joined past the chain's start (sought, then matched per node),
    // groups whose first-seen order the joined chain would change.
    {"MATCH (a:Person), (b:Person)-[:KNOWS]->(a) RETURN count(*) AS n",
     "Rewritten [node-part-into-chain]\n"
     "  Return n [counted-match: chain-count]\n"
     "    Match (b:Person)-[:KNOWS]->(a:Person) [count-per-far-node]\n"},
    {"MATCH (a:Person), (a)-[:KNOWS]->(b) RETURN b.age AS age, count(*) AS c",
     "Rewritten [node-part-into-chain]\n"
     "  Return age, c [counted-match: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(b)\n"},
    {"MATCH (a:Person {id: 5}), (b:Person)-[:KNOWS]->(a) RETURN count(*) AS n",
     "Return n\n"
     "  Match (a:Person {…}), (b:Person)-[:KNOWS]->(a) [index-seek]\n"},
    {"MATCH (a:Person), (b)-[:KNOWS]->(a) RETURN b.age AS age, count(*) AS c",
     "Return age, c\n"
     "  Match (a:Person), (b)-[:KNOWS]->(a)\n"},
    // group-sort-properties: the WITH's own sort key on a grouped node's property is grouped on
    // beside it; near miss: a key on a computed value stays a sort key.
    {"MATCH (a:Person)-[:KNOWS]->(f:Person) WITH f, count(a) AS c ORDER BY c DESC, f.id LIMIT 3 "
     "RETURN f.name AS n, c",
     "Rewritten [group-sort-properties]\n"
     "  Return n, c\n"
     "    With  sort key 0, f, c ORDER BY … LIMIT … [first-with-rows: grouped-far-node-count, "
     "far-ends-by-lengths, bounded-selection]\n"
     "      Match (a:Person)-[:KNOWS]->(f:Person)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f:Person) WITH f, count(a) AS c ORDER BY c DESC, f.id + 1 "
     "LIMIT 3 RETURN f.name AS n, c",
     "Return n, c\n"
     "  With f, c ORDER BY … LIMIT … [first-with-rows: grouped-far-node-count, "
     "far-ends-by-lengths, bounded-selection]\n"
     "    Match (a:Person)-[:KNOWS]->(f:Person)\n"},
    // skip-unread-columns: a node column of those rows that nothing after the WITH reads is
    // never made; near miss: a later clause that reads it.
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN count(*) AS g, max(c) AS m",
     "Return g, m\n"
     "  With f, c [first-with-rows: grouped-far-node-count, skip-unread-columns]\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN count(*) AS g, max(f.id) AS m",
     "Return g, m\n"
     "  With f, c [first-with-rows: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},
    // hop-aggregate's keys hold a record by id as well; near miss: a later clause reads it.
    {"MATCH (a:Person)-[r:KNOWS]->() WITH a, max(r.since) AS s RETURN count(*) AS g, max(s) AS m",
     "Return g, m\n"
     "  With a, s [first-with-rows: hop-aggregate, hop-slot-order, skip-unread-columns]\n"
     "    Match (a:Person)-[r:KNOWS]->()\n"},
    {"MATCH (a:Person)-[r:KNOWS]->() WITH a, max(r.since) AS s RETURN a.name AS n, s",
     "Return n, s\n"
     "  With a, s [first-with-rows: hop-aggregate, hop-slot-order]\n"
     "    Match (a:Person)-[r:KNOWS]->()\n"},
    // A comprehension reads a column through its pattern (the node it starts from) or its
    // WHERE, never through a name it binds itself.
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c "
     "RETURN [x IN range(1, c) WHERE x > 1 | [(y)-->() WHERE y.v = x | y]] AS l",
     "Return l\n"
     "  With f, c [first-with-rows: grouped-far-node-count, skip-unread-columns]\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c "
     "RETURN [x IN range(1, 2) WHERE x > 1 | [(f)-->() WHERE x > c | 1]] AS l",
     "Return l\n"
     "  With f, c [first-with-rows: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},
    // The group stream's keys hold a record by id too: a relationship or node key of a longer
    // chain, and the start under start-node-ids into a WITH; near misses: a later RETURN that
    // reads the column by `*` or through a function, a DISTINCT WITH, a path.
    {"MATCH (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f) WITH r, f, count(*) AS c "
     "RETURN c, count(*) AS n",
     "Return c, n\n"
     "  With r, f, c [first-with-rows: stream, compiled-expression, skip-unread-columns]\n"
     "    Match (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f) WITH r, f, count(*) AS c RETURN *",
     "Return *\n"
     "  With r, f, c [first-with-rows: stream, compiled-expression]\n"
     "    Match (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f) WITH r, f, count(*) AS c "
     "RETURN c, type(r) AS t, id(f) AS i",
     "Return c, t, i\n"
     "  With r, f, c [first-with-rows: stream, compiled-expression]\n"
     "    Match (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f) WITH DISTINCT r, f, count(*) AS c RETURN c",
     "Return c\n"
     "  With DISTINCT r, f, c [first-with-rows: stream, compiled-expression]\n"
     "    Match (a:Person)-[r:KNOWS]->(b)-[:KNOWS]->(f)\n"},
    {"MATCH q = (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(f) WITH q, count(*) AS c RETURN c",
     "Return c\n"
     "  With q, c [first-with-rows: stream, compiled-expression]\n"
     "    Match q = (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(f)\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH p, f, count(*) AS d "
     "RETURN d, f.age AS a",
     "Return d, a\n"
     "  With p, f, d [streamed-match, compiled-expression, skip-unread-columns]\n"
     "    OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "      Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH p, count(f) AS d "
     "RETURN d, p.age AS a",
     "Return d, a\n"
     "  With p, d [streamed-match, compiled-expression, start-aggregates]\n"
     "    OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "      Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) WITH p.age AS age, count(*) AS c RETURN age, c / 0 AS r ORDER BY c LIMIT 3",
     "Return age, r ORDER BY … LIMIT … [bounded-selection]\n"
     "  With age, c [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person) [column-aggregate]\n"},
    // A grouping WITH's WHERE that reads its columns through a comprehension's pattern; not one
    // whose pattern names a variable of the match, which is no column.
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c WHERE size([(f)-->() | 1]) > c "
     "RETURN c",
     "Return c\n"
     "  With f, c WHERE … [first-with-rows: grouped-far-node-count]\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WITH f, count(*) AS c WHERE size([(f)-->(a) | 1]) > c "
     "RETURN c",
     "Return c\n"
     "  With f, c WHERE …\n"
     "    Match (a:Person)-[:KNOWS]->(f)\n"},

    // inline-renaming-with: a WITH that only names values the RETURN reads, an item that may
    // fail among them where the inlined part reads it on every match (the WHERE's first
    // operand, a grouping key); near misses: such an item read on some matches alone (the
    // reference evaluates it on every match before the WHERE), and a RETURN that reads a name
    // the WITH dropped.
    {"MATCH (p:Person) WITH p.name AS n, p.age AS a WHERE a > 30 RETURN n, count(*) AS c "
     "ORDER BY n",
     "Rewritten [inline-renaming-with]\n"
     "  Return n, c ORDER BY … [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan, "
     "column-aggregate]\n"},
    {"MATCH (p:Person) WITH p, p.age * 2 AS a WHERE a > 100 RETURN count(*) AS c",
     "Rewritten [inline-renaming-with]\n"
     "  Return c [counted-match: chain-count]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WITH p.age + 1 AS a RETURN a, count(*) AS c",
     "Rewritten [inline-renaming-with]\n"
     "  Return a, c [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) WITH p, p.age * 2 AS a WHERE p.id > 3 AND a > 100 RETURN count(*) AS c",
     "Return c\n"
     "  With p, a WHERE …\n"
     "    Match (p:Person)\n"},
    {"MATCH (p:Person) WITH p.name AS n, 1 / p.age AS a RETURN n ORDER BY n LIMIT 3",
     "Return n ORDER BY … LIMIT … [bounded-selection]\n"
     "  With n, a [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)\n"},
    {"MATCH (p:Person) WITH p.name AS n RETURN n, p.age AS a",
     "Return n, a\n"
     "  With n [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)\n"},
    // Into comprehensions, EXISTS and pattern predicates too, a pattern's column renamed to the
    // variable it holds; not where a name bound inside would capture an item's variable, a
    // pattern names a variable the WITH dropped, or a column a pattern names holds no variable.
    {"MATCH (p:Person) WITH p AS q WHERE q.age = $lo RETURN q.id AS id, "
     "size([(q)-[:KNOWS]->(f:Person) WHERE f.age < $lo | f.id]) AS n ORDER BY n DESC, id LIMIT 3",
     "Rewritten [inline-renaming-with]\n"
     "  Return id, n ORDER BY … LIMIT … [counted-match: stream, compiled-expression, semi-join, "
     "bounded-selection]\n"
     "    Match (p:Person) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person) WITH p AS q, p.age AS a RETURN EXISTS { MATCH (q)-->(f) WHERE f.age > a } "
     "AS e, (q)<--() AS t",
     "Rewritten [inline-renaming-with]\n"
     "  Return e, t [counted-match: stream, compiled-expression, semi-join]\n"
     "    Match (p:Person)\n"},
    {"MATCH (p:Person) WITH p AS q RETURN [p IN [1] | [(q)-->() | p]] AS l",
     "Return l\n"
     "  With q [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)\n"},
    {"MATCH (p:Person)-[:KNOWS]->(x) WITH p AS q RETURN size([(q)-->(x) | 1]) AS n",
     "Return n\n"
     "  With q [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)-[:KNOWS]->(x)\n"},
    {"MATCH (p:Person) WITH p.age AS a, p AS q RETURN [(a)-->() | q] AS l",
     "Return l\n"
     "  With a, q [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person)\n"},

    // A WITH's window goes to a RETURN that only reads its columns; near misses: a RETURN item
    // that may fail (the reference evaluates it on the kept rows alone), and a RETURN item
    // named like a name an inlined sort key reads.
    {"MATCH (p) WITH p, p.age AS a ORDER BY a, p.id LIMIT 10 RETURN p.id AS id, a",
     "Rewritten [inline-renaming-with]\n"
     "  Return id, a ORDER BY … LIMIT … [counted-match: stream, compiled-expression, "
     "bounded-selection]\n"
     "    Match (p) [column-top-k]\n"},
    {"MATCH (p) WITH p, p.age AS a ORDER BY a LIMIT 10 RETURN 1 / a AS r",
     "Return r\n"
     "  With p, a ORDER BY … LIMIT … [first-with-rows: stream, compiled-expression, "
     "bounded-selection]\n"
     "    Match (p) [column-top-k]\n"},
    {"MATCH (p) WITH p.age AS a ORDER BY p.id LIMIT 10 RETURN a AS p",
     "Return p\n"
     "  With a ORDER BY … LIMIT … [first-with-rows: stream, compiled-expression, "
     "bounded-selection]\n"
     "    Match (p) [column-top-k]\n"},

    // first-with-rows: a WITH's WHERE may read only the WITH's own columns.
    {"MATCH (p:Person) WITH p.age AS age, count(*) AS c WHERE c > 1 RETURN age",
     "Return age\n"
     "  With age, c WHERE … [first-with-rows: stream, compiled-expression]\n"
     "    Match (p:Person) [column-aggregate]\n"},
    {"MATCH (p:Person) WITH p.name AS name WHERE name STARTS WITH 'a' RETURN name",
     "Rewritten [inline-renaming-with]\n"
     "  Return name [counted-match: stream, compiled-expression]\n"
     "    Match (p:Person) WHERE … [where-during-search, compiled-expression, column-scan]\n"},
    {"MATCH (p:Person) WITH p.name AS name WHERE name STARTS WITH 'a' RETURN name, p.age AS a",
     "Return name, a\n"
     "  With name WHERE …\n"
     "    Match (p:Person)\n"},

    // streamed-match: the window of the RETURN must not read the earlier clause's rows.
    {"UNWIND [1, 2] AS x MATCH (p:Person) WHERE p.age > x RETURN p.name AS name",
     "Return name [streamed-match, compiled-expression]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS x\n"},
    {"UNWIND [1, 2] AS x MATCH (p:Person) RETURN p.name AS name LIMIT x",
     "Return name LIMIT …\n"
     "  Match (p:Person)\n"
     "    Unwind AS x\n"},
    // An OPTIONAL MATCH of one chain streams too, but not one of several parts.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WHERE f.age > 3 "
     "RETURN count(f) AS c, count(*) AS n",
     "Return c, n [streamed-match, compiled-expression, start-aggregates]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f) WHERE … [where-during-search, compiled-expression, "
     "hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    // Brackets around an aggregate change no road.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WHERE (f.age > 3) "
     "RETURN (count(f)) AS c, ((count(*))) AS n",
     "Return c, n [streamed-match, compiled-expression, start-aggregates]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f) WHERE … [where-during-search, compiled-expression, "
     "hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    // The same into a WITH that later clauses follow: one that aggregates (its WHERE reading
    // its columns) or only projects; not one whose WHERE reads the match, nor a WITH *.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH p, count(f) AS d "
     "RETURN d, count(*) AS n ORDER BY d LIMIT 3",
     "Return d, n ORDER BY … LIMIT … [bounded-selection]\n"
     "  With p, d [streamed-match, compiled-expression, start-aggregates, skip-unread-columns]\n"
     "    OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "      Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH p.age AS a, count(f) AS d "
     "WHERE d > 1 RETURN a",
     "Return a\n"
     "  With a, d WHERE … [streamed-match, compiled-expression, start-aggregates]\n"
     "    OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "      Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH f WHERE p.age > 3 RETURN f",
     "Return f\n"
     "  With f WHERE …\n"
     "    OptionalMatch (p)-[:KNOWS]->(f)\n"
     "      Match (p:Person)\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) WITH * RETURN count(f) AS c",
     "Return c\n"
     "  With *\n"
     "    OptionalMatch (p)-[:KNOWS]->(f)\n"
     "      Match (p:Person)\n"},
    // start-aggregates: groups the start alone decides, aggregates of counts and the far node's
    // stored properties; not a group of the far node, an aggregate of a computed operand, nor
    // a collected node.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[r:KNOWS]->(f) "
     "RETURN p.age % 3 AS k, count(r) AS c, max(f.age) AS m, avg(f.age) AS a",
     "Return k, c, m, a [streamed-match, compiled-expression, start-aggregates]\n"
     "  OptionalMatch (p)-[r:KNOWS]->(f) [hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) RETURN f.age AS k, count(*) AS c",
     "Return k, c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) RETURN sum(f.age * 2) AS s",
     "Return s [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f) RETURN p.age AS a, collect(f) AS fs",
     "Return a, fs [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f) [hop-batches]\n"
     "    Match (p:Person) [start-node-ids]\n"},
    // hop-batches: the optional chain a single hop; not one of variable length, nor one with a
    // property map on either end of the hop.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS*1..2]->(f) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS*1..2]->(f)\n"
     "    Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f {age: 3}) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f {…})\n"
     "    Match (p:Person) [start-node-ids]\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[r:KNOWS {since: 3}]->(f) RETURN count(r) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[r:KNOWS {…}]->(f)\n"
     "    Match (p:Person) [start-node-ids]\n"},
    // start-node-ids: not where the optional chain meets its start again, nor after a MATCH
    // of more than one node.
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f)-[:KNOWS]->(p) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f)-[:KNOWS]->(p)\n"
     "    Match (p:Person)\n"},
    {"MATCH (p:Person)-[:KNOWS]->(q) OPTIONAL MATCH (p)-[:KNOWS]->(f) RETURN count(f) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  OptionalMatch (p)-[:KNOWS]->(f)\n"
     "    Match (p:Person)-[:KNOWS]->(q)\n"},
    {"MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f), (g:City) RETURN count(f) AS c",
     "Return c\n"
     "  OptionalMatch (p)-[:KNOWS]->(f), (g:City)\n"
     "    Match (p:Person)\n"},

    // where-during-search in the clause loop: one chain only; several parts narrow instead.
    {"UNWIND [1] AS x MATCH (p:Person) WHERE p.age > x CREATE (:Seen)",
     "Create\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS x\n"},
    {"MATCH (a:Person), (b:Person) WHERE id(a) = 5 AND id(b) = 7 CREATE (a)-[:R]->(b)",
     "Create\n"
     "  Match (a:Person), (b:Person) WHERE … [narrow-part]\n"},
    {"OPTIONAL MATCH (a:Person), (b:Person) WHERE id(a) = 5 AND id(b) = 7 CREATE (:Seen)",
     "Create\n"
     "  OptionalMatch (a:Person), (b:Person) WHERE …\n"},
    {"MATCH (a:Person), (b:Person) WHERE a.age + b.age > 5 CREATE (:Seen)",
     "Create\n"
     "  Match (a:Person), (b:Person) WHERE …\n"},

    // per-row-shortest-path: the shortest path must end the pattern, after the parts that bind
    // its ends; index-seek: one label and a property map.
    {"MATCH (a:Person {id: 1}), (b:Person {id: $lo}), p = shortestPath((a)-[*]-(b)) RETURN p",
     "Return p\n"
     "  Match (a:Person {…}), (b:Person {…}), p = shortestPath((a)-[*..]-(b)) [index-seek, "
     "per-row-shortest-path]\n"},
    {"MATCH p = shortestPath((a:Person)-[*]-(b:Person)), (c {id: 1}) RETURN p",
     "Return p\n"
     "  Match p = shortestPath((a:Person)-[*..]-(b:Person)), (c {…})\n"},
    {"OPTIONAL MATCH (a:Person:Admin {id: 1}), (b:Person), p = shortestPath((a)-[*]-(b)) "
     "RETURN p",
     "Return p\n"
     "  OptionalMatch (a:Person:Admin {…}), (b:Person), p = shortestPath((a)-[*..]-(b))\n"},
    {"MATCH (p:Person {id: $lo}) RETURN p.name AS name",
     "Return name [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person {…}) [index-seek]\n"},

    // where-index-seek: a WHERE equality of a labelled start node's property and a value the
    // MATCH does not bind, either way round, seeds that node's candidates, in every part it
    // fits, or those of a labelled step's node, whose found nodes the starts are walked back
    // from; not where the value reads the pattern or may differ per candidate, the node has no
    // label, the start of a step's node has a map, another conjunct or a property map could
    // fail on a row the seek skips, or an optional match may skip a part.
    {"UNWIND $s AS j MATCH (a:Person) WHERE (a.id = $s[j]) AND a.age > 3 RETURN count(*) AS c",
     "Return c [streamed-match, compiled-expression]\n"
     "  Match (a:Person) WHERE … [where-index-seek, where-during-search, "
     "compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $rows AS r MATCH (a:Person), (b:Person) WHERE r.src = a.id AND b.id = r.dst "
     "CREATE (a)-[:KNOWS]->(b)",
     "Create\n"
     "  Match (a:Person), (b:Person) WHERE … [where-index-seek]\n"
     "    Unwind AS r\n"},
    {"UNWIND $s AS j OPTIONAL MATCH (a:Person)-[:KNOWS]->(b) WHERE a.id = j RETURN b",
     "Return b [streamed-match, compiled-expression]\n"
     "  OptionalMatch (a:Person)-[:KNOWS]->(b) WHERE … [where-index-seek, where-during-search, "
     "compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a:Person)-[:KNOWS]->(b) WHERE a.id = b.id RETURN b",
     "Return b [streamed-match, compiled-expression]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a:Person) WHERE a.id = j + rand() RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a)-[:KNOWS]->(b:Person) WHERE b.id = j RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a)-[:KNOWS]->(b:Person) WHERE … [where-index-seek, starts-reaching-bound-node, "
     "where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE (5 = a.id) RETURN b.id AS b, c.id AS c",
     "Return b, c [counted-match: stream, compiled-expression]\n"
     "  Match (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE … [where-index-seek, "
     "starts-reaching-bound-node, where-during-search, compiled-expression]\n"},
    {"UNWIND $s AS j MATCH (a)-[:KNOWS]->(b) WHERE b.id = j RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a)-[:KNOWS]->(b) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a:Person {id: 1})-[:KNOWS]->(b:Person) WHERE b.id = j RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a:Person {…})-[:KNOWS]->(b:Person) WHERE … [index-seek, where-during-search, "
     "compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a)-[:KNOWS {since: 1 / j}]->(b:Person) WHERE b.id = j RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a)-[:KNOWS {…}]->(b:Person) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a:Person) WHERE a.id = j AND a.age / 0 > 1 RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a:Person) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j MATCH (a:Person)-[:KNOWS {since: 1 / j}]->(b) WHERE a.id = j RETURN a",
     "Return a [streamed-match, compiled-expression]\n"
     "  Match (a:Person)-[:KNOWS {…}]->(b) WHERE … [where-during-search, compiled-expression]\n"
     "    Unwind AS j\n"},
    {"UNWIND $s AS j OPTIONAL MATCH (a:Person), (b:Person) WHERE a.id = j RETURN b",
     "Return b\n"
     "  OptionalMatch (a:Person), (b:Person) WHERE …\n"
     "    Unwind AS j\n"},
    // A shortest-path part's ends are sought as a start is, either of them or both; not an
    // end without a label, nor where a relationship's property map could fail in a search the
    // seek skips.
    {"MATCH p = shortestPath((a:Person)-[:KNOWS*]->(b:Person)) WHERE a.id = $lo AND "
     "b.id = $hi RETURN length(p) AS l",
     "Return l\n"
     "  Match p = shortestPath((a:Person)-[:KNOWS*..]->(b:Person)) WHERE … "
     "[where-index-seek]\n"},
    {"MATCH p = allShortestPaths((a)-[*]-(b:Person)) WHERE $hi = b.id AND length(p) > 1 "
     "RETURN p",
     "Return p\n"
     "  Match p = allShortestPaths((a)-[*..]-(b:Person)) WHERE … [where-index-seek]\n"},
    {"MATCH p = shortestPath((a)-[:KNOWS*]->(b)) WHERE a.id = $lo AND b.id = $hi RETURN p",
     "Return p\n"
     "  Match p = shortestPath((a)-[:KNOWS*..]->(b)) WHERE …\n"},
    {"MATCH p = shortestPath((a:Person)-[:KNOWS {since: 1 / $lo}]->(b:Person)) "
     "WHERE a.id = $lo RETURN p",
     "Return p\n"
     "  Match p = shortestPath((a:Person)-[:KNOWS {…}]->(b:Person)) WHERE …\n"},

    // semi-join: a pattern predicate of one hop out of a bound node is read on the adjacency,
    // a property map of constants tested on each entry; a variable-length hop or a property
    // map that reads the row leaves it to the matcher.
    {"MATCH (a:Person)-[:KNOWS]->(f) WHERE (f)-[:KNOWS]->() RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(f) WHERE … [count-per-far-node, compiled-expression, "
     "semi-join]\n"},
    {"MATCH (a)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE a.age = 3 AND NOT (c)<--(a:Person) RETURN c",
     "Return c [counted-match: stream, compiled-expression]\n"
     "  Match (a)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-during-search, compiled-expression, "
     "semi-join]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WHERE (f)-[:KNOWS*2]->() RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(f) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WHERE (f)-[:KNOWS {since: 1}]->() RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(f) WHERE … [count-per-far-node, compiled-expression, "
     "semi-join]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(f) WHERE (f)-[:KNOWS {since: a.age}]->() RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(f) WHERE … [where-during-search, compiled-expression]\n"},
    // A hop written towards the bound node from an anonymous one is asked turned round; not
    // one that names its relationship.
    {"MATCH (p:Person) WHERE NOT ()-[:KNOWS]->(p) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH ()-[r:KNOWS]->(p) } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, "
     "kept-subquery-match]\n"},
    // An EXISTS whose body is that MATCH alone asks the same, with a WHERE of its own over the
    // hop's stored properties too; not one whose WHERE may fail. Out of a lone node to an
    // anonymous node or one of its own it is a leaf of the node's column-scan beside
    // stored-property leaves; not a hop to a node the row binds (itself here).
    {"MATCH (p:Person) WHERE NOT EXISTS { MATCH (p)<-[:KNOWS]-() } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE p.age > 3 AND NOT (p)-[:KNOWS|LIKES]-(:Person) RETURN p.name AS n",
     "Return n [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE p.age > 3 AND NOT (p)-[:KNOWS]->(p) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join]\n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH (p)<-[:KNOWS]-(f) WHERE f.age > 3 } "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE p.age = $lo AND EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) "
     "WHERE r.since > 2015 AND f.age < p.age } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    // A labelled far node with a map of constants, or a WHERE with conjuncts of the far node
    // alone, is such a leaf too (the scan decides the far node's conditions once per node);
    // not a map holding a Float, which the matcher compares.
    {"MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {age: $lo}) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {age: 30.5}) RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) "
     "WHERE (r.since > $lo) AND f.age < 25 } RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, semi-join, "
     "column-scan]\n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH (p)<-[:KNOWS]-(f) WHERE 10 / (f.age - 3) > 1 } "
     "RETURN count(*) AS c",
     "Return c [counted-match: chain-count]\n"
     "  Match (p:Person) WHERE … [where-during-search, compiled-expression, "
     "kept-subquery-match]\n"},
    // The size of a pattern comprehension over one such hop (a WHERE of its own as above, a
    // projection that cannot fail) counts the hop's matches on the adjacency; not one whose
    // projection may fail, nor one of two hops.
    {"MATCH (p:Person) WHERE p.age = $lo RETURN p.id AS id, "
     "size([(p)-[r:KNOWS]->(f) WHERE r.since > 3 | f]) AS n ORDER BY n DESC, id LIMIT 3",
     "Return id, n ORDER BY … LIMIT … [counted-match: stream, compiled-expression, semi-join, "
     "bounded-selection]\n"
     "  Match (p:Person) WHERE … [where-index-seek, where-during-search, compiled-expression]\n"},
    {"MATCH (p:Person) RETURN size([(p)-[:KNOWS]->(f) | f.age.x]) AS n",
     "Return n [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person)\n"},
    {"MATCH (p:Person) RETURN size([(p)-[:KNOWS]->()-->(f) | f]) AS n",
     "Return n [counted-match: stream, compiled-expression]\n"
     "  Match (p:Person)\n"},

    // start-decides-where: a counted chain's first conjunct on its start node's properties is
    // tested on each start; not one that reads another node, nor a chain whose search can fail.
    {"MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE (a.age = $lo) AND NOT (c)-->(a) "
     "RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c) WHERE … [where-index-seek, "
     "where-during-search, compiled-expression, semi-join, start-decides-where]\n"},
    {"MATCH (a:Person)<-[:KNOWS*1..2]-(b) WHERE a.age > 3 RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)<-[:KNOWS*1..2]-(b) WHERE … [where-during-search, compiled-expression, "
     "start-decides-where]\n"},
    {"MATCH (a:Person)-[:KNOWS]->(b) WHERE b.age = 3 AND a.age = 4 RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS]->(b) WHERE … [where-index-seek, where-during-search, "
     "compiled-expression]\n"},
    {"MATCH (a:Person)-[:KNOWS {since: 1 / 0}]->(b) WHERE a.age = 4 AND b.age = 3 "
     "RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match (a:Person)-[:KNOWS {…}]->(b) WHERE … [where-during-search, compiled-expression]\n"},

    // path-relationship-filter: a quantifier over a variable-length step's relationships is
    // tested per relationship; not one whose predicate may fail or reads another variable, nor
    // any(), nor a WHERE with a conjunct that may fail, nor a path of more than that step.
    {"MATCH p = (a:Person)-[:KNOWS*1..3]->(b:Person) WHERE all(r IN relationships(p) WHERE "
     "r.since >= $lo) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS*1..3]->(b:Person) WHERE … [where-during-search, "
     "compiled-expression, path-relationship-filter]\n"},
    {"MATCH (a:Person)-[rs:KNOWS*0..2]-(b) WHERE b.age > 3 AND (none(r IN rs WHERE NOT "
     "(r.since > 2000))) RETURN a.name AS a, b.name AS b",
     "Return a, b [counted-match: stream, compiled-expression]\n"
     "  Match (a:Person)-[rs:KNOWS*0..2]-(b) WHERE … [where-during-search, "
     "compiled-expression, path-relationship-filter]\n"},
    {"MATCH p = (a:Person)-[:KNOWS*1..3]->(b) WHERE all(r IN relationships(p) WHERE "
     "r.since / 0 > 1) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS*1..3]->(b) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH p = (a:Person)-[:KNOWS*1..3]->(b) WHERE all(r IN relationships(p) WHERE "
     "r.since > a.age) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS*1..3]->(b) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH p = (a:Person)-[:KNOWS*1..3]->(b) WHERE any(r IN relationships(p) WHERE "
     "r.since > 3) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS*1..3]->(b) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH p = (a:Person)-[:KNOWS*1..3]->(b) WHERE all(r IN relationships(p) WHERE "
     "r.since > 3) AND b.age / 0 > 1 RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS*1..3]->(b) WHERE … [where-during-search, "
     "compiled-expression]\n"},
    {"MATCH p = (a:Person)-[:KNOWS]->(c)-[:KNOWS*1..3]->(b) WHERE all(r IN relationships(p) "
     "WHERE r.since > 3) RETURN count(*) AS n",
     "Return n [counted-match: chain-count]\n"
     "  Match p = (a:Person)-[:KNOWS]->(c)-[:KNOWS*1..3]->(b) WHERE … [where-during-search, "
     "compiled-expression]\n"},

    // bounded-selection: ORDER BY with a LIMIT, in the clause loop too.
    {"UNWIND range(1, 10) AS x RETURN x ORDER BY x DESC LIMIT 3",
     "Return x ORDER BY … LIMIT … [bounded-selection]\n"
     "  Unwind AS x\n"},
    {"UNWIND range(1, 10) AS x RETURN x ORDER BY x DESC",
     "Return x ORDER BY …\n"
     "  Unwind AS x\n"},

    // Each part of a UNION has a plan of its own.
    {"MATCH (p:Person) RETURN count(*) AS c UNION ALL UNWIND [1] AS c RETURN c",
     "Union all\n"
     "  Return c [counted-match: chain-count]\n"
     "    Match (p:Person)\n"
     "  Return c\n"
     "    Unwind AS c\n"},
};

class PlanText : public ::testing::Test {
 protected:
  PlanText() { parameters_.emplace("lo", Value::integer(30)); }

  std::string plan_of(std::string_view text, PlanRules rules) {
    auto tree = grammar::parse_rule(grammar::Rule::script, text);
    EXPECT_TRUE(tree.has_value()) << text;
    if (!tree) return {};
    auto statements = ast::build_statements(*tree);
    EXPECT_TRUE(statements.has_value()) << text;
    if (!statements) return {};
    StatementRuntime runtime(storage_, functions_, procedures_, parameters_, RuntimeServices{},
                             nullptr, rules);
    return plan_debug_text(runtime, *statements->front().query());
  }

  GraphStorage storage_;
  const FunctionRegistry functions_ = build_function_registry();
  const ProcedureRegistry procedures_;
  ParameterMap parameters_;
};

TEST_F(PlanText, EachRuleAppliesWhereItsShapeFitsAndNowhereElse) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(plan_of(c.query, plan_rules(false)), c.plan);
  }
}

// Brackets, a parameter in place of a literal and a negated constant choose no other road.
struct SameRoadCase {
  std::string_view plain;
  std::string_view written;
};

constexpr SameRoadCase kSameRoadCases[] = {
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN r.since / 5 * 10 AS d, count(*) AS n ORDER BY d",
     "MATCH (a:Person)-[r:KNOWS]->(b) RETURN ((r.since) / $five) * (10) AS d, "
     "count(*) AS n ORDER BY (d)"},
    {"MATCH (a:Person), (b:City) WHERE a.age < 30 AND a.age = b.size RETURN a.name AS n",
     "MATCH (a:Person), (b:City) WHERE ((a.age < $lo)) AND (a.age = (b.size)) "
     "RETURN (a.name) AS n"},
    {"MATCH (p:Person) RETURN p.name AS name LIMIT 1",
     "MATCH (p:Person) RETURN (p.name) AS name LIMIT $one"},
    {"MATCH (p:Person) WHERE p.age > 30 AND NOT p.name = 'x' RETURN count(*) AS c",
     "MATCH (p:Person) WHERE (p.age > 30) = true AND false = (p.name <> 'x') RETURN count(*) AS c"},

    {"MATCH (p:Person) WHERE p.age >= 30 RETURN p.name AS name ORDER BY p.age LIMIT 3",
     "MATCH (p:Person) WHERE ((p.age >= $lo)) RETURN p.name AS name ORDER BY (p.age) LIMIT (3)"},
    {"MATCH (p:Person) WITH p WHERE p.age > 1 RETURN p.age % 10 AS k, count(*) AS c",
     "MATCH (p:Person) WITH * WHERE (p.age > -(-1)) RETURN (p.age % 10) AS k, (count(*)) AS c"},
    {"MATCH (a:Person), (b:City) RETURN a.name AS n LIMIT 5",
     "MATCH (a:Person), (b:City) RETURN (a.name) AS n LIMIT $five"},
    {"MATCH (a:Person), (b:Person) WHERE a.age = 42 AND b.age = 42 AND a.id < b.id "
     "RETURN count(*) AS n",
     "MATCH (a:Person), (b:Person) WHERE (a.age = $age) AND (b.age = $age AND b.id > (a.id)) "
     "RETURN (count(*)) AS n"},
    {"MATCH (p:Person) WITH p.age AS age, count(*) AS c RETURN age, c ORDER BY c DESC LIMIT 3",
     "MATCH (p:Person) WITH p.age AS age, count(*) AS c RETURN age, c ORDER BY (c) DESC LIMIT "
     "$three"},
    {"MATCH (a:Person)-[r:KNOWS]->(b) RETURN a.age AS age, max(r.since) AS m ORDER BY age "
     "LIMIT 3",
     "MATCH (a:Person)-[r:KNOWS]->(b) RETURN (a.age) AS age, max((r).since) AS m "
     "ORDER BY (age) LIMIT $three"},
    {"MATCH (p:Person) RETURN CASE WHEN p.age < 40 THEN 'young' ELSE 'old' END AS band, "
     "count(*) AS n ORDER BY band",
     "MATCH (p:Person) RETURN (CASE WHEN (p.age < $cut) THEN 'young' ELSE ('old') END) AS band, "
     "(count(*)) AS n ORDER BY (band)"},
    {"MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d:Person) WHERE a.age = 30 AND "
     "d.age = 30 RETURN count(*) AS n",
     "MATCH (a:Person)-[:KNOWS]->(b)-[:KNOWS]->(c)-[:KNOWS]->(d:Person) WHERE ((a.age = $lo) AND "
     "($lo = d.age)) RETURN count(*) AS n"},
    {"MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {age: 30}) RETURN count(*) AS n",
     "MATCH (p:Person) WHERE ((p)-[:KNOWS]->(:Person {age: ($lo)})) "
     "RETURN count(*) AS n"},
    {"MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) WHERE r.since > 2020 AND "
     "f.age < 25 } RETURN count(*) AS n",
     "MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) WHERE "
     "(r.since > $lo) AND ((f.age) < (25)) } RETURN count(*) AS n"},
};

TEST_F(PlanText, SurfaceFormsShareTheirPlainFormsPlan) {
  parameters_.emplace("one", Value::integer(1));
  parameters_.emplace("three", Value::integer(3));
  parameters_.emplace("five", Value::integer(5));
  parameters_.emplace("cut", Value::integer(40));
  parameters_.emplace("age", Value::integer(42));
  for (const SameRoadCase& c : kSameRoadCases) {
    SCOPED_TRACE(c.written);
    const std::string plain = plan_of(c.plain, plan_rules(false));
    EXPECT_NE(plain.find(" ["), std::string::npos) << plain;  // some rule applies
    EXPECT_EQ(plan_of(c.written, plan_rules(false)), plain);
  }
}

// The reference run takes no rule: every case's plan is the clause loop over the query as it
// is written, whatever it would otherwise take.
TEST_F(PlanText, TheReferenceRunTakesNoRule) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.query);
    const std::string plan = plan_of(c.query, plan_rules(true));
    EXPECT_EQ(plan.find(" ["), std::string::npos) << plan;
    EXPECT_EQ(plan.find("Rewritten"), std::string::npos) << plan;
  }
}

}  // namespace
}  // namespace tarn
