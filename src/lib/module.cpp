// The tarn extension module: PyInit_tarn, the one symbol this shared object exports.
#include "lib/classes.h"
#include "lib/collector_pause.h"
#include "lib/guard.h"
#include "lib/py_ref.h"
#include "lib/python.h"
#include "lib/reference_switch.h"

namespace tarn::py {
namespace {

constexpr const char* kVersion = "0.3.0";

constexpr const char* kModuleDoc =
    "tarn - an in-memory graph database for Python\n"
    "\n"
    "This is an openCypher-compliant graph database engine that runs inside the Python "
    "process.\n"
    "\n"
    "Example:\n"
    "    >>> import tarn\n"
    "    >>> g = tarn.Graph()\n"
    "    >>> g.execute(\"CREATE (n:Person {name: 'Alice', age: 30})\")\n"
    "    >>> result = g.execute(\"MATCH (n:Person) RETURN n.name, n.age\")\n"
    "    >>> for row in result:\n"
    "    ...     print(row)\n";

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tarn",
    kModuleDoc,
    -1,  // no per-module state; the module exists once per process
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The module once made. Type objects and this cell live until the process ends; a second
// initialisation would hand out a second module over the same process-wide types.
PyObject* created_module = nullptr;

PyResult<void> init_module(PyObject* module) {
  if (auto graph = setup_graph_type(module); !graph) return graph;
  if (auto result = setup_query_result_type(module); !result) return result;
  if (auto reference = setup_reference_switch(module); !reference) return reference;
  if (auto pause = setup_collector_pause(); !pause) return pause;
  return add_public_object(module, "__version__", PyUnicode_FromString(kVersion));
}

}  // namespace

PyResult<void> add_public_object(PyObject* module, const char* name, PyObject* value) {
  PyRef owned_value = PyRef::steal(value);
  if (!owned_value) return already_raised();
  PyRef all = PyRef::borrow(PyDict_GetItemString(PyModule_GetDict(module), "__all__"));
  if (!all) {
    all = PyRef::steal(PyList_New(0));
    if (!all || PyModule_AddObject(module, "__all__", all.get()) != 0) return already_raised();
    Py_INCREF(all.get());  // PyModule_AddObject stole the reference `all` still holds
  }
  PyRef text = PyRef::steal(PyUnicode_FromString(name));
  if (!text || PyList_Append(all.get(), text.get()) != 0) return already_raised();
  if (PyModule_AddObject(module, name, owned_value.get()) != 0) return already_raised();
  (void)owned_value.release();  // stolen by PyModule_AddObject on success only
  return {};
}

}  // namespace tarn::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarn() {
  using namespace tarn::py;
  return guarded([]() -> PyResult<PyObject*> {
    if (created_module != nullptr) {
      PyErr_SetString(PyExc_ImportError,
                      "the tarn module may only be initialized once per interpreter process");
      return already_raised();
    }
    PyRef module = PyRef::steal(PyModule_Create(&module_def));
    if (!module) return already_raised();
    if (auto initialised = init_module(module.get()); !initialised) {
      return std::unexpected(initialised.error());
    }
    created_module = module.get();
    Py_INCREF(created_module);  // the process-wide cell keeps one reference
    return module.release();
  });
}
