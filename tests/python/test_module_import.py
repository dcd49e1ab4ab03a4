"""The module imports from the build folder and names its version."""
import tarn


def test_version():
    assert tarn.__version__ == "0.3.0"


def test_module_comes_from_the_build():
    assert tarn.__file__.endswith("tarn.abi3.so")
