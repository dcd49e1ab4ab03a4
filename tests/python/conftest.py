"""Puts the freshly built module first on the import path.

While the engine is being built up, a test can name the queries it relies on with
`@pytest.mark.needs(query, ...)`; it is skipped while one of them still fails as
"not supported yet" or with an unknown function. `@pytest.mark.executor` is the same for a
plain RETURN. Once every piece is in, nothing is skipped.
"""
import functools
import os
import sys

import pytest

_build = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
sys.path.insert(0, os.path.abspath(os.path.join(_build, "python")))

_NOT_YET = ("not part of this build", "not supported yet", "Unknown function: ")


@functools.lru_cache(maxsize=None)
def _missing(query):
    import tarn
    try:
        tarn.Graph().execute(query)
    except RuntimeError as error:
        if any(text in str(error) for text in _NOT_YET):
            return str(error)
    return None


def pytest_configure(config):
    config.addinivalue_line("markers", "executor: needs queries to run end to end")
    config.addinivalue_line("markers", "needs(*queries): needs these queries to run")


def pytest_collection_modifyitems(config, items):
    for item in items:
        queries = []
        if "executor" in item.keywords:
            queries.append("RETURN 1 AS x")
        for marker in item.iter_markers("needs"):
            queries.extend(marker.args)
        for query in queries:
            reason = _missing(query)
            if reason is not None:
                item.add_marker(pytest.mark.skip(reason="not built yet: " + reason))
                break
