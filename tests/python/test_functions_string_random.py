"""The string functions against Python's own string methods on generated texts.

Python's methods implement the same Unicode rules (full case mapping with the final sigma,
character positions as code points); where the functions' own rules differ (the white space
that trims remove, splitting on an empty separator, negative positions), the reference below
applies the functions' rule. Characters are drawn only from those assigned in Python's
Unicode version, so a newer character database under the module cannot differ on them.
"""
import random
import unicodedata

import tarn

WHITE_SPACE = "".join(map(chr, [*range(9, 14), 32, 0x85, 0xA0, 0x1680, *range(0x2000, 0x200B),
                                0x2028, 0x2029, 0x202F, 0x205F, 0x3000]))
# Characters whose handling differs most often: special casings, sigma and its context
# (letters, apostrophes, combining marks), white space and its look-alikes, non-BMP text.
SPECIAL = ("ßŉİıſǰΐΰﬀﬁﬆΣσςΑαΩ'.:^`\u0301\u0345\u02b0\u00ad\u200b\ufeff" + WHITE_SPACE +
           "\U0001F600\U00010400\U00010428\U0001E900")


def _assigned(code_point):
    return unicodedata.category(chr(code_point)) not in ("Cn", "Cs")


def _random_char(rng):
    roll = rng.random()
    if roll < 0.35:
        return rng.choice("abcXYZ ,-é")
    if roll < 0.7:
        return rng.choice(SPECIAL)
    while True:
        code_point = rng.randrange(0x80, 0x2FFFF) if roll < 0.9 else rng.randrange(0x370, 0x530)
        if _assigned(code_point):
            return chr(code_point)


def _random_text(rng, longest=12):
    return "".join(_random_char(rng) for _ in range(rng.randrange(longest + 1)))


def _split(text, separator):
    if separator == "":
        return ["", *text, ""]
    return text.split(separator)


def _substring(text, start, length):
    start = max(start, 0)
    return text[start:start + max(length, 0)]


def _left(text, count):
    return text[:max(count, 0)]


def _right(text, count):
    return text[max(len(text) - count, 0):] if count > 0 else ""


QUERY = """
UNWIND $cases AS c
RETURN toUpper(c.s) AS upper, toLower(c.s) AS lower, trim(c.s) AS trim, ltrim(c.s) AS ltrim,
       rtrim(c.s) AS rtrim, size(c.s) AS size, reverse(c.s) AS reverse,
       substring(c.s, c.i, c.j) AS substring, substring(c.s, c.i) AS rest,
       left(c.s, c.i) AS left, right(c.s, c.j) AS right, split(c.s, c.p) AS split,
       replace(c.s, c.p, c.r) AS replace, contains(c.s, c.p) AS contains,
       startsWith(c.s, c.p) AS starts, endsWith(c.s, c.p) AS ends
"""


def _expected(case):
    s, i, j, p, r = case["s"], case["i"], case["j"], case["p"], case["r"]
    return {
        "upper": s.upper(), "lower": s.lower(), "trim": s.strip(WHITE_SPACE),
        "ltrim": s.lstrip(WHITE_SPACE), "rtrim": s.rstrip(WHITE_SPACE), "size": len(s),
        "reverse": s[::-1], "substring": _substring(s, i, j), "rest": s[max(i, 0):],
        "left": _left(s, i), "right": _right(s, j), "split": _split(s, p),
        "replace": s.replace(p, r), "contains": p in s, "starts": s.startswith(p),
        "ends": s.endswith(p),
    }


def _case(rng):
    text = _random_text(rng)
    # The pattern is often a piece of the text, so searches find something.
    if text and rng.random() < 0.6:
        start = rng.randrange(len(text))
        pattern = text[start:start + rng.randrange(0, 3)]
    else:
        pattern = _random_text(rng, 2)
    return {"s": text, "i": rng.randrange(-3, 15), "j": rng.randrange(-3, 15), "p": pattern,
            "r": _random_text(rng, 3)}


def test_string_functions_agree_with_python_on_generated_texts():
    rng = random.Random(20240611)
    cases = [_case(rng) for _ in range(4000)]
    rows = tarn.Graph().execute(QUERY, {"cases": cases}).to_list()
    assert len(rows) == len(cases)
    mismatches = []
    for case, row in zip(cases, rows):
        expected = _expected(case)
        for column, want in expected.items():
            if row[column] != want:
                mismatches.append((column, case, row[column], want))
    assert mismatches[:10] == []


def test_case_mapping_agrees_with_python_on_every_assigned_character():
    texts = [chr(c) for c in range(0x20, 0x30000) if _assigned(c) and c != 0x3A3]
    rows = tarn.Graph().execute(
        "UNWIND $texts AS s RETURN toUpper(s) AS upper, toLower(s) AS lower",
        {"texts": texts}).to_list()
    mismatches = [(hex(ord(s)), row) for s, row in zip(texts, rows)
                  if row != {"upper": s.upper(), "lower": s.lower()}]
    assert mismatches[:10] == []
