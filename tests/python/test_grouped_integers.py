"""Row-by-row grouping takes shortcuts for integers: a key of one Integer is looked up as the
integer, aggregates are fed Integers without a value built, and integer arithmetic is computed
in place. Each shortcut must give up where its operands are not integers and agree with the
general path to the bit: the same groups in the same order, the same values, the same error.

An aggregate inside a list literal (`[sum(x)]`) is evaluated over the collected groups, which
takes none of the shortcuts; that form, unwrapped, is the reference each query is compared
with here."""
import struct

import pytest

import tarn

BIG = 2 ** 53
MIN = -2 ** 63
MAX = 2 ** 63 - 1
SUM_OVERFLOW = 'Query execution failed: Aggregation error: sum() integer overflow'

# Inputs that move between the shortcuts and the general path row by row.
INPUTS = {
    'small keys': list(range(-3, 30)),
    'keys past the small range': [0, 1023, 1024, 5000, 1023, 1024, -1, MIN, MAX - 2049, 0],
    'integers then floats': [1, 2, 3, 2.5, 4, -0.5, 6],
    'floats then integers': [1.5, 2, 0.25, 3, 1, 2],
    'nulls among integers': [None, 4, None, 7, 1, None, 7],
    'sums past 2^53': [BIG, 1, 1, 1, BIG, -1, 3, 1, 1],
    'extremes': [MAX, MIN, -1, 2, 0, MIN + 1, MAX - 4],
    # Some keys put two extremes of one sign in a group, whose sum overflows.
    'sums past the integer range': [MAX, MIN, MAX, -1, 1, 0, MIN],
    'one and one point zero': [1, 1.0, 1, 2, 2.0, 1.0],
    # Long runs, past the point where a shortcut that keeps giving up is no longer tried.
    'many floats then integers': [i + 0.5 for i in range(100)] + list(range(-20, 80)),
    'many integers then floats': list(range(100)) + [i + 0.25 for i in range(100)],
}

# Per input, the key and aggregates over `x`; `k` names the key, the rest one aggregate each.
AGGREGATES = ['count(*)', 'count(x)', 'sum(x)', 'avg(x)', 'min(x)', 'max(x)', 'stdev(x)',
              'stdevp(x)', 'percentileCont(x, 0.5)', 'percentileDisc(x, 0.25)', 'collect(x)',
              'count(DISTINCT x)']
KEYS = ['x % 3', 'x', 'x * 2 - 1', 'x / 4', 'x + 1', 'x % -1', 'x / 0', 'x % 0', 'true']


def bits(value):
    """Rows with floats replaced by their bits (and NaN made comparable)."""
    if isinstance(value, float):
        return ('float', struct.pack('<d', value))
    if isinstance(value, list):
        return [bits(v) for v in value]
    if isinstance(value, dict):
        return {k: bits(v) for k, v in value.items()}
    return value


def outcome(graph, query, params=None, unwrap=False):
    try:
        rows = graph.execute(query, params or {}).to_list()
    except RuntimeError as error:
        return ('error', str(error))
    if unwrap:
        rows = [{k: v if k == 'k' else v[0] for k, v in row.items()} for row in rows]
    return ('rows', bits(rows))


def streamed_and_reference(graph, items, source, params=None):
    """The outcomes of the same projection twice: aggregates as they are, and each in a list."""
    plain = ', '.join(f'{expr} AS {name}' for name, expr in items)
    wrapped = ', '.join(f'[{expr}] AS {name}' if name != 'k' else f'{expr} AS {name}'
                        for name, expr in items)
    return (outcome(graph, f'{source} RETURN {plain}', params),
            outcome(graph, f'{source} RETURN {wrapped}', params, unwrap=True))


@pytest.mark.parametrize('key', KEYS)
@pytest.mark.parametrize('label', list(INPUTS))
def test_grouped_unwind_agrees_with_the_collected_groups(label, key):
    graph = tarn.Graph()
    items = [('k', key)] + [(f'a{i}', a) for i, a in enumerate(AGGREGATES)]
    streamed, expected = streamed_and_reference(graph, items, 'UNWIND $xs AS x',
                                                {'xs': INPUTS[label]})
    assert expected[0] == 'rows' or (label == 'sums past the integer range'
                                     and expected == ('error', SUM_OVERFLOW))
    assert streamed == expected


@pytest.fixture(scope='module')
def people():
    graph = tarn.Graph()
    values = [1, 2, 3, BIG, 1, 2.5, None, 7, -4, 2 ** 40, 1, 1.0, MAX, MIN, 0]
    for i, v in enumerate(values):
        props = {'id': i, 'w': i * 3 - 7}
        if v is not None:
            props['v'] = v
        graph.create_node(['P'], props)
    graph.create_node(['P'], {'id': 'text', 'v': 'a', 'w': 1})
    graph.create_node(['Q'], {'id': 99, 'v': 1})
    return graph


@pytest.mark.parametrize('key', ['p.id % 4', 'p.w', 'p.v % 2', 'p.w / 3', 'p.v', 'p.w * 1000000000000'])
@pytest.mark.parametrize('where', ['', "WHERE p.id <> 'text'", 'WHERE p.v IS NOT NULL'])
def test_grouped_match_agrees_with_the_collected_groups(people, key, where):
    aggregates = ['count(*)', 'count(p.v)', 'sum(p.w)', 'avg(p.w)', 'min(p.v)', 'max(p.v)',
                  'min(p.w)', 'max(p.w)', 'sum(p.w * 2)', 'avg(p.id)', 'collect(p.v)']
    items = [('k', key)] + [(f'a{i}', a) for i, a in enumerate(aggregates)]
    streamed, expected = streamed_and_reference(people, items, f'MATCH (p:P) {where}')
    assert streamed == expected


# Exact answers, so that both paths cannot be wrong together.
ROWS = [
    ('UNWIND [5, -3, 7, 4, 0, 9] AS x RETURN x % 3 AS k, count(*) AS n, sum(x) AS s, '
     'min(x) AS lo, max(x) AS hi, avg(x) AS m',
     [{'k': 2, 'n': 1, 's': 5, 'lo': 5, 'hi': 5, 'm': 5.0},
      {'k': 0, 'n': 3, 's': 6, 'lo': -3, 'hi': 9, 'm': 2.0},
      {'k': 1, 'n': 2, 's': 11, 'lo': 4, 'hi': 7, 'm': 5.5}]),
    ('UNWIND [1, 1.0, 2, null, 1] AS x RETURN x AS k, count(*) AS n',
     [{'k': 1, 'n': 2}, {'k': 1.0, 'n': 1}, {'k': 2, 'n': 1}, {'k': None, 'n': 1}]),
    ('UNWIND [1023, 1024, -1, 1023, -1] AS x RETURN x AS k, count(*) AS n',
     [{'k': 1023, 'n': 2}, {'k': 1024, 'n': 1}, {'k': -1, 'n': 2}]),
    (f'UNWIND [{BIG}, 1, 1] AS x RETURN sum(x) AS s, avg(x) AS m',
     [{'s': BIG + 2, 'm': (BIG + 2) / 3}]),
    ('UNWIND [2, 1.5, 1] AS x RETURN min(x) AS lo, max(x) AS hi, sum(x) AS s',
     [{'lo': 1, 'hi': 2, 's': 4.5}]),
    (f'UNWIND [{MAX}, {MIN}] AS x RETURN x + 1 AS a, x - 1 AS b, x * 2 AS c, x / -1 AS d, '
     'x % -1 AS e, x / 0 AS f, x % 0 AS g, x % 7 AS h',
     [{'a': MIN, 'b': MAX - 1, 'c': -2, 'd': -MAX, 'e': 0, 'f': None, 'g': None, 'h': 0},
      {'a': MIN + 1, 'b': MAX, 'c': 0, 'd': MIN, 'e': 0, 'f': None, 'g': None, 'h': -1}]),
    ('UNWIND [-7, 7] AS x RETURN x / 2 AS q, x % 2 AS r, x % -2 AS s, x / 2.0 AS t, '
     'x % 0.0 AS u, x ^ 2 AS v',
     [{'q': -3, 'r': -1, 's': -1, 't': -3.5, 'u': None, 'v': 49.0},
      {'q': 3, 'r': 1, 's': 1, 't': 3.5, 'u': None, 'v': 49.0}]),
]


@pytest.mark.parametrize('query, expected', ROWS)
def test_integer_shortcut_rows(query, expected):
    assert bits(tarn.Graph().execute(query).to_list()) == bits(expected)


# Where an operand stops being an Integer, the general rules decide, errors included; of
# several failures the same one wins as on the general path.
ERRORS = [
    ("UNWIND [1, 2, 'a'] AS x RETURN x % 2 AS k, count(*) AS n",
     'Type error: Cannot compute STRING % INTEGER'),
    ("UNWIND [1, 2, 'a', 4] AS x RETURN x - 1 AS k, count(*) AS n",
     'Type error: Cannot subtract INTEGER from STRING'),
    ("UNWIND [3, 1, 'a', 2] AS x RETURN 0 AS k, sum(x) AS s",
     'Type error: sum() requires numeric values, got STRING'),
    ("UNWIND [3, 'b', 1, 2.5] AS x RETURN 1 AS k, sum(x * 2) AS s, avg(x) AS a",
     'Type error: Cannot multiply STRING and INTEGER'),
    ("UNWIND [4, 'a', 3, true] AS x RETURN toString(x) = x AS k, sum(x) AS s",
     'Type error: sum() requires numeric values, got BOOLEAN'),
    ("UNWIND [4, 1, true] AS x RETURN x % 2 AS k, max(x) AS hi, stdev(x) AS sd",
     'Type error: Cannot compute BOOLEAN % INTEGER'),
    ("UNWIND [4, 1, 6, true] AS x RETURN 1 AS k, max(x) AS hi, stdev(x) AS sd",
     'Type error: stdev() requires numeric values, got BOOLEAN'),
]


@pytest.mark.parametrize('query, message', ERRORS)
def test_integer_shortcut_errors(query, message):
    graph = tarn.Graph()
    with pytest.raises(RuntimeError) as raised:
        graph.execute(query)
    assert str(raised.value) == 'Query execution failed: ' + message
    wrapped = query.replace('count(*) AS n', '[count(*)] AS n')
    if wrapped != query:
        with pytest.raises(RuntimeError) as reference:
            graph.execute(wrapped)
        assert str(reference.value) == str(raised.value)


# A `p.w` column made by an earlier projection is read before the store; after the SET the
# two differ, and the grouped integers must read the column as the general path does.
@pytest.mark.parametrize('source', [
    'MATCH (p:P) WITH p, p.w SET p.w = p.w * 10 WITH p, p.w MATCH (p)',
    'MATCH (p:P) WITH p, p.w SET p.w = p.w * 10 WITH p, p.w',
    'MATCH (p:P) SET p.w = p.w * 10 WITH p MATCH (p)',
])
def test_grouped_integers_read_a_projected_column_before_the_store(source):
    def fresh():
        graph = tarn.Graph()
        graph.execute('UNWIND range(1, 6) AS i CREATE (:P {w: i})')
        return graph

    items = [('k', 'p.w % 4'), ('n', 'count(*)'), ('s', 'sum(p.w)'), ('m', 'max(p.w + 1)')]
    plain = ', '.join(f'{expr} AS {name}' for name, expr in items)
    wrapped = ', '.join(f'[{expr}] AS {name}' if name != 'k' else f'{expr} AS {name}'
                        for name, expr in items)
    streamed = outcome(fresh(), f'{source} RETURN {plain}')
    expected = outcome(fresh(), f'{source} RETURN {wrapped}', unwrap=True)
    assert streamed == expected
    assert streamed[0] == 'rows'
