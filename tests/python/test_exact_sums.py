"""Integer sums are exact: while every value is an Integer, `sum` adds them without rounding and
fails when the total does not fit in 64 bits, however the query reaches its rows (an UNWIND,
a label scan read from the store's columns, a grouped stream, the clause-by-clause projection, an
EXISTS subquery). Once a Float is fed the result is a Float; `avg` stays a Float, formed from
the exact sum."""
import pytest

import tarn

BIG = 2 ** 53
MAX = 2 ** 63 - 1
MIN = -2 ** 63
OVERFLOW = 'Query execution failed: Aggregation error: sum() integer overflow'

# Values in feeding order and their sum: an int, a float, or OVERFLOW.
SUMS = [
    ([BIG + 1, 0], BIG + 1),
    ([BIG, 1, 1], BIG + 2),
    ([1, BIG, 1, -1, 1], BIG + 2),
    ([MAX, 1], OVERFLOW),
    ([MIN, -1], OVERFLOW),
    ([MAX, MAX, MAX, MIN], OVERFLOW),
    # Only the total must fit: excursions past either end that come back are exact.
    ([MAX, 1, -1], MAX),
    ([MIN, -1, 1], MIN),
    ([MAX, MAX, MIN, MIN], -2),
    ([-MAX, -1], MIN),
    ([MAX, None, 1, None, -1], MAX),
    ([None, None], 0),
    ([], 0),
    # From the first Float on, a Float: the integers before it exactly, the rest in row order.
    ([MAX, 1, 0.5], 2.0 ** 63),
    ([MAX, MAX, 0.0], 2.0 ** 64),
    ([BIG, 1, 1, 0.5], float(BIG + 2)),
    ([0.0, BIG, 1, 1], float(BIG)),
    ([0.5, MAX, MAX], 2.0 ** 64),
    ([1, 2.5], 3.5),
]

CASES = [pytest.param(xs, s, id=str(i)) for i, (xs, s) in enumerate(SUMS)]


def graph_of(xs):
    """One `P` node per value, in order (a null leaves the property out); `g` is one Integer
    key for all, `name` one text key for all."""
    graph = tarn.Graph()
    for i, x in enumerate(xs):
        props = {'id': i, 'g': 1, 'name': 'a'}
        if x is not None:
            props['x'] = x
        graph.create_node(['P'], props)
    return graph


def outcome(graph, query, params=None):
    try:
        return graph.execute(query, params or {}).to_list()
    except RuntimeError as error:
        return str(error)


# Each shape sums `x` over the values of a case into column `s` (within a list when the shape
# says so). A shape with grouping keys gives no row when there are no values.
class Shape:
    def __init__(self, query, over_nodes=False, grouped=False, in_list=False):
        self.query, self.over_nodes, self.grouped, self.in_list = (query, over_nodes, grouped,
                                                                   in_list)


SHAPES = {
    'unwind': Shape('UNWIND $xs AS x RETURN sum(x) AS s'),
    'unwind in a list': Shape('UNWIND $xs AS x RETURN [sum(x)] AS s', in_list=True),
    'unwind grouped by an integer': Shape('UNWIND $xs AS x RETURN 1 AS k, sum(x) AS s',
                                          grouped=True),
    'unwind grouped by a text': Shape("UNWIND $xs AS x RETURN 'a' AS k, sum(x) AS s",
                                      grouped=True),
    'unwind through a WITH': Shape('UNWIND $xs AS x WITH sum(x) AS s RETURN s'),
    'label scan': Shape('MATCH (p:P) RETURN sum(p.x) AS s', over_nodes=True),
    'label scan grouped': Shape('MATCH (p:P) RETURN p.g AS k, sum(p.x) AS s', over_nodes=True,
                                grouped=True),
    'label scan with a WHERE': Shape(
        'MATCH (p:P) WHERE p.id >= 0 RETURN p.g AS k, sum(p.x) AS s', over_nodes=True,
        grouped=True),
    'label scan with an operand': Shape('MATCH (p:P) RETURN p.g AS k, sum(p.x * 1) AS s',
                                        over_nodes=True, grouped=True),
    'match grouped by a text': Shape('MATCH (p:P) RETURN p.name AS k, sum(p.x) AS s',
                                     over_nodes=True, grouped=True),
    'match in a list': Shape('MATCH (p:P) RETURN p.g AS k, [sum(p.x)] AS s', over_nodes=True,
                             grouped=True, in_list=True),
    'clause by clause': Shape('MATCH (p:P) WITH p ORDER BY p.id RETURN sum(p.x) AS s',
                              over_nodes=True),
}


@pytest.mark.parametrize('shape', list(SHAPES))
@pytest.mark.parametrize('xs, expected', CASES)
def test_every_path_sums_alike(xs, expected, shape):
    shape = SHAPES[shape]
    graph = graph_of(xs) if shape.over_nodes else tarn.Graph()
    got = outcome(graph, shape.query, {'xs': xs})
    if expected == OVERFLOW:
        assert got == OVERFLOW
    elif not xs and shape.grouped:
        assert got == []
    else:
        assert len(got) == 1
        s = got[0]['s'][0] if shape.in_list else got[0]['s']
        assert type(s) is type(expected) and s == expected


@pytest.mark.parametrize('xs, expected', CASES)
def test_exists_aggregation_sums_alike(xs, expected):
    query = 'RETURN EXISTS { UNWIND $xs AS x WITH sum(x) AS s WHERE s = $s RETURN s } AS e'
    got = outcome(tarn.Graph(), query, {'xs': xs, 's': expected})
    assert got == (OVERFLOW if expected == OVERFLOW else [{'e': True}])


# Groups sum apart, each exactly; the first failing group and item end the query.
ROWS = [
    (f'UNWIND [{MAX}, 10, 1, -10, -1] AS x RETURN x % 2 = 0 AS k, sum(x) AS s ORDER BY k',
     [{'k': False, 's': MAX}, {'k': True, 's': 0}]),
    (f'UNWIND [{MAX}, -3, 2, {MIN}, -2] AS x RETURN x % 2 AS k, sum(x) AS s ORDER BY k',
     [{'k': -1, 's': -3}, {'k': 0, 's': MIN}, {'k': 1, 's': MAX}]),
    (f'UNWIND [{MAX}, {MAX}] AS x RETURN sum(DISTINCT x) AS s', OVERFLOW),
    (f'UNWIND [1, {MAX}, 2] AS x RETURN x > 1 AS k, sum(x) AS s', OVERFLOW),
    (f'UNWIND [{MAX}, 1, \'a\'] AS x RETURN sum(x) AS s',
     'Query execution failed: Type error: sum() requires numeric values, got STRING'),
    (f'UNWIND [{MAX}, 1, \'a\'] AS x RETURN sum(x) AS s, avg(x) AS a',
     'Query execution failed: Type error: sum() requires numeric values, got STRING'),
    (f'UNWIND [{MAX}, 1, \'a\'] AS x RETURN avg(x) AS a, sum(x) AS s',
     'Query execution failed: Type error: avg() requires numeric values, got STRING'),
    (f'UNWIND [{MAX}, 1] AS x RETURN sum(x) AS s, avg(x) AS a', OVERFLOW),
    (f'UNWIND [{MAX}, 1, 0.5] AS x RETURN sum(x) AS s', [{'s': 2.0 ** 63}]),
    (f'UNWIND [{MAX}, 1] AS x RETURN sum(toFloat(x)) AS s', [{'s': 2.0 ** 63}]),
    # avg divides the exact sum once, and never overflows.
    (f'UNWIND [{MAX}, {MAX}, {MAX}] AS x RETURN avg(x) AS a', [{'a': 2.0 ** 63}]),
    (f'UNWIND [{MAX}, {MAX}, {MIN}, {MIN}, -2] AS x RETURN avg(x) AS a', [{'a': -0.8}]),
    (f'UNWIND [{BIG}, 1, 1] AS x RETURN avg(x) AS a', [{'a': (BIG + 2) / 3}]),
    (f'UNWIND [{MIN}, {MIN}] AS x RETURN avg(x) AS a', [{'a': float(MIN)}]),
    (f'UNWIND [0.5, {BIG}, 1, 1] AS x RETURN avg(x) AS a', [{'a': (0.5 + BIG) / 4}]),
]


@pytest.mark.parametrize('query, expected', ROWS)
def test_grouped_sums_and_averages(query, expected):
    assert outcome(tarn.Graph(), query) == expected


@pytest.mark.parametrize('nodes, expected', [
    # The overflowing group is met before the group whose text fails while it is fed.
    ([(1, 0), (MAX, 1), (5, 2), (MAX, 1), ('t', 2)], OVERFLOW),
    ([('t', 2), (1, 0), (MAX, 1), (5, 2), (MAX, 1)],
     'Query execution failed: Type error: sum() requires numeric values, got STRING'),
    ([(1, 0), (MAX, 1), (5, 2), (MAX, 1)], OVERFLOW),
    ([(1, 0), (MAX, 1), (5, 2), (-MAX, 1), (MAX, 1)], [{'k': 0, 's': 1}, {'k': 1, 's': MAX},
                                                       {'k': 2, 's': 5}]),
])
@pytest.mark.parametrize('source', ['MATCH (p:P)', 'MATCH (p:P) WHERE p.k < 9',
                                    'MATCH (p:P) WITH p'])
def test_the_first_failing_group_decides(nodes, expected, source):
    """The column reads and the grouped stream find an overflow only when they finish; the
    failure of the first group in order comes out, as clause by clause."""
    graph = tarn.Graph()
    for x, k in nodes:
        graph.create_node(['P'], {'x': x, 'k': k})
    assert outcome(graph, f'{source} RETURN p.k AS k, sum(p.x) AS s ORDER BY k') == expected
