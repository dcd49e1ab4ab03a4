"""Puts the freshly built module first on the import path.

Tests marked `executor` need queries to run end to end; until the executor is part of the
build they are skipped (the engine entry then stops after building the syntax tree).
"""
import os
import sys

import pytest

_build = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
sys.path.insert(0, os.path.abspath(os.path.join(_build, "python")))


def _executor_ready():
    import tarn
    try:
        tarn.Graph().execute("RETURN 1 AS x")
    except RuntimeError as error:
        return "executor is not part of this build" not in str(error)
    return True


def pytest_configure(config):
    config.addinivalue_line("markers", "executor: needs queries to run end to end")


def pytest_collection_modifyitems(config, items):
    if _executor_ready():
        return
    skip = pytest.mark.skip(reason="the query executor is not part of this build yet")
    for item in items:
        if "executor" in item.keywords:
            item.add_marker(skip)
