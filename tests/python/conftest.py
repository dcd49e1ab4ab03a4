"""Puts the freshly built module first on the import path.

A test of a feature that is not built yet carries
`@pytest.mark.xfail(strict=True, reason="<the feature>")`: it is reported as expected to
fail, and the day the feature works it fails the run, so its mark must go. No test is ever
skipped because of the text of an error.
"""
import os
import sys

_build = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
sys.path.insert(0, os.path.abspath(os.path.join(_build, "python")))


def pytest_configure(config):
    # An xfail mark without strict= is strict too: an unexpected pass is a failure. A mark
    # pytest does not know is an error, not a silent no-op.
    config.inicfg["xfail_strict"] = "true"
    config.option.strict_markers = True
