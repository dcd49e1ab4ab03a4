// The one translation point between C++ and the interpreter. Every slot and method body runs
// inside `guarded`, so no C++ exception ever unwinds into CPython: std::bad_alloc becomes
// MemoryError, anything else (a broken invariant) becomes FatalEngineError. Borrow guards are
// RAII objects inside the body, so they are given back while the exception unwinds. The first
// call on each thread first sets up the thread's runtime state (thread_state.h).
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "lib/fatal_error.h"
#include "lib/py_error.h"
#include "lib/python.h"
#include "lib/thread_state.h"

namespace tarn::py {

// Raises `failure` and returns the slot's error value: null, or -1 for a length or status.
template <class Slot>
Slot fail_slot(const PyFailure& failure) {
  failure.raise();
  if constexpr (std::is_pointer_v<Slot>) {
    return nullptr;
  } else {
    return -1;
  }
}

// Runs `body`, which returns PyResult<Slot> (Slot: PyObject*, Py_ssize_t or int).
template <class Body>
auto guarded(Body&& body) noexcept -> typename std::invoke_result_t<Body>::value_type {
  using Slot = typename std::invoke_result_t<Body>::value_type;
  prepare_thread();  // before anything here can throw
  try {
    auto result = body();
    if (result) return *result;
    return fail_slot<Slot>(result.error());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_fatal_error(error.what());
  } catch (...) {
    raise_fatal_error({});
  }
  if constexpr (std::is_pointer_v<Slot>) {
    return nullptr;
  } else {
    return -1;
  }
}

}  // namespace tarn::py
