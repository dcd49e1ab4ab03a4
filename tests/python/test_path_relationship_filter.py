"""A quantifier over a variable-length step's relationships tested on each relationship as the
search extends a path (a path is not extended by one it fails on): columns, rows in their order
and errors agree with the clause-by-clause run, over relationships whose `since` is an Integer,
a Float, a text, null by its absence, or given as null, with self-loops, parallel relationships
and cycles, and paths of length zero."""
import pytest

import tarn
from query_helpers import switched_answer


def path_graph():
    """Five people in a cycle with chords; a self-loop, parallel relationships that disagree, a
    relationship of another type, and `since` of every kind, or missing."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 4) AS i CREATE (:P {id: i, age: 20 + i * 5})")
    g.execute("MATCH (a:P), (b:P) WHERE b.id = (a.id + 1) % 5 "
              "CREATE (a)-[:K {since: 2000 + a.id * 4}]->(b)")
    g.execute("MATCH (a:P {id: 0}), (b:P {id: 2}), (c:P {id: 3}), (d:P {id: 4}) "
              "CREATE (a)-[:K {since: 2015.5}]->(b), (a)-[:K {since: 2003}]->(b), "
              "(b)-[:K {since: '2020'}]->(d), (c)-[:K]->(a), (c)-[:K {since: null}]->(d), "
              "(d)-[:K {since: 2019}]->(d), (d)-[:K {since: 2012}]->(b), (b)-[:L {since: 2030}]->(c)")
    return g


QUERIES = [
    # The benchmark's shape, from one start and from every start.
    "MATCH p = (a:P {id: 0})-[:K*1..3]->(b:P) WHERE all(r IN relationships(p) WHERE "
    "r.since >= 2010) RETURN count(*) AS n",
    "MATCH p = (a:P)-[:K*1..3]->(b:P) WHERE all(r IN relationships(p) WHERE r.since >= $year) "
    "RETURN a.id AS a, b.id AS b, [r IN relationships(p) | r.since] AS s",
    # Zero-length paths pass: all() over no relationship is true.
    "MATCH p = (a:P)-[*0..2]->(b) WHERE all(r IN relationships(p) WHERE r.since > 2005) "
    "RETURN a.id AS a, b.id AS b, length(p) AS len",
    "MATCH p = (a:P)-[:K*0..2]-(b) WHERE all(r IN relationships(p) WHERE r.since < 2013) "
    "RETURN a.id AS a, b.id AS b, length(p) AS len",
    # A null from the predicate (a missing since, a null, a text against a number) fails the path.
    "MATCH p = (a:P)-[:K*1..4]->(b) WHERE all(r IN relationships(p) WHERE r.since <> 2001) "
    "RETURN a.id AS a, b.id AS b, length(p) AS len",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since IS NULL "
    "OR r.since > 2010) RETURN count(*) AS n",
    "MATCH p = (a:P)-[*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since STARTS WITH '20') "
    "RETURN a.id AS a, b.id AS b",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE NOT (r.since < 2010)) "
    "RETURN count(*) AS n",
    # The step's own list, none() of the negation, other conjuncts still tested on each path.
    "MATCH (a:P)-[rs:K*1..3]->(b) WHERE none(r IN rs WHERE NOT r.since >= 2008) AND b.age > 25 "
    "RETURN a.id AS a, b.id AS b, size(rs) AS n",
    "MATCH (a:P)-[rs:K*..3]-(b:P) WHERE a.id < b.id AND all(x IN rs WHERE x.since >= 2004.0) "
    "AND (all(y IN rs WHERE y.since < 2019)) RETURN a.id AS a, b.id AS b, size(rs) AS n",
    "MATCH p = (a:P {id: 3})-[:K*1..5]->(b) WHERE all(r IN relationships(p) WHERE r.since >= 2000) "
    "RETURN b.id AS b, length(p) AS len LIMIT 4",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since >= 2004) "
    "RETURN b.id AS b, count(*) AS n ORDER BY n DESC, b",
    "MATCH (a:P) OPTIONAL MATCH p = (a)-[:K*1..2]->(b) WHERE all(r IN relationships(p) WHERE "
    "r.since > 2010) RETURN a.id AS a, count(b) AS n",
    "MATCH (a:P) WHERE EXISTS { MATCH p = (a)-[:K*2..3]->(b) WHERE all(r IN relationships(p) "
    "WHERE r.since > 2007) } RETURN a.id AS a",
    # Near misses the search must not prune: any(), a predicate that may fail or reads another
    # variable, a conjunct that may fail, a path of more than the one step.
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE any(r IN relationships(p) WHERE r.since > 2015) "
    "RETURN count(*) AS n",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since / 0 > 1) "
    "RETURN count(*) AS n",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since > a.age + 1990) "
    "RETURN count(*) AS n",
    "MATCH p = (a:P)-[:K*1..3]->(b) WHERE all(r IN relationships(p) WHERE r.since > 2010) "
    "AND b.age / (b.age - 30) > 0 RETURN count(*) AS n",
    "MATCH p = (a:P)-[:K]->(c)-[:K*1..2]->(b) WHERE all(r IN relationships(p) WHERE "
    "r.since > 2003) RETURN a.id AS a, b.id AS b",
]


@pytest.mark.parametrize("query", QUERIES)
def test_relationship_filter_during_expansion_gives_the_interpreters_answer(query):
    params = {"year": 2010}
    fast = switched_answer(path_graph, query, params)
    reference = switched_answer(path_graph, query, params, reference=True)
    assert fast == reference
    assert fast[0] != "error" or "/" in query  # the table's queries mean to give rows


def test_pruned_paths_leave_the_counts_the_filter_gives():
    """The counts worked out by hand: from 0, one of the parallel pair to 2 passes each way
    (2015.5 and 2003), then 2->3 (2008; 2->4 is a text), then 3->4 (2012; the other 3->4 is
    null, 3->0 has no since); 0->1 (2000) fails at once."""
    g = path_graph()
    query = ("MATCH p = (a:P {id: 0})-[:K*0..3]->(b) WHERE all(r IN relationships(p) WHERE "
             "r.since >= 2003) RETURN length(p) AS len, count(*) AS n ORDER BY len")
    assert g.execute(query).to_list() == [
        {"len": 0, "n": 1}, {"len": 1, "n": 2}, {"len": 2, "n": 2}, {"len": 3, "n": 2}]
