"""`MATCH (p:Label) [WHERE p.key <op> literal-or-parameter AND ...] RETURN p.key ... ORDER BY
<keys> [SKIP n] LIMIT k` runs as one loop over the label's nodes that keeps the best rows by
their integer sort keys. It must answer exactly as the general projection does (columns, rows,
their order, ties in scan order), and where a passing node holds something else under a sort
key (missing, null, float, text) or the WHERE reads a value the stored bytes cannot decide, it
must give the query back whole, so that the general path's rows or error come out.

The reference is the same query with `WITH p SKIP 0` before the RETURN, which the loop does not
take (a bare `WITH p` would be folded into the MATCH)."""
import pytest

import tarn
from query_helpers import switched_answer

MIN = -2 ** 63
MAX = 2 ** 63 - 1
BIG = 2 ** 53 + 1


def outcome(graph, query, params=None):
    try:
        result = graph.execute(query, params or {})
        return ('rows', list(result.columns), [list(row.items()) for row in result.to_list()])
    except RuntimeError as error:
        return ('error', str(error))


def kernel_and_reference(graph, match, tail, params=None):
    kernel = outcome(graph, f'{match} RETURN {tail}', params)
    reference = outcome(graph, f'{match} WITH p SKIP 0 RETURN {tail}', params)
    return kernel, reference


def top_graph():
    """Label P: integer ages with many ties, negative and extreme values, ids out of scan order,
    deleted nodes leaving holes. Label M: P's nodes plus nodes whose age is missing, null,
    a float, a text or a long text. Q: every third P node."""
    graph = tarn.Graph()
    ages = [30, -5, 30, MAX, 0, MIN, 17, 30, BIG, -5, 17, 64, 1, 1, 99]
    for i in range(300):
        labels = ['P', 'M', 'Q'] if i % 3 == 0 else ['P', 'M']
        graph.create_node(labels, {'id': (i * 7919) % 1000, 'name': f'n{i % 17}',
                                   'age': ages[i % len(ages)] if i % 4 else i % 50 - 20})
    graph.execute('MATCH (p:P) WHERE p.id % 9 = 4 DETACH DELETE p')
    for age in [None, 2.5, 'forty', 'a text far too long to be stored inline in the record']:
        props = {'id': 5000, 'name': 'odd'}
        if age is not None:
            props['age'] = age
        graph.create_node(['M'], props)
    graph.create_node(['M'], {'id': 5001, 'name': 'last', 'age': 30})
    return graph


@pytest.fixture(scope='module')
def graph():
    return top_graph()


PARAMS = {'lo': 0, 'hi': 64, 'k': 7, 'f': 1.5, 's': 'n3', 'z': None, 'max': MAX, 'min': MIN}
TAILS = [
    'p.id AS id, p.name AS name, p.age AS age ORDER BY age DESC, id ASC LIMIT 10',
    'p.id AS id, p.age AS age ORDER BY age ASC, id DESC LIMIT 25',
    'p.id AS id, p.age AS age ORDER BY age LIMIT 12',  # ties keep scan order
    'p.id AS id, p.age AS age ORDER BY p.age DESC LIMIT 12',
    'p.id, p.age ORDER BY p.age DESC, p.id LIMIT 9',
    'p.name AS name, p.age AS a ORDER BY p.id DESC LIMIT 6',
    'p.age AS age, p.id AS id ORDER BY age DESC, id DESC, p.name LIMIT 8',
    'p.id AS id, p.age AS age ORDER BY age DESC LIMIT 0',
    'p.id AS id, p.age AS age ORDER BY age DESC, id LIMIT 100000',
    'p.id AS id, p.age AS age ORDER BY age DESC, id SKIP 3 LIMIT 5',
    'p.id AS id, p.age AS age ORDER BY age DESC, id SKIP 1000 LIMIT 5',
    'p.id AS id ORDER BY p.age, id LIMIT $k',
    'p.id AS id, p.missing AS m ORDER BY id LIMIT 5',
    'p.id AS id ORDER BY p.missing, id LIMIT 5',
    'p.name AS name ORDER BY p.name LIMIT 5',  # text keys: handed back
    'p.id AS age, p.age AS id ORDER BY age DESC, id LIMIT 7',  # names swapped
    'p.id AS p, p.age AS age ORDER BY age, p LIMIT 4',
]
WHERES = ['', 'WHERE p.age >= $lo AND p.age <= $hi', 'WHERE p.age > 0',
          'WHERE $lo <= p.age AND p.id < 500', "WHERE p.name >= $s AND p.name < 'n5'",
          'WHERE p.age = $f', 'WHERE p.age <> $z', 'WHERE p.age < 1.5e300',
          'WHERE p.missing = 1', 'WHERE p.age > 0 OR p.id = 3', 'WHERE p.age >= $nope',
          # ranges of integers at their edges, several on one key, the constant first
          'WHERE p.age > $max', 'WHERE p.age >= $max', 'WHERE p.age < $min', 'WHERE p.age <= $min',
          'WHERE $min < p.age AND p.age < 30 AND p.age <> 17', 'WHERE p.age = 30 AND p.id > 100',
          'WHERE 30 > p.age AND 17 <= p.age', 'WHERE p.age > 1 AND p.age < 1',
          'WHERE p.age > 17 AND p.age >= 17 AND p.age <= 30 AND p.age < 31']


@pytest.mark.parametrize('where', WHERES)
@pytest.mark.parametrize('label', ['P', 'M', 'Q:P', 'P:Q', 'Nothing'])
def test_top_rows_agree_with_the_general_projection(graph, label, where):
    for tail in TAILS:
        kernel, reference = kernel_and_reference(graph, f'MATCH (p:{label}) {where}', tail, PARAMS)
        assert kernel == reference, tail


def test_the_loop_answers_the_integer_cases():
    # Without the reference: ties resolved by scan order, extremes ordered exactly.
    graph = tarn.Graph()
    for i, age in enumerate([5, MAX, 5, MIN, BIG, BIG - 1, 5, -1]):
        graph.create_node(['P'], {'id': 10 - i, 'age': age})
    rows = graph.execute('MATCH (p:P) WHERE p.age >= $lo RETURN p.id AS id, p.age AS age '
                         'ORDER BY age DESC LIMIT 5', {'lo': -1}).to_list()
    assert rows == [{'id': 9, 'age': MAX}, {'id': 6, 'age': BIG}, {'id': 5, 'age': BIG - 1},
                    {'id': 10, 'age': 5}, {'id': 8, 'age': 5}]


@pytest.mark.parametrize('window', ['LIMIT -1', "LIMIT 'x'", 'LIMIT 1.5', 'LIMIT $missing',
                                    'LIMIT $k', 'SKIP -2 LIMIT 3', 'SKIP $k LIMIT -1',
                                    'LIMIT 2 ^ 70'])
def test_window_errors_are_the_general_paths(graph, window):
    for params in [{'k': -3}, {'k': 'x'}, {'k': 2}]:
        kernel, reference = kernel_and_reference(
            graph, 'MATCH (p:P) WHERE p.age >= 0', f'p.id AS id ORDER BY id {window}', params)
        assert kernel == reference


def unlabelled_graph():
    """top_graph's nodes and, beside them, nodes of no label or of other labels only, some
    without an age or with one of another kind: a scan of every node meets them all."""
    graph = top_graph()
    for i, age in enumerate([30, -5, None, 2.5, 'x', MAX, 30]):
        props = {'id': 6000 + (i * 37) % 11, 'name': f'u{i}'}
        if age is not None:
            props['age'] = age
        graph.create_node([] if i % 2 else ['Other'], props)
    graph.execute('MATCH (p:M) WHERE p.age IS NULL OR p.age = 2.5 OR p.age = $s DELETE p',
                  {'s': 'forty'})
    graph.execute("MATCH (p:M) WHERE p.name = 'odd' DELETE p")
    return graph


@pytest.mark.parametrize('where', ['', 'WHERE p.age >= $lo AND p.age <= $hi', 'WHERE p.age > 0',
                                   'WHERE p.id < 6000', 'WHERE p.id >= 6000', 'WHERE p.age = $f'])
def test_every_node_scanned_agrees_with_the_reference(where):
    # Over every node the loop meets them in slot order, holes and all, as the matcher does;
    # one node with a sort key of another kind hands the query back.
    for tail in TAILS:
        query = f'MATCH (p) {where} RETURN {tail}'
        assert (switched_answer(unlabelled_graph, query, PARAMS) ==
                switched_answer(unlabelled_graph, query, PARAMS, reference=True)), query


def later_keys_graph():
    """Ages with ties; nodes whose second sort key is of another kind (a text, a float, a null,
    missing, an integer past 2^53 beside a float), some with a first key that rules them out
    and some with one that ties the best."""
    graph = tarn.Graph()
    for i in range(40):
        graph.create_node(['P'], {'id': (i * 13) % 40, 'age': i % 5})
    for age, node_id in [(3, 'text'), (3, 2.5), (2, None), (0, BIG), (1, 1.5), (3, 'x'),
                         (2, 2.0 ** 53), (2, 'late'), (4, BIG)]:
        props = {'age': age}
        if node_id is not None:
            props['id'] = node_id
        graph.create_node(['P'], props)
    return graph


@pytest.mark.parametrize('tail', [
    'p.id AS id, p.age AS age ORDER BY age, id LIMIT 3',
    'p.id AS id, p.age AS age ORDER BY age, id DESC LIMIT 4',
    'p.id AS id, p.age AS age ORDER BY age DESC, id LIMIT 5',
    'p.id AS id, p.age AS age ORDER BY age, id SKIP 2 LIMIT 6',
    'p.id AS id ORDER BY p.age, p.id LIMIT 9',
])
def test_later_keys_of_other_kinds_agree_with_the_reference(tail):
    for where in ['', 'WHERE p.age < 4']:
        query = f'MATCH (p:P) {where} RETURN {tail}'
        assert (switched_answer(later_keys_graph, query) ==
                switched_answer(later_keys_graph, query, reference=True)), query


def growing_keys_graph():
    """Two thousand nodes whose keys grow with the walk, so that every node of a later run would
    displace the kept rows under a descending sort: ties in runs of seven, a null, a float and
    a text among them, nodes the WHERE rejects, and holes left by deletions."""
    graph = tarn.Graph()
    graph.execute('UNWIND range(0, 1999) AS i CREATE (:G {id: i, age: i / 7, odd: i % 2})')
    graph.execute('MATCH (p:G) WHERE p.id % 97 = 5 DELETE p')
    graph.execute('MATCH (p:G {id: 1500}) SET p.age = null')
    graph.execute('MATCH (p:G {id: 1700}) SET p.age = 242.5')
    return graph


def growing_keys_with_text_graph():
    graph = growing_keys_graph()
    graph.execute("MATCH (p:G {id: 1800}) SET p.age = 'text'")
    return graph


@pytest.mark.parametrize('make_graph', [growing_keys_graph, growing_keys_with_text_graph])
@pytest.mark.parametrize('tail', [
    'p.id AS id ORDER BY id DESC LIMIT 3',
    'p.id AS id, p.age AS age ORDER BY age DESC LIMIT 10',
    'p.id AS id, p.age AS age ORDER BY age DESC, id LIMIT 10',
    'p.id AS id, p.age AS age ORDER BY age DESC, id DESC SKIP 5 LIMIT 4',
    'p.id AS id, p.age AS age ORDER BY p.odd, age DESC LIMIT 6',
    'p.age AS age ORDER BY age LIMIT 5',
])
def test_each_runs_best_rows_agree_with_the_reference(make_graph, tail):
    for where in ['', 'WHERE p.odd = 1', 'WHERE p.id < 1900']:
        query = f'MATCH (p:G) {where} RETURN {tail}'
        assert (switched_answer(make_graph, query) ==
                switched_answer(make_graph, query, reference=True)), query
