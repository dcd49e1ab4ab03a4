// Graph.execute: arguments to engine inputs, the engine's answer to a QueryResult.
#include <string>

#include "lib/arg_binder.h"
#include "lib/convert.h"
#include "lib/engine.h"
#include "lib/engine_errors.h"
#include "lib/graph_object.h"
#include "lib/guard.h"
#include "lib/query_result.h"
#include "lib/reference_switch.h"

namespace tarn::py {
namespace {

constexpr std::string_view kExecuteParameters[] = {"query", "params"};
const Signature kExecuteSignature{"Graph.execute()", kExecuteParameters, 1};

// Runs the handlers of signals that arrived while the statement ran (the interpreter lock is held
// throughout, so nothing else would). A handler that raises stops the statement; its exception
// stays pending and is what the caller gets.
bool python_signal_raised() { return PyErr_CheckSignals() != 0; }

PyResult<ParameterMap> parameters_argument(PyObject* params) {
  if (params == nullptr) return ParameterMap();
  if (!PyDict_Check(params)) {
    return std::unexpected(
        with_argument_prefix(cannot_convert(params, WantedType::Dict), "params"));
  }
  return parameters_from_dict(params);  // its errors carry no argument prefix
}

}  // namespace

PyObject* graph_execute(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyObject* bound[2];
    if (auto binding = bind_arguments(kExecuteSignature, args, nargs, kwnames, bound); !binding) {
      return std::unexpected(binding.error());
    }
    // Borrowed before the arguments are looked at: a re-entrant call fails here first.
    PyResult<Borrow> borrow = borrow_graph_mut(self);
    if (!borrow) return std::unexpected(borrow.error());
    if (!PyUnicode_Check(bound[0])) {
      return std::unexpected(
          with_argument_prefix(cannot_convert(bound[0], WantedType::Text), "query"));
    }
    PyResult<std::string> query = utf8_of(bound[0]);
    if (!query) return std::unexpected(query.error());
    PyResult<ParameterMap> parameters = parameters_argument(bound[1]);
    if (!parameters) return std::unexpected(parameters.error());

    auto executed =
        execute_remembered(process_statement_cache(), as_graph(self).storage, *query,
                           std::move(*parameters), &python_signal_raised, reference_executor_on());
    // The only Python code a statement runs is a signal handler: an exception pending now is the
    // one it raised, whatever the statement made of being stopped.
    if (PyErr_Occurred()) return already_raised();
    if (!executed) return std::unexpected(engine_failure(executed.error()));
    PyResult<PyRef> result =
        new_query_result(std::move(executed->columns), std::move(executed->rows));
    if (!result) return std::unexpected(result.error());
    return result->release();
  });
}

}  // namespace tarn::py
