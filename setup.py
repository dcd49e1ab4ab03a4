"""Builds the tarn wheel: the CMake build makes tarn.abi3.so, setuptools only packs it.

The extension is declared with no sources; build_ext runs CMake (the folder is
$TARN_BUILD_DIR, else build-wheel) for the module target and copies the result, the type stub
and the py.typed marker into the wheel. The wheel is tagged cp38-abi3: the module uses the
stable ABI of Python 3.8.
"""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
CMAKE_BUILD_DIR = os.path.abspath(os.environ.get("TARN_BUILD_DIR") or os.path.join(ROOT, "build-wheel"))
STAGING_DIR = os.path.join(CMAKE_BUILD_DIR, "wheel-staging")
os.makedirs(STAGING_DIR, exist_ok=True)


class CMakeBuildExt(build_ext):
    def build_extension(self, ext):
        if not os.path.exists(os.path.join(CMAKE_BUILD_DIR, "build.ninja")):
            subprocess.check_call([
                "cmake", "-S", ROOT, "-B", CMAKE_BUILD_DIR, "-G", "Ninja",
                "-DPython3_EXECUTABLE=" + sys.executable, "-DTARN_BENCHMARKS=OFF",
            ])
        jobs = os.environ.get("TARN_JOBS", str(os.cpu_count() or 2))
        subprocess.check_call(["cmake", "--build", CMAKE_BUILD_DIR, "--target", "tarn", "-j", jobs])
        built = os.path.join(CMAKE_BUILD_DIR, "python", "tarn.abi3.so")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)
        # The build keeps debug information for the tests; the wheel does not need it.
        if shutil.which("strip"):
            subprocess.check_call(["strip", "--strip-debug", target])
        # A single-module distribution: the stub and the marker sit beside the module.
        for extra in ("tarn.pyi", "py.typed"):
            shutil.copyfile(os.path.join(ROOT, extra), os.path.join(os.path.dirname(target), extra))


setup(
    packages=[],
    py_modules=[],
    ext_modules=[Extension("tarn", sources=[], py_limited_api=True)],
    cmdclass={"build_ext": CMakeBuildExt},
    options={
        "bdist_wheel": {"py_limited_api": "cp38"},
        "build": {"build_base": os.path.join(STAGING_DIR, "build")},
        "egg_info": {"egg_base": STAGING_DIR},
    },
)
