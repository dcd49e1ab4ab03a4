"""Vector functions: building vectors, the measures over vectors and numeric lists mixed,
32-bit elements with 64-bit sums, and the exact count and argument messages (every failure is
an invalid argument, Null included)."""
import math
import struct

import pytest

from query_helpers import error, value


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def vector(*elements):
    return {"_type": "Vector", "dimensions": len(elements), "data": [f32(x) for x in elements]}


RESULTS = [
    ("vector([1, 2.5, 3])", vector(1, 2.5, 3)),
    ("vector([])", vector()),
    ("vector([0.1], 'ignored', null)", vector(0.1)),
    ("vector([16777217])", vector(16777216.0)),
    ("cosine_similarity([1, 0], [0, 1])", 0.0),
    ("cosine_similarity([0, 0], [1, 1])", 0.0),
    ("cosine_similarity([], [])", 0.0),
    # The product of the two roots, not the root of the product: not clamped to -1.
    ("cosine_similarity([1, 1], [-1, -1])", -2 / (math.sqrt(2) * math.sqrt(2))),
    ("euclidean_distance([0, 0], [3, 4])", 5.0),
    ("euclidean_distance([], [])", -0.0),
    ("dot_product([1, 2, 3], [4, 5, 6])", 32.0),
    ("dot_product([], [])", -0.0),
    ("dot_product(vector([1, 2]), [3, 4])", 11.0),
    ("dot_product([0.1], [1])", f32(0.1)),
    ("vector_magnitude([3, 4])", 5.0),
    ("vector_magnitude([])", -0.0),
    ("vector_magnitude(vector([1, 1]))", math.sqrt(2)),
    ("vector_normalize([3, 4])", vector(0.6, 0.8)),
    ("vector_normalize([0, 0])", vector(0, 0)),
    ("vector_normalize([])", vector()),
    ("vector_normalize(vector([0, 2]))", vector(0, 1)),
    ("vector_dimensions([1, 2, 3])", 3),
    ("vector_dimensions([])", 0),
    ("vector_dimensions(vector([1, 2]))", 2),
]


@pytest.mark.parametrize("expression, expected", RESULTS)
def test_results(expression, expected):
    assert repr(value(expression)) == repr(expected)


def test_cosine_similarity_of_parallel_vectors_is_one_within_rounding():
    assert value("cosine_similarity([1, 2], [2, 4])") == pytest.approx(1.0, abs=1e-12)


ERRORS = [
    ("vector()", "vector() requires at least one argument"),
    ("vector(null)", "vector() requires a list argument"),
    ("vector('x')", "vector() requires a list argument"),
    ("vector(vector([1]))", "vector() requires a list argument"),
    ("vector([1, 'a'])", "vector() requires a list of numbers"),
    ("vector([1, null])", "vector() requires a list of numbers"),
    ("cosine_similarity([1])", "cosine_similarity() requires exactly two arguments"),
    ("cosine_similarity([1], [1], [1])", "cosine_similarity() requires exactly two arguments"),
    ("cosine_similarity([1], [1, 2])", "cosine_similarity() requires vectors of the same dimension"),
    ("euclidean_distance()", "euclidean_distance() requires exactly two arguments"),
    ("euclidean_distance([1], vector([1, 2]))",
     "euclidean_distance() requires vectors of the same dimension"),
    ("dot_product([1])", "dot_product() requires exactly two arguments"),
    ("dot_product([1, true], [1, 2])", "dot_product() requires vectors or numeric lists"),
    ("dot_product(null, [1])", "dot_product() requires vector arguments"),
    # The first failing operand is the one reported.
    ("dot_product('a', [true])", "dot_product() requires vector arguments"),
    ("dot_product([true], 'a')", "dot_product() requires vectors or numeric lists"),
    ("dot_product([1], 'a')", "dot_product() requires vector arguments"),
    ("vector_magnitude()", "vector_magnitude() requires exactly one argument"),
    ("vector_magnitude([1], [2])", "vector_magnitude() requires exactly one argument"),
    ("vector_magnitude(null)", "vector_magnitude() requires vector arguments"),
    ("vector_magnitude({})", "vector_magnitude() requires vector arguments"),
    ("vector_normalize()", "vector_normalize() requires exactly one argument"),
    ("vector_normalize(['a'])", "vector_normalize() requires vectors or numeric lists"),
    ("vector_dimensions()", "vector_dimensions() requires exactly one argument"),
    ("vector_dimensions(3)", "vector_dimensions() requires vector arguments"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == "Invalid argument: " + message
