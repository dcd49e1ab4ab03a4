"""What importing tarn gives: the public names, the classes' shape and the one-time init."""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import weakref

import pytest

import tarn


def test_public_names_in_order():
    assert tarn.__all__ == ["Graph", "QueryResult", "__version__"]
    assert tarn.__version__ == "0.3.0"
    assert not hasattr(tarn, "QueryResultIterator")
    assert not hasattr(tarn, "FatalEngineError")


def test_module_comes_from_the_build():
    assert tarn.__file__.endswith("tarn.abi3.so")


def test_module_doc_has_an_example():
    assert tarn.__doc__.startswith("tarn - ")
    assert "openCypher-compliant graph database engine" in tarn.__doc__
    assert "Example:" in tarn.__doc__


def _iterator_type():
    return type(iter(tarn.Graph().execute("CREATE INDEX ON :L(p)")))


@pytest.mark.parametrize("get_class", [
    lambda: tarn.Graph,
    lambda: tarn.QueryResult,
    pytest.param(_iterator_type),
], ids=["Graph", "QueryResult", "QueryResultIterator"])
def test_classes_are_closed_heap_types(get_class):
    cls = get_class()
    assert cls.__name__ == cls.__qualname__
    assert cls.__name__ in ("Graph", "QueryResult", "QueryResultIterator")
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Sub", (cls,), {})


def test_graph_instances_have_no_dict_and_no_weakref():
    g = tarn.Graph()
    with pytest.raises(AttributeError):
        g.__dict__
    with pytest.raises(AttributeError):
        g.anything = 1
    with pytest.raises(TypeError, match="cannot create weak reference"):
        weakref.ref(g)


@pytest.mark.parametrize("get_class,name", [
    (lambda: tarn.QueryResult, "QueryResult"),
    pytest.param(_iterator_type, "QueryResultIterator"),
])
def test_results_have_no_constructor(get_class, name):
    cls = get_class()
    for args, kwargs in [((), {}), ((1, 2), {"x": 3})]:
        with pytest.raises(TypeError) as info:
            cls(*args, **kwargs)
        assert str(info.value) == "No constructor defined for " + name


def test_docstrings_carry_signatures():
    assert tarn.Graph.__doc__.startswith("A graph database that supports Cypher queries.")
    assert "Example:" in tarn.Graph.__doc__
    assert tarn.Graph.execute.__text_signature__ == "($self, query, params=None)"
    assert tarn.Graph.create_relationship.__text_signature__ == (
        "($self, from_id, to_id, rel_type, properties=None)")
    assert tarn.Graph.node_count.__doc__ == (
        "Get the number of nodes in the graph.\n\nReturns:\n    int: Number of nodes")
    assert tarn.QueryResult.columns.__doc__ == (
        "Get the column names.\n\nReturns:\n    list[str]: Column names")
    assert tarn.QueryResult.__doc__ == "Query result containing columns and rows."


def test_second_initialisation_in_one_process_is_refused(tmp_path):
    # The loader caches an extension by its path, so a link to the same shared object under
    # another path reaches PyInit_tarn a second time in this process.
    link = tmp_path / "tarn.abi3.so"
    os.symlink(tarn.__file__, link)
    loader = importlib.machinery.ExtensionFileLoader("tarn", str(link))
    module_spec = importlib.util.spec_from_file_location("tarn", str(link), loader=loader)
    with pytest.raises(ImportError, match="may only be initialized once per interpreter process$"):
        importlib.util.module_from_spec(module_spec)


def _other_interpreters():
    found = {}
    pyenv_root = os.path.expanduser("~/.pyenv/versions")
    candidates = ["/usr/bin/python3"]
    if os.path.isdir(pyenv_root):
        candidates += [os.path.join(pyenv_root, v, "bin", "python3") for v in sorted(os.listdir(pyenv_root))]
    for path in candidates:
        if not os.access(path, os.X_OK):
            continue
        try:
            out = subprocess.run([path, "-c", "import sys; print(sys.version_info >= (3, 8))"],
                                 capture_output=True, text=True, timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            continue
        if out.stdout.strip() == "True":
            found[path] = True
    return sorted(found)


@pytest.mark.parametrize("python", _other_interpreters())
def test_imports_under_every_python_from_3_8(python):
    code = ("import tarn; g = tarn.Graph(); g.create_node(['A']); "
            "assert repr(g) == 'Graph(nodes=1, relationships=0)', repr(g); print(tarn.__version__)")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(tarn.__file__))
    env.pop("PYTHONHOME", None)
    out = subprocess.run([python, "-c", code], capture_output=True, text=True, env=env, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "0.3.0"


def test_import_and_first_iteration_raise_no_warnings():
    # The classes are unqualified on purpose; building them must not warn about it, or the
    # import would fail under -W error and the first iter() would warn in user programs.
    code = ("import tarn; r = tarn.Graph().execute('UNWIND [1, 2] AS x RETURN x'); "
            "print(list(r))")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(tarn.__file__))
    out = subprocess.run([sys.executable, "-W", "error", "-c", code], capture_output=True,
                         text=True, env=env, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "[{'x': 1}, {'x': 2}]"
    assert out.stderr == ""
