"""A short tour of tarn: fill a graph, query it, read the rows, see an error."""
import tarn

print("tarn", tarn.__version__)

g = tarn.Graph()

# Bulk loading without Cypher: ids come back as ints.
alice = g.create_node(["Person"], {"name": "Alice", "age": 30})
bob = g.create_node(["Person"], {"name": "Bob", "age": 25})
cafe = g.create_node(["Place"], {"name": "Cafe Tarn"})
g.create_relationship(alice, bob, "KNOWS", {"since": 2020})
g.create_relationship(alice, cafe, "LIKES")
print(g)

# A node comes back as a "_type" dict with its id, labels and properties.
bob_row = g.execute("MATCH (p:Person {name: 'Bob'}) RETURN p")[0]
print(bob_row["p"])
print("people:", g.execute("MATCH (p:Person) RETURN count(p) AS n")[0]["n"])

# Parameters go in as a dict; rows come out as dicts keyed by the result's columns.
result = g.execute(
    "UNWIND $scores AS score WITH score WHERE score >= $pass RETURN score ORDER BY score DESC",
    {"scores": [41, 87, 65, 12], "pass": 50},
)
print(result.columns, len(result), "rows")
for row in result:
    print(row)
print(g.execute("UNWIND $xs AS x RETURN collect(x) AS all", {"xs": ["a", "b"]}).to_list())

# Errors carry fixed prefixes; a parse error shows where the text went wrong.
try:
    g.execute("MATCH n RETURN n")
except RuntimeError as error:
    print(error)
