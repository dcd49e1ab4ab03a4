// The tarn extension module: PyInit_tarn, the one symbol this shared object exports.
#include <Python.h>

namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tarn",
    "An in-memory property-graph database that runs Cypher queries.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarn() {
  PyObject* module = PyModule_Create(&module_def);
  if (module == nullptr) return nullptr;
  if (PyModule_AddStringConstant(module, "__version__", "0.3.0") != 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
