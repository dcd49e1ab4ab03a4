// The Graph class: construction, the two counts, clear, printing, and the type object.
#include <new>
#include <string>
#include <utility>

#include "lib/arg_binder.h"
#include "lib/classes.h"
#include "lib/graph_object.h"
#include "lib/guard.h"
#include "lib/py_ref.h"
#include "lib/type_cell.h"

namespace tarn::py {
namespace {

// The interpreter splits the docstring at the "--" line: the part before it becomes the text
// signature that help() and inspect show, and the rest becomes the visible doc. The method docs
// below use the same form, where $self marks the receiver.
constexpr const char* kGraphDoc =
    "Graph()\n--\n\n"
    "A graph database that supports Cypher queries.\n"
    "\n"
    "Example:\n"
    "    >>> g = tarn.Graph()\n"
    "    >>> result = g.execute(\"CREATE (n:Person {name: 'Alice'}) RETURN n\")\n"
    "    >>> print(result.columns)\n"
    "    ['n']";

constexpr const char* kNodeCountDoc =
    "node_count($self)\n--\n\n"
    "Get the number of nodes in the graph.\n\nReturns:\n    int: Number of nodes";
constexpr const char* kEdgeCountDoc =
    "edge_count($self)\n--\n\n"
    "Get the number of relationships in the graph.\n\nReturns:\n    int: Number of relationships";
constexpr const char* kClearDoc =
    "clear($self)\n--\n\n"
    "Clear all nodes and relationships from the graph.";
constexpr const char* kExecuteDoc =
    "execute($self, query, params=None)\n--\n\n"
    "Execute a Cypher query.\n\nArgs:\n    query (str): The Cypher query to execute\n"
    "    params (dict, optional): Query parameters\n\nReturns:\n"
    "    QueryResult: The query result containing columns and rows\n"
    "\n"
    "Example:\n"
    "    >>> result = g.execute(\"MATCH (n) WHERE n.age > $min_age RETURN n\", "
    "{\"min_age\": 18})";
// The signature has to agree with what graph_create_node binds: it uses labels without a null
// check, while absent properties arrive as null, hence the default shown here.
constexpr const char* kCreateNodeDoc =
    "create_node($self, labels, properties=None)\n--\n\n"
    "Create a node directly without parsing Cypher (bulk loading).\n\n"
    "This is significantly faster than using CREATE queries (~25x speedup).\n\n"
    "Args:\n    labels (list[str]): Node labels\n    properties (dict): Node properties\n\n"
    "Returns:\n    int: The created node's ID\n"
    "\n"
    "Example:\n"
    "    >>> node_id = g.create_node([\"Person\"], {\"name\": \"Alice\", \"age\": 30})";
// The parameter order matches the bound slots 0 to 3 in graph_create_relationship, where only the
// last, properties, may be null.
constexpr const char* kCreateRelationshipDoc =
    "create_relationship($self, from_id, to_id, rel_type, properties=None)\n--\n\n"
    "Create a relationship directly without parsing Cypher (bulk loading).\n\n"
    "This is significantly faster than using CREATE queries (~25x speedup).\n\n"
    "Args:\n    from_id (int): Source node ID\n    to_id (int): Target node ID\n"
    "    rel_type (str): Relationship type\n"
    "    properties (dict, optional): Relationship properties\n\n"
    "Returns:\n    int: The created relationship's ID\n"
    "\n"
    "Example:\n"
    "    >>> alice = g.create_node([\"Person\"], {\"name\": \"Alice\"})\n"
    "    >>> bob = g.create_node([\"Person\"], {\"name\": \"Bob\"})\n"
    "    >>> g.create_relationship(alice, bob, \"KNOWS\", {\"since\": 2020})";

// C++ has no zero-length arrays, so this holds one unused element and the signature takes a span
// of length 0 over it.
constexpr std::string_view kNoParameters[] = {""};
const Signature kNewSignature{"Graph.__new__()", std::span(kNoParameters, 0), 0};

// Binds against the empty signature before allocating, then turns raw object memory into a
// GraphObject. The type's allocator gives zeroed bytes in which no C++ constructor has run, so
// storage and codes are constructed in place, and graph_dealloc must destroy exactly those two.
PyObject* graph_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyResult<PyObject*> {
    if (auto bound = bind_arguments(kNewSignature, args, kwargs, {}); !bound) {
      return std::unexpected(bound.error());
    }
    // The store first: if allocating the object fails, the store is simply dropped.
    GraphStorage storage;
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = alloc(type, 0);
    if (self == nullptr) return already_raised();
    GraphObject& graph = as_graph(self);
    new (&graph.storage) GraphStorage(std::move(storage));
    new (&graph.codes) StoreCodes();
    graph.borrow_flag = 0;
    return self;
  });
}

// Undoes graph_new in reverse: the in-place members are destroyed by hand because tp_free only
// releases bytes. The type is read first, since self is gone after the free, and its reference is
// dropped last, since the free function comes from it.
void graph_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  as_graph(self).storage.~GraphStorage();
  as_graph(self).codes.~StoreCodes();
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_object(self);
  Py_DECREF(reinterpret_cast<PyObject*>(type));  // instances of heap types own their type
}

// Holds a shared borrow until the lambda returns, so both counts are read under it. A graph with 2
// nodes and 1 relationship prints as Graph(nodes=2, relationships=1).
PyObject* graph_repr(PyObject* self) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_graph(self);
    if (!borrow) return std::unexpected(borrow.error());
    const GraphStorage& storage = as_graph(self).storage;
    std::string text = "Graph(nodes=" + std::to_string(storage.node_count()) +
                       ", relationships=" + std::to_string(storage.relationship_count()) + ")";
    PyObject* result =
        PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (result == nullptr) return already_raised();
    return result;
  });
}

PyObject* unsigned_to_python(unsigned long long value) {
  return PyLong_FromUnsignedLongLong(value);
}

// METH_NOARGS still passes a second argument, which is null, so it stays unnamed.
PyObject* graph_node_count(PyObject* self, PyObject*) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_graph(self);
    if (!borrow) return std::unexpected(borrow.error());
    PyObject* count = unsigned_to_python(as_graph(self).storage.node_count());
    if (count == nullptr) return already_raised();
    return count;
  });
}

PyObject* graph_edge_count(PyObject* self, PyObject*) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_graph(self);
    if (!borrow) return std::unexpected(borrow.error());
    PyObject* count = unsigned_to_python(as_graph(self).storage.relationship_count());
    if (count == nullptr) return already_raised();
    return count;
  });
}

// Needs the exclusive borrow because it replaces the whole store. A refused borrow returns before
// anything has changed.
PyObject* graph_clear(PyObject* self, PyObject*) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_graph_mut(self);
    if (!borrow) return std::unexpected(borrow.error());
    GraphStorage fresh;  // built before the old store goes, so a failure leaves it in place
    as_graph(self).storage = std::move(fresh);
    // The remembered label, type and property-key codes belong to the old store. If they were
    // kept, a later create_node could find a known label and insert its old code into a store that
    // never assigned it.
    as_graph(self).codes.clear();
    Py_INCREF(Py_None);
    return Py_None;
  });
}

// The three handlers with arguments take an array, a count and keyword names, which is not the
// PyCFunction shape, so they are cast through void (*)() to keep compilers from warning about
// mismatched function types. The flag beside each must match its real parameters, because the
// interpreter picks the calling form from it. The null entry ends the table.
PyMethodDef graph_methods[] = {
    {"execute", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(graph_execute)),
     kFastCallWithKeywords, kExecuteDoc},
    {"node_count", graph_node_count, METH_NOARGS, kNodeCountDoc},
    {"edge_count", graph_edge_count, METH_NOARGS, kEdgeCountDoc},
    {"clear", graph_clear, METH_NOARGS, kClearDoc},
    {"create_node", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(graph_create_node)),
     kFastCallWithKeywords, kCreateNodeDoc},
    {"create_relationship",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(graph_create_relationship)),
     kFastCallWithKeywords, kCreateRelationshipDoc},
    {nullptr, nullptr, 0, nullptr},
};

// The slot id 0 ends the list. The method table is static because the built type keeps pointing
// into it.
PyType_Slot graph_slots[] = {
    {Py_tp_doc, const_cast<char*>(kGraphDoc)},
    {Py_tp_new, reinterpret_cast<void*>(graph_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(graph_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(graph_repr)},
    {Py_tp_methods, graph_methods},
    {0, nullptr},
};

// basicsize makes the allocator reserve room for the whole GraphObject, including the members
// graph_new constructs in place. Py_TPFLAGS_BASETYPE is left out, so Python code cannot subclass
// Graph.
PyType_Spec graph_spec = {
    .name = "Graph",
    .basicsize = static_cast<int>(sizeof(GraphObject)),
    .itemsize = 0,
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = graph_slots,
};

TypeCell graph_type(graph_spec, "Graph");

// The type check must come before as_graph: on an object of another type the cast would treat
// unrelated memory as a borrow flag. The returned Borrow works on the flag inside self, so self
// has to stay alive as long as the Borrow does.
PyResult<Borrow> receiver_flag(PyObject* self, bool exclusive) {
  PyResult<PyTypeObject*> type = graph_type.get();
  if (!type) return std::unexpected(type.error());
  if (!PyObject_TypeCheck(self, *type)) {
    return std::unexpected(cannot_convert(self, "Graph"));
  }
  BorrowFlag& flag = as_graph(self).borrow_flag;
  return exclusive ? Borrow::exclusive(flag) : Borrow::shared(flag);
}

}  // namespace

PyResult<Borrow> borrow_graph(PyObject* self) { return receiver_flag(self, false); }
PyResult<Borrow> borrow_graph_mut(PyObject* self) { return receiver_flag(self, true); }

// Builds the type at import and returns early on failure, before the module is given anything. The
// cell that receiver_flag checks against supplies the same type object the module exposes.
PyResult<void> setup_graph_type(PyObject* module) {
  PyResult<PyTypeObject*> type = graph_type.build_for_import();
  if (!type) return std::unexpected(type.error());
  Py_INCREF(reinterpret_cast<PyObject*>(*type));
  return add_public_object(module, "Graph", reinterpret_cast<PyObject*>(*type));
}

}  // namespace tarn::py
