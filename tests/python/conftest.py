"""Puts the freshly built module first on the import path.

Every feature's tests run and must pass. The only skips are of what a build cannot show
(memory figures under the sanitizers, a wheel where it cannot be built). The settings below
keep marks honest: an xfail mark that starts passing fails the run, and a mark pytest does
not know is an error.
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
