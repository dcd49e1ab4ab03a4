"""The wheel: built from this tree, installed into a fresh venv, imported there.

The wheel must stand alone: its module needs nothing beyond the C and C++ runtimes but the
libraries it carries in tarn.libs/, and finds those in its own folder.
"""
import glob
import os
import re
import subprocess
import sys
import zipfile

import pytest

import tarn

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.path.dirname(os.path.dirname(os.path.abspath(tarn.__file__)))


def _sanitized_build():
    try:
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as cache:
            return "TARN_SANITIZE:BOOL=ON" in cache.read()
    except OSError:
        return False


RUNTIMES = re.compile(r"^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|"
                      r"ld-linux-x86-64\.so\.2)$")


def _dynamic_section(path):
    text = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                          check=True).stdout
    entries = re.findall(r"\((NEEDED|RUNPATH|RPATH|SONAME)\)\s+[^\[]*\[([^\]]*)\]", text)
    section = {}
    for tag, value in entries:
        section.setdefault(tag, []).append(value)
    return section


def _can_build_wheels():
    probe = subprocess.run([sys.executable, "-c", "import build, setuptools, wheel"],
                           capture_output=True)
    return probe.returncode == 0


@pytest.mark.skipif(_sanitized_build(), reason="a sanitizer build is not packed into a wheel")
@pytest.mark.skipif(not _can_build_wheels(), reason="python3-build is not installed")
def test_wheel_installs_into_a_fresh_venv(tmp_path):
    out = tmp_path / "dist"
    env = dict(os.environ, TARN_BUILD_DIR=BUILD_DIR, TARN_JOBS="4")
    built = subprocess.run([sys.executable, "-m", "build", "--wheel", "--no-isolation",
                            "--outdir", str(out), ROOT],
                           capture_output=True, text=True, env=env, timeout=900)
    assert built.returncode == 0, built.stdout[-3000:] + built.stderr[-3000:]
    wheels = glob.glob(str(out / "*.whl"))
    assert len(wheels) == 1
    assert os.path.basename(wheels[0]).startswith("tarn-0.3.0-cp38-abi3-")
    unpacked = tmp_path / "unpacked"
    with zipfile.ZipFile(wheels[0]) as archive:
        names = set(archive.namelist())
        archive.extractall(unpacked)
    assert {"tarn.abi3.so", "tarn.pyi"} <= names
    # A marker loose in site-packages would mark nothing; the stub beside the module is read.
    assert "py.typed" not in names
    carried = sorted(name.split("/", 1)[1] for name in names if name.startswith("tarn.libs/"))
    assert carried, "the module links libraries that only ship shared; they travel with it"

    module = _dynamic_section(str(unpacked / "tarn.abi3.so"))
    assert module["RUNPATH"] == ["$ORIGIN/tarn.libs"]
    assert "RPATH" not in module
    assert sorted(n for n in module["NEEDED"] if not RUNTIMES.match(n)) == carried
    for name in carried:
        library = _dynamic_section(str(unpacked / "tarn.libs" / name))
        assert library["SONAME"] == [name]
        assert all(RUNTIMES.match(n) or n in carried for n in library["NEEDED"]), library

    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", str(venv)], check=True, timeout=300)
    python = str(venv / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", wheels[0]],
                   check=True, timeout=300)
    clean_env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    # The zone database travels inside the module: a machine without zone files answers too.
    no_zones = tmp_path / "no-zones"
    no_zones.mkdir()
    code = ("import tarn, os; g = tarn.Graph(); g.create_node(['A']); "
            "print(tarn.__version__, os.path.basename(tarn.__file__), "
            "g.execute('RETURN 1 AS x').to_list(), "
            "g.execute(\"RETURN datetime('2020-06-15T12:30:00[Europe/Paris]') AS d\").to_list())")
    run = subprocess.run([python, "-c", code], capture_output=True, text=True,
                         cwd=str(tmp_path), env=dict(clean_env, TZDIR=str(no_zones)),
                         timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split(" ", 2)[:2] == ["0.3.0", "tarn.abi3.so"]
    assert run.stdout.split(" ", 2)[2].strip() == (
        "[{'x': 1}] [{'d': '2020-06-15T12:30+02:00[Europe/Paris]'}]")
    installed = subprocess.run([python, "-c", "import tarn; print(tarn.__file__)"],
                               capture_output=True, text=True, cwd=str(tmp_path),
                               env=clean_env).stdout.strip()
    assert "site-packages" in installed
    # Every library the installed module loads is a runtime or a copy from its own folder.
    clean_env.pop("LD_LIBRARY_PATH", None)
    ldd = subprocess.run(["ldd", installed], capture_output=True, text=True, env=clean_env,
                         check=True).stdout
    assert "not found" not in ldd, ldd
    libs_dir = os.path.join(os.path.dirname(installed), "tarn.libs")
    resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", ldd, re.MULTILINE))
    for name in carried:
        assert os.path.dirname(os.path.realpath(resolved[name])) == os.path.realpath(libs_dir)
    assert all(RUNTIMES.match(n) or n in carried for n in resolved), resolved
