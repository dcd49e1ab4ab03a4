"""`MATCH (p:Label) [WHERE p.key <op> literal AND ...] RETURN <integer key>, count(*),
sum/avg/min/max(<integer>)` reads its keys and operands from the store's columns of the
label's nodes, a run of nodes at a time. It must answer exactly as the general grouping does
(the same groups in the order first met, the same values to the bit), and where a node holds
something else (a missing, null, float or text property, a zero divisor) that node goes the
general road, so that the general path's rows or error come out.

The reference is the same projection with each aggregate inside a list (`[sum(x)]`), which the
column reads do not take, unwrapped."""
import pytest

import tarn
from query_helpers import switched_answer
from test_grouped_integers import bits, outcome

BIG = 2 ** 53
MAX = 2 ** 63 - 1
HUGE = MAX // 32  # up to 31 of them sum within the range; times 33 one wraps


def fast_and_reference(graph, match, items, tail='', returns='RETURN'):
    plain = ', '.join(f'{expr} AS {name}' for name, expr in items)
    wrapped = ', '.join(f'{expr} AS {name}' if name.startswith('k') else f'[{expr}] AS {name}'
                        for name, expr in items)
    fast = outcome(graph, f'{match} {returns} {plain} {tail}')
    reference = outcome(graph, f'{match} {returns} {wrapped} {tail}')
    if reference[0] == 'rows':
        reference = ('rows', [{k: v if k.startswith('k') else v[0] for k, v in row.items()}
                              for row in reference[1]])
    return fast, reference


def integer_graph():
    """Integers only, so the column reads answer every node; keys first met out of order, some past the small
    range or negative, sums past 2^53 (exact only in integers), keys whose arithmetic wraps, a
    second label on some nodes, and deleted nodes leaving holes in the label's set. The
    largest values are small enough that no group's sum leaves the 64-bit range."""
    graph = tarn.Graph()
    xs = [7, -3, 1500, 0, 1023, 1024, HUGE, -HUGE - 1, -1, BIG, 1, 1, 5, BIG, -1, 3, 2 ** 40, 9]
    for i in range(400):
        x = xs[i % len(xs)] if i % 5 else i * 37 % 101 - 50
        labels = ['P', 'Q'] if i % 3 == 0 else ['P']
        props = {'id': i, 'x': x, 'y': (i * 7919) % 13 - 6, 'name': f'n{i}'}
        if i % 11 == 0:
            props['d'] = 'a text too long to sit inline in the record' if i % 2 else 1.5
        graph.create_node(labels, props)
    graph.create_node(['Q'], {'id': 1000, 'x': 'not a number', 'y': 1})
    graph.execute('MATCH (p:P) WHERE p.id % 7 = 2 DETACH DELETE p')
    for i in range(400, 430):
        graph.create_node(['P'], {'y': i % 4, 'x': -i, 'id': i})
    return graph


KEYS = ['p.id % 10', 'p.x', 'p.y', 'p.x % 1000', 'p.x / 3', 'p.x * 33 + 1', '(p.y - p.id) % 7',
        'p.x % -1', '-5', '42']
AGGREGATES = [('n', 'count(*)'), ('c', 'count(p)'), ('cx', 'count(p.x)'), ('s', 'sum(p.x)'),
              ('a', 'avg(p.x)'), ('lo', 'min(p.x)'), ('hi', 'max(p.x)'), ('sy', 'sum(p.y * 2)'),
              ('ay', 'avg(p.y + p.id)'), ('ly', 'MIN(p.y % 3)')]


@pytest.fixture(scope='module')
def integers():
    return integer_graph()


@pytest.mark.parametrize('key', KEYS)
@pytest.mark.parametrize('match', ['MATCH (p:P)', 'MATCH (p:Q:P)', 'MATCH (p:P:P)'])
def test_integer_groups_agree_with_the_general_grouping(integers, match, key):
    fast, reference = fast_and_reference(integers, match, [('k', key)] + AGGREGATES)
    assert reference[0] == 'rows'
    assert fast == reference


# Comparisons of a property with a literal, joined by AND, are decided on the stored bytes;
# a stored value they cannot decide (a long text) hands the query back.
WHERES = ['WHERE p.y > 0', 'WHERE 2 <= p.y AND p.id < 300', "WHERE p.name = 'n12'",
          "WHERE p.name >= 'n3' AND p.name < 'n4'", 'WHERE p.missing = 1', 'WHERE p.x < 1.5',
          'WHERE p.x = null', "WHERE p.x <> 'a'", 'WHERE p.d = 1.5', "WHERE p.d <> 'x'",
          'WHERE p.d IS NULL', 'WHERE p.y > 0 OR p.id = 3', 'WHERE p.y > 100', 'WHERE true',
          'WHERE (p.y > 0) AND NOT p.id = 7', 'WHERE p.id > 0 AND p.y > p.id']


@pytest.mark.parametrize('where', WHERES)
@pytest.mark.parametrize('key', ['p.id % 10', 'p.x % 1000', 'p.y'])
def test_a_where_agrees_with_the_general_grouping(integers, where, key):
    aggregates = [('n', 'count(*)'), ('s', 'sum(p.x)'), ('a', 'avg(p.y)'), ('hi', 'max(p.id)')]
    fast, reference = fast_and_reference(integers, f'MATCH (p:P) {where}',
                                             [('k', key)] + aggregates)
    assert reference[0] == 'rows'
    assert fast == reference


@pytest.mark.parametrize('items, tail', [
    ([('a', 'avg(p.x)'), ('s', 'sum(p.x)'), ('hi', 'max(p.id)')], ''),
    ([('k', 'p.y'), ('n', 'count(*)'), ('a', 'avg(p.id)')], 'ORDER BY k DESC'),
    ([('k', 'p.y'), ('n', 'count(*)'), ('a', 'avg(p.id)')], 'ORDER BY n, k SKIP 2 LIMIT 3'),
    ([('k', 'p.y % 2'), ('n', 'count(*)')], 'ORDER BY k LIMIT $limit'),
    ([('k', 'p.id % 5'), ('m', 'max(p.y)')], 'ORDER BY m DESC, k'),
    ([('a', 'avg(p.x)'), ('k', 'p.y'), ('n', 'count(*)')], ''),
    ([('k', 'p.id % 5'), ('n', 'count(*)')], 'ORDER BY p.id'),
    ([('k', 'p.id % 3'), ('n', 'count(*)'), ('n2', 'count(*)')], 'SKIP -1'),
])
def test_finishing_and_ungrouped_forms_agree(integers, items, tail):
    tail = tail.replace('$limit', '2')
    fast, reference = fast_and_reference(integers, 'MATCH (p:P)', items, tail)
    assert fast == reference


def test_distinct_rows_agree(integers):
    items = [('k', 'p.id % 4'), ('n', 'count(*)'), ('m', 'max(p.y)')]
    fast, reference = fast_and_reference(integers, 'MATCH (p:P)', items, 'ORDER BY k',
                                             returns='RETURN DISTINCT')
    assert reference[0] == 'rows'
    assert fast == reference


# Where the column reads meet something else part-way (at the first node, in the middle, at the
# very last one), the general path's rows or error come out, not a partial answer.
def odd_graph(where, props):
    graph = tarn.Graph()
    for i in range(300):
        node = {'id': i, 'x': i * 11 % 17 - 8, 'z': i % 4 + 1}
        if i == where:
            node = {k: v for k, v in node.items() if k != 'x'}
            node.update(props)
        graph.create_node(['P'], node)
    return graph


ODD = {
    'a float': {'x': 2.5},
    'a whole float': {'x': 3.0},
    'a missing property': {},
    'a text': {'x': 'seven'},
    'a boolean': {'x': True},
    'a list': {'x': [1, 2]},
    'a zero divisor': {'z': 0, 'x': 1},
    'a huge integer': {'x': MAX},
}


@pytest.mark.parametrize('where', [0, 150, 299])
@pytest.mark.parametrize('kind', list(ODD))
@pytest.mark.parametrize('condition', ['', 'WHERE p.id >= 0'])
@pytest.mark.parametrize('key, aggregates', [
    ('p.id % 10', [('n', 'count(*)'), ('a', 'avg(p.x)'), ('s', 'sum(p.x)')]),
    ('p.x % 3', [('n', 'count(*)'), ('hi', 'max(p.id)')]),
    ('p.id % p.z', [('lo', 'min(p.x)'), ('c', 'count(p.x)')]),
    ('p.id / 7', [('a', 'avg(p.x / p.z)'), ('hi', 'max(p.x * 2)')]),
])
def test_an_odd_node_gives_the_general_answer(kind, where, condition, key, aggregates):
    graph = odd_graph(where, ODD[kind])
    fast, reference = fast_and_reference(graph, f'MATCH (p:P) {condition}',
                                             [('k', key)] + aggregates,
                                             'ORDER BY k')
    assert fast == reference


# Exact answers, so that both paths cannot be wrong together.
def test_exact_rows():
    graph = tarn.Graph()
    for x in [5, -3, 7, 4, 0, 9, BIG, 1, 1, -2048]:
        graph.create_node(['N'], {'x': x})
    graph.create_node(['M'], {'x': 100})
    rows = graph.execute('MATCH (n:N) RETURN n.x % 3 AS k, count(*) AS c, sum(n.x) AS s, '
                         'min(n.x) AS lo, max(n.x) AS hi, avg(n.x) AS m').to_list()
    assert bits(rows) == bits([
        {'k': 2, 'c': 2, 's': BIG + 5, 'lo': 5, 'hi': BIG, 'm': (5.0 + BIG) / 2},
        {'k': 0, 'c': 3, 's': 6, 'lo': -3, 'hi': 9, 'm': 2.0},
        {'k': 1, 'c': 4, 's': 13, 'lo': 1, 'hi': 7, 'm': 3.25},
        {'k': -2, 'c': 1, 's': -2048, 'lo': -2048, 'hi': -2048, 'm': -2048.0},
    ])
    assert graph.execute('MATCH (n:Nothing) RETURN n.x % 3 AS k, avg(n.x) AS m').to_list() == []
    assert graph.execute('MATCH (n:Nothing) RETURN avg(n.x) AS m, sum(n.x) AS s').to_list() == [
        {'m': None, 's': 0}]
    assert graph.execute('MATCH (n:N) RETURN n.y % 3 AS k, count(*) AS c').to_list() == [
        {'k': None, 'c': 10}]


def test_one_statement_over_graphs_with_other_key_codes():
    query = 'MATCH (p:P) RETURN p.b % 3 AS k, sum(p.a) AS s, count(*) AS n ORDER BY k'
    first = tarn.Graph()
    second = tarn.Graph()
    for i in range(20):
        first.create_node(['P'], {'a': i, 'b': i * 2})
        second.create_node(['P'], {'b': i * 2, 'c': 'x', 'a': i})
    second.create_node(['P'], {'b': 1, 'a': 0.5})
    assert first.execute(query).to_list() == [
        {'k': 0, 's': 63, 'n': 7}, {'k': 1, 's': 57, 'n': 6}, {'k': 2, 's': 70, 'n': 7}]
    assert bits(second.execute(query).to_list()) == bits([
        {'k': 0, 's': 63, 'n': 7}, {'k': 1, 's': 57.5, 'n': 7}, {'k': 2, 's': 70, 'n': 7}])


# A remainder or quotient by a constant divides 32-bit dividends by a reciprocal made once;
# wider ones, and divisors it does not serve (1, 0, -1, negatives, past 32 bits), the operators
# answer. Both must give the reference's groups, with the key becoming null or not an integer
# on some nodes as well.
INT32_MAX = 2 ** 31 - 1
EDGE_DIVIDENDS = [0, 1, -1, 6, -6, 7, -7, 13, -13, INT32_MAX, -INT32_MAX - 1, INT32_MAX + 1,
                  -INT32_MAX - 2, INT32_MAX - 1, MAX, -MAX - 1, MAX - 1, -MAX, 2 ** 32, -2 ** 32,
                  999999999, -999999999, 2 ** 31 - 7, -2 ** 31 + 7]


def edge_graph(extra):
    graph = tarn.Graph()
    for i, x in enumerate(EDGE_DIVIDENDS * 3):
        graph.create_node(['P'], {'id': i, 'x': x})
    for props in extra:
        graph.create_node(['P'], props)
    return graph


EDGE_EXTRAS = {
    'integers only': [],
    'a null key': [{'id': 100}],
    'a float key': [{'id': 100, 'x': 7.5}],
    'a text key': [{'id': 100, 'x': '7'}],
}


@pytest.mark.parametrize('extra', list(EDGE_EXTRAS))
@pytest.mark.parametrize('key', [
    'p.x % 7', 'p.x / 7', 'p.x % 2', 'p.x / 2', 'p.x % 2147483647', 'p.x / 2147483647',
    'p.x % 2147483648', 'p.x / 2147483648', 'p.x % 1', 'p.x / 1', 'p.x % 0', 'p.x / 0',
    'p.x % -1', 'p.x / -1', 'p.x % -7', 'p.x / -7', 'p.x % 9223372036854775807',
    'p.x / -9223372036854775807', 'p.x % 1000000007', 'p.x / $d', 'p.x % $d',
])
def test_a_constant_divisor_agrees_with_the_reference(key, extra):
    query = (f'MATCH (p:P) RETURN {key} AS k, count(*) AS n, sum(p.id) AS s, '
             f'count(DISTINCT p.x) AS dx ORDER BY k')
    params = {'d': 3}
    fast = switched_answer(lambda: edge_graph(EDGE_EXTRAS[extra]), query, params)
    reference = switched_answer(lambda: edge_graph(EDGE_EXTRAS[extra]), query, params,
                                reference=True)
    assert fast == reference
