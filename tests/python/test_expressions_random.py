"""Integer and mixed-number arithmetic over generated operands, checked against Python's own.

Python's integers do not wrap and its division floors, so the reference here wraps results into
64 bits and truncates quotients toward zero; an Integer zero divisor gives null.
"""
import math
import random

import tarn

MIN = -(2 ** 63)
MAX = 2 ** 63 - 1
EDGES = [0, 1, -1, 2, -2, 3, -3, 7, -7, MAX, MIN, MAX - 1, MIN + 1, 2 ** 32, -(2 ** 32),
         2 ** 31 - 1, -(2 ** 31), 3037000499, 3037000500, -3037000500]


def wrap(n):
    return (n - MIN) % 2 ** 64 + MIN


def truncated_quotient(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def integer(rng):
    pick = rng.random()
    if pick < 0.25:
        return rng.choice(EDGES)
    if pick < 0.5:
        return rng.randint(-100, 100)
    if pick < 0.75:
        return rng.randint(-(2 ** 32), 2 ** 32)
    return rng.randint(MIN, MAX)


def run(query, pairs):
    return tarn.Graph().execute(query, {"pairs": pairs}).to_list()


def test_integer_arithmetic_matches_wrapped_python():
    rng = random.Random(20261215)
    pairs = [[integer(rng), integer(rng)] for _ in range(4000)]
    pairs += [[a, b] for a in EDGES for b in EDGES]
    rows = run(
        "UNWIND $pairs AS p WITH p[0] AS a, p[1] AS b "
        "RETURN a + b AS sum, a - b AS difference, a * b AS product, a / b AS quotient, "
        "a % b AS remainder, -a AS negated",
        pairs,
    )
    assert len(rows) == len(pairs)
    for (a, b), row in zip(pairs, rows):
        expected = {
            "sum": wrap(a + b),
            "difference": wrap(a - b),
            "product": wrap(a * b),
            "quotient": None if b == 0 else wrap(truncated_quotient(a, b)),
            # The exact remainder of truncated division always fits, even for MIN % -1.
            "remainder": None if b == 0 else a - b * truncated_quotient(a, b),
            "negated": wrap(-a),
        }
        assert row == expected, (a, b)


def same_float(got, want):
    if type(got) is not float:
        return False
    if math.isnan(want):
        return math.isnan(got)
    return got == want and math.copysign(1.0, got) == math.copysign(1.0, want)


def test_mixed_numbers_follow_ieee_doubles():
    rng = random.Random(7)
    floats = [0.0, -0.0, 0.5, -2.5, 1e300, -1e-300, float("inf"), float("-inf"), float("nan")]

    def number(rng):
        return rng.choice(floats) if rng.random() < 0.3 else rng.uniform(-1e6, 1e6)

    # One operand of each kind, in either order: the Integer is converted to a Float first.
    pairs = []
    for _ in range(2000):
        pair = [integer(rng), number(rng)]
        pairs.append(pair if rng.random() < 0.5 else pair[::-1])
    rows = run(
        "UNWIND $pairs AS p WITH p[0] AS a, p[1] AS b "
        "RETURN a + b AS sum, a - b AS difference, a * b AS product, a / b AS quotient, "
        "a % b AS remainder, a ^ b AS power",
        pairs,
    )
    assert len(rows) == len(pairs)
    for (a, b), row in zip(pairs, rows):
        x, y = float(a), float(b)
        if type(b) is int and b == 0:
            quotient, remainder = None, None
        elif y == 0.0:
            quotient = math.nan if x == 0.0 or math.isnan(x) else math.copysign(math.inf, x) * \
                math.copysign(1.0, y)
            remainder = None
        else:
            quotient = x / y
            remainder = math.nan if math.isinf(x) or math.isnan(x) or math.isnan(y) else \
                math.fmod(x, y)
        try:
            power = math.pow(x, y)
        except (OverflowError, ValueError):
            power = None  # C's pow gives inf or nan where Python raises; not compared here
        for name, want in [("sum", x + y), ("difference", x - y), ("product", x * y)]:
            assert same_float(row[name], want), (a, b, name, row[name])
        for name, want in [("quotient", quotient), ("remainder", remainder)]:
            if want is None:
                assert row[name] is None, (a, b, name)
            else:
                assert same_float(row[name], want), (a, b, name, row[name])
        if power is not None:
            assert same_float(row["power"], power), (a, b, row["power"])
