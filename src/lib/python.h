// The one way src/lib reaches the interpreter's C API: the stable ABI, no newer than 3.8.
// Py_LIMITED_API comes from the build (src/lib/CMakeLists.txt); only this folder includes it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
