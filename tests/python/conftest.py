"""Puts the freshly built module first on the import path.

Every feature's tests run and must pass. The only skips are of what a build cannot show
(memory figures under the sanitizers, a wheel where it cannot be built). The settings below
keep marks honest: an xfail mark that starts passing fails the run, and a mark pytest does
not know is an error.
"""
import os
import sys

import pytest

_build = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
sys.path.insert(0, os.path.abspath(os.path.join(_build, "python")))


def pytest_configure(config):
    # An xfail mark without strict= is strict too: an unexpected pass is a failure. A mark
    # pytest does not know is an error, not a silent no-op.
    config.inicfg["xfail_strict"] = "true"
    config.option.strict_markers = True


@pytest.fixture
def fast_paths():
    """For a test of what a shortcut saves (time or memory, where the clause-by-clause run would
    take minutes or gigabytes): the shortcuts on, also in the build whose statements run through
    the interpreter alone. What a shortcut answers is checked against that run elsewhere."""
    import tarn
    previous = tarn._set_reference_executor(False)
    yield
    tarn._set_reference_executor(previous)
