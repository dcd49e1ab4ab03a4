// A per-row expression prepared once per clause: variables become slots a caller binds once
// per row layout instead of names searched per row, parameters are looked up once, literals
// are made once, and a property read on a variable bound to a stored node or relationship is
// taken from the store without the node or relationship value being built.
//
// The common shapes are compiled: literals, parameters, variables, property access, list
// literals of constants, the comparisons, AND / OR / XOR / NOT, arithmetic, unary signs,
// IS [NOT] NULL, IN and the string predicates. A comparison, string predicate, IN or null test
// of a stored record's property against a constant is decided on the stored entry
// (stored_test.h), and IN over a constant list looks its element up in a set made once
// (membership_set.h). A pattern predicate of one hop out of a bound node is decided on the
// store's adjacency (semi_join.h). A call of a registry function and CASE are compiled over
// their compiled parts (the few function names the evaluator answers from the store stay its
// own). Every other expression (list and map literals, comprehensions, subqueries, ...) stays a
// node the general evaluator evaluates against the frame the caller provides. Compiled nodes apply
// the same value-level operations (predicates/) in the same order as the general evaluator, and
// count nesting depth as it does, so values, errors and which error comes first are the same.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/stack_headroom.h"
#include "executor/compiled/entry_program.h"
#include "executor/compiled/integer_pieces.h"
#include "executor/compiled/membership_set.h"
#include "executor/compiled/semi_join.h"
#include "executor/compiled/shared_texts.h"
#include "executor/compiled/stored_comparison.h"
#include "executor/compiled/stored_test.h"
#include "executor/compiled/stored_text_function.h"
#include "executor/eval/depth_guard.h"
#include "executor/functions/registry.h"
#include "executor/predicates/comparison.h"
#include "executor/runtime/frame.h"
#include "graph/property_block.h"
#include "graph/property_entries.h"
#include "graph/property_keys.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Expression;
struct PatternComprehension;
}  // namespace ast

// One step of a record predicate in postfix order: a leaf pushes its truth for the record (a
// stored-property test, or a one-hop pattern predicate out of the record's node whose far node
// is anonymous), a connective takes the one (NOT) or two truths before it and pushes theirs. A
// connective's table treats Undecided as record_truth does: AND with a False left operand and OR
// with a True one are decided whatever the right one is; any other Undecided operand leaves it
// Undecided.
struct RecordStep {
  enum class Kind : std::uint8_t { Leaf, Not, And, Or, Xor };
  Kind kind = Kind::Leaf;
  std::uint8_t read = 0;             // Leaf: the read whose entry it tests
  const StoredTest* test = nullptr;  // Leaf: its test, owned by the compiled form
  // Leaf: the pattern predicate it decides instead (test null), owned by the compiled form.
  const SemiJoin* semi_join = nullptr;
};

struct RecordProgram {
  std::vector<RecordStep> steps;
  std::vector<const std::string*> keys;  // by read: the key it reads (none for a semi-join)
  // Of a predicate of one read: its truth for a record whose entry is an Integer, when known.
  const IntegerPieces* pieces = nullptr;
};

// A node or relationship a binding holds by id, as the store holds it now.
struct StoredEntity {
  enum class Kind : std::uint8_t { None, Node, Relationship } kind = Kind::None;
  std::uint64_t id = 0;
};

// Where a compiled expression reads what its slots name while it is evaluated. A slot names a
// variable, or the column an unaliased projection `v.key` would have made (read first by
// `v.key`, as the general evaluator does).
class SlotSource {
 public:
  virtual ~SlotSource() = default;
  // The value bound to the slot's name, or nullptr when nothing binds it. It stays valid for
  // the evaluation.
  virtual const Value* value(std::uint32_t slot) = 0;
  // The stored record the slot is bound to, when the slot's value would be exactly that record
  // as the store holds it now: its properties are then read from the store. Kind::None
  // otherwise (the value is read instead).
  virtual StoredEntity stored(std::uint32_t slot) = 0;
  // Every binding as a frame, for the parts the general evaluator evaluates.
  virtual const Frame& frame() = 0;
};

class CompiledExpression {
 public:
  // Parameters are resolved here, against the statement's parameters.
  // REQUIRES: `expression` and `runtime` outlive the compiled form.
  CompiledExpression(const ast::Expression& expression, StatementRuntime& runtime);
  CompiledExpression(CompiledExpression&&) = default;

  // The expression compiled.
  const ast::Expression& expression() const { return expression_; }
  // The names the slots stand for, by slot.
  const std::vector<std::string>& slot_names() const { return slot_names_; }

  // The value, as the general evaluator gives it against source.frame().
  [[nodiscard]] Result<Value> evaluate(SlotSource& source) const;
  // Whether the value is truthy (a WHERE's test), without copying it.
  [[nodiscard]] Result<bool> test(SlotSource& source) const;
  // The value evaluate() gives, without copying it out of where it lies: a literal, a slot's
  // binding, or this form's own scratch (`holder` when it lies nowhere else). It stays valid
  // until the next evaluation of this form, or until the source's bindings change.
  [[nodiscard]] Result<const Value*> evaluate_view(SlotSource& source, Value& holder) const;

  // For a root variable: the stored record the source binds it to, when its value would be
  // exactly that record; Kind::None otherwise, and whenever evaluate() must answer.
  StoredEntity root_record(SlotSource& source) const;
  // For a root `v.key` over a stored record: the entry evaluate() would read the value from
  // (none for an absent key or record: the value is null), without the value made; false when
  // evaluate() must answer.
  bool root_entry(SlotSource& source, std::optional<StoredProperty>& entry) const;

  // Whether the expression is integer arithmetic (+ - * / %) over variables, property reads of
  // variables and constants, the shape integer_value() can answer.
  bool has_integer_form() const { return integer_form_; }
  // Whether a pattern predicate of the expression is decided on the store's adjacency.
  bool has_semi_join() const { return !semi_joins_.empty(); }
  // Whether every value is a Boolean or null (a comparison, string predicate, IN or null test,
  // or AND / OR / XOR / NOT over such), so that test() is true exactly where it is true.
  bool gives_truth_value() const { return !nodes_.empty() && nodes_.front().truth_valued; }

  // ---- Reading one stored record directly ------------------------------------------------
  // For a caller that knows, before any evaluation, that a variable is bound to a stored
  // record and that nothing binds the `v.key` names the expression would read first (see
  // record_columns): the expression over that record's property block (nullptr for an absent
  // record), without the slots being asked. None when the general path must decide (see
  // record_over, read_in_place, and the depth guard).
  //
  // The variable whose properties are all a root record predicate reads (AND / OR / XOR / NOT
  // over in-place leaves of that one variable, any grouping), or a root `v.key` reads; nullptr
  // for every other expression.
  const std::string* record_variable() const;
  // The `v.key` names the reads would take first.
  std::vector<std::string> record_columns() const;
  // test(), for a root record predicate. A semi-join leaf needs the record's node slot
  // (`node`): without one it is undecided, and so may be the answer.
  std::optional<bool> test_record(PropertyEntries block, Slot node = kNoSlot) const;
  // Whether test_record may answer now, for a caller that tests many records in a row in which
  // the evaluator's depth and the stack stay as they are: then test_record_unchecked answers
  // each, with no check repeated per record.
  bool may_test_records() const { return record_test_ && may_read_directly(max_depth_); }
  std::optional<bool> test_record_unchecked(const PropertyEntries& block,
                                            Slot node = kNoSlot) const {
    return record_over(block, node);
  }
  // For a root record predicate of one key, answered on a stored Integer by the run of
  // integers it falls in (integer_pieces.h): those runs, and the key through `key`; nullptr
  // when there are none, or the store has never seen the key. A loop over many records reads
  // the key itself, answers an Integer entry by the runs and leaves any other entry to
  // test_record_unchecked, with no call per record.
  const IntegerPieces* record_integer_runs(PropertyKey& key) const;
  // A root record predicate as steps in postfix order, for a caller that decides it over
  // many records at once (column_predicate.h): its truth for a record is test_record's
  // (Undecided where that gives none). None for every other expression.
  std::optional<RecordProgram> record_program() const;
  // evaluate(), for a root `v.key`, into `out`; false, `out` left as it was, when the general
  // path must decide.
  bool read_record(PropertyEntries block, Value& out) const;
  // Whether, for a root `v.key`, entry_in_record may answer now, for a caller that reads many
  // records in a row in which the evaluator's depth and the stack stay as they are; it then
  // gives the entry read_record would read the value from (none for an absent key or record:
  // the value is null), without the value made.
  bool may_read_records() const {
    const Node& root = nodes_.front();
    return root.op == Op::Property && nodes_[root.left].op == Op::Variable &&
           may_read_directly(nodes_[root.left].depth);
  }
  std::optional<StoredProperty> entry_in_record(PropertyEntries block) const {
    return entry_of(nodes_.front(), block);
  }
  // For a root `v.key`: the key it reads (a caller reading the entries of many records from
  // the store's property columns instead); nullptr for every other expression.
  const std::string* record_key() const {
    const Node& root = nodes_.front();
    return root.op == Op::Property && nodes_[root.left].op == Op::Variable ? root.name : nullptr;
  }
  // ---- Reading one variable's stored entries where the caller has them -------------------
  // For a caller that reads the properties of many stored records bound to `variable` itself
  // (from the store's property columns), and knows that nothing binds the `variable.key` names
  // the expression would read first: plans each `variable.key` to read the entry at the place
  // `place(key)` gives, asked once per key. False, nothing planned and `place` never asked,
  // unless every part is compiled (none left to the general evaluator, no pattern predicate)
  // and the expression reads no variable but `variable`, and that only as `variable.key`.
  bool read_entries_of(const std::string& variable,
                       const std::function<std::uint32_t(const std::string&)>& place);
  // The same over several records at once: `variable.key` of `variables[v]` reads the entry at
  // the place `place(v, key)` gives, asked once per variable and key, and the expression may
  // read no variable but these, each only by its properties.
  bool read_entries_of(std::span<const std::string* const> variables,
                       const std::function<std::uint32_t(std::size_t, const std::string&)>& place);
  // evaluate_view() with `variable` bound to a stored record whose entries are `entries` at
  // the planned places (a Null entry for a key the record lacks), as the record's block would
  // give them. The value stays valid until the next evaluation of this form.
  // REQUIRES: read_entries_of held.
  [[nodiscard]] Result<const Value*> evaluate_entries(const StoredProperty* entries) const;
  // What read_entries_of planned, as steps decided on the entries alone (entry_program.h),
  // for a caller that decides many records in a row in which the evaluator's depth and the
  // stack stay as they are: the comparisons, string predicates, IN and null tests of one entry
  // against constants and comparisons of two entries, under AND, OR, XOR and NOT. None for any
  // other shape, past kMaxEntrySteps steps, or where the depth guard may answer.
  // REQUIRES: read_entries_of held.
  std::optional<std::vector<EntryStep>> entry_program() const;
  // Whether a call in the expression may answer the same arguments differently (rand(), a
  // clock read anew): then equal entries need not give equal values.
  bool has_varying_call() const;

  // The Integer evaluate() would give, computed without a Value made or copied, when every
  // operand on the way is an Integer read from a slot, from a stored record or from a
  // constant. None whenever that is not so (another kind, null, a zero divisor, a value not
  // from the store, a nesting limit reached): evaluate() then gives the answer, or the error.
  // Reads nothing but the source and the store, so the caller may evaluate afterwards.
  std::optional<std::int64_t> integer_value(SlotSource& source) const;

 private:
  enum class Op : std::uint8_t {
    Constant,   // a literal, or a parameter the statement has
    Parameter,  // a parameter the statement lacks: fails when reached
    Variable,
    Property,  // `left.key`
    Binary,    // detail: the ast::BinaryOperator
    Unary,     // detail: the ast::UnaryOperator
    NullTest,  // detail: 1 for IS NULL, 0 for IS NOT NULL
    In,
    StringTest,  // detail: the ast::StringOperator
    SemiJoin,    // a pattern predicate: semi_join, else the general evaluation of `general`
    HopCount,    // size() of a pattern comprehension: semi_join's count, else as SemiJoin
    Call,        // a registry function over its compiled arguments: compound
    Case,        // CASE over its compiled parts: compound
    General,
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    Op op = Op::General;
    std::uint8_t detail = 0;  // the operator within the op
    int depth = 0;            // levels below the root, as the evaluator counts them
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::uint32_t slot = kNone;         // Variable: its slot; Property: the `v.key` column
    std::uint32_t memo = kNone;         // Property of a variable: its (variable, key) pair
    const Value* constant = nullptr;    // Constant
    const std::string* name = nullptr;  // Variable and Parameter: the name; Property: the key
    const ast::Expression* general = nullptr;
    mutable std::optional<PropertyKey> key;        // Property: the store's code for the key
    std::optional<ComparisonOperator> comparison;  // Binary: the comparison it is, if one
    // A comparison, string predicate, IN or null test of `variable.key` against a constant:
    // the property's node (kNone otherwise), and its test on the stored entry, used when the
    // variable is a stored record.
    // The property may sit under text functions of it (`toUpper(p.name) = 'A'`): then the
    // operand compared is the outermost call.
    std::uint32_t stored_property = kNone;
    std::uint32_t stored_operand = kNone;  // the compared operand: the property or a call
    std::uint32_t stored_test = kNone;     // in stored_tests_
    std::uint8_t read = 0;                 // in a record predicate: the read of its key
    // In with a constant list on the right: the list's items sorted into sets.
    std::shared_ptr<const MembershipSet> membership;
    std::uint32_t semi_join = kNone;  // SemiJoin and HopCount: in semi_joins_
    std::uint32_t compound = kNone;   // Call and Case: in compounds_
    // Whether truth() may take it apart: a comparison, string predicate, IN or null test
    // (always a Boolean or null, or an error), or AND / OR / XOR / NOT over such nodes, whose
    // three-valued tables are then those of the truth values.
    bool truth_valued = false;
  };

  // One evaluation under way: the source and the evaluator's depth it started at. Each node
  // computes into its own scratch value, kept from one evaluation to the next so nothing is
  // made or destroyed per evaluation.
  struct Evaluation {
    Evaluation(const CompiledExpression& form, SlotSource& from);
    ~Evaluation();
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;
    const CompiledExpression& compiled;
    SlotSource& source;
    int base;
    // The block of the stored record the last in-place comparison read, by variable slot, so
    // `p.age >= $lo AND p.age <= $hi` finds it once.
    std::uint32_t block_slot = kNone;
    PropertyEntries block = nullptr;
    // Whether no level of the tree can meet the depth guard (see levels_clear): the in-place
    // paths then skip asking it level by level.
    bool shallow = false;
    // evaluate_entries: the record's entries, by the places read_entries_of planned.
    const StoredProperty* entries = nullptr;
  };
  // A stored property read in the evaluation of generation `generation`, by (variable, key)
  // pair: the store does not change while an expression is evaluated, so
  // `p.age >= $lo AND p.age <= $hi` reads the store once.
  struct Memo {
    std::uint64_t generation = 0;
    Value value;
  };
  static constexpr std::uint32_t kMaxMemos = 8;

  std::uint32_t compile(const ast::Expression& expression, int depth);
  // A plain `variable.key` at the root, read in place from a stored record; none when the
  // general path must take it.
  std::optional<Value> read_in_place(SlotSource& source) const;
  // A stored entry's value, a text shared with equal texts read before (shared_texts_).
  Value entry_value(const StoredProperty& entry) const;
  // When the root is a record predicate: whether it holds, every leaf decided on the record's
  // entries; none when the general path must decide (as entry_in_place gives way, or a leaf
  // is undecided). REQUIRES: no level of the tree meets the depth guard.
  std::optional<bool> test_record_source(SlotSource& source) const;
  std::optional<bool> record_over(const PropertyEntries& block, Slot node) const;
  // The entries a record predicate has read from one block, by read; loaded on first use (the
  // arrays are left unset until then: they are made per record).
  struct RecordReads {
    std::array<PropertyTag, 8> tags;
    std::array<const unsigned char*, 8> payloads;
    std::uint32_t loaded = 0;  // a bit per read
    Slot node = kNoSlot;       // the record's node, for semi-join leaves; kNoSlot when unknown
  };
  static constexpr std::size_t kMaxRecordReads = 8;
  // The truth of node `index` of a record predicate over `block`; Undecided when a leaf it
  // needs is.
  StoredTruth record_truth(std::uint32_t index, const PropertyEntries& block,
                           RecordReads& reads) const;
  // The entry leaf `node` of a record predicate tests in `block` (a Null entry when absent).
  StoredProperty record_entry(const Node& node, const PropertyEntries& block) const;
  // The entry Property node `property` reads in `block` (a Null entry when absent).
  StoredProperty property_entry(const Node& property, const PropertyEntries& block) const;
  // A record predicate of one key over the records where that key is an Integer; none when a
  // leaf's changes are not known.
  std::optional<IntegerPieces> record_integer_pieces() const;
  // Whether a direct read may run now: not within this form's own evaluation, and no level
  // of the tree meets the depth guard.
  bool may_read_directly(int deepest) const;
  // The block of the stored record `variable_slot` is bound to (nullptr for an absent record,
  // read as having no properties); false, with nothing read, when the slot holds no stored
  // record.
  bool record_block(SlotSource& source, std::uint32_t variable_slot, PropertyEntries& block) const;
  // The entry `property` reads in `block`; none for an absent record or key.
  std::optional<StoredProperty> entry_of(const Node& property, PropertyEntries block) const;
  void plan_record_test();
  // entry_program's steps of node `index`, added to `steps`; false for a shape it lacks.
  bool add_entry_steps(std::uint32_t index, std::vector<EntryStep>& steps) const;
  // The stored entry `property` (a Property node over a Variable) reads; false when the general
  // path must take the read (the variable is no stored record, a `v.key` column binds the name,
  // or a level would meet the depth guard).
  bool entry_in_place(const Node& property, int from_depth, Evaluation& evaluation,
                      std::optional<StoredProperty>& entry) const;
  std::uint32_t slot_of(const std::string& name);
  std::uint32_t memo_of(std::uint32_t slot, const std::string& key);
  Result<const Value*> eval(std::uint32_t index, Evaluation& evaluation) const;
  // The general evaluator's value of `node`'s expression, into `scratch`.
  Result<const Value*> eval_general(const Node& node, Evaluation& evaluation, Value& scratch) const;
  // The integer form (integer_form.cpp): the shape test, and the value of node `index` with
  // the evaluation's nesting starting at `base`.
  bool integer_shape(std::uint32_t index) const;
  std::optional<std::int64_t> integer_at(std::uint32_t index, SlotSource& source, int base) const;
  // eval() of an operator's operand, with constants and property reads taken without a
  // call of eval() of their own.
  Result<const Value*> eval_operand(std::uint32_t index, Evaluation& evaluation) const;
  // The truth value of a truth_valued node, as truth_of(eval(index)) would give it.
  Result<StoredTruth> truth(std::uint32_t index, Evaluation& evaluation) const;
  // A stored-property leaf decided in place; Undecided when the general path must take it
  // (the variable is no stored record, a `v.key` column binds the name, a level of the
  // operands would meet the depth guard, or the entry is a boxed value the leaf cannot read).
  StoredTruth compare_in_place(const Node& node, Evaluation& evaluation) const;
  // compare_in_place's value into `scratch`; false, nothing set, when it is Undecided.
  bool set_in_place(const Node& node, Evaluation& evaluation, Value& scratch) const;
  // A comparison of two stored properties (`a.x < b.y`) decided on their entries where both
  // are Integers; Undecided otherwise, as compare_in_place.
  StoredTruth compare_entries_in_place(const Node& node, Evaluation& evaluation) const;
  // One step of integer arithmetic with a constant between a stored read and its test.
  struct StoredArithmetic {
    ast::BinaryOperator op;
    std::int64_t constant;
    bool constant_first;
  };
  // The Property node of `variable.key` that node `index` is, or computes text functions of
  // (each a call StoredTextFunction takes, its arguments after the first constants), with
  // those functions into `functions`, outermost first; kNone for any other node. Integer
  // arithmetic with an Integer constant may come outside them, over the property or a size,
  // its steps into `arithmetic`, outermost first.
  std::uint32_t stored_read_through(std::uint32_t index, std::vector<StoredTextFunction>& functions,
                                    std::vector<StoredArithmetic>& arithmetic) const;
  // Makes node `index` an in-place leaf when its shape is one: a comparison, string predicate
  // or IN of `variable.key` (or of text functions of it) and a constant, or a null test of
  // either.
  // `X = true` as X, `X = false` as NOT X (and `<>` the other way round) where X gives a
  // truth value or null, which the comparison with a Boolean gives back as it is or negated:
  // the node at `index` becomes that test. False, nothing changed, for any other comparison.
  bool fold_truth_comparison(std::uint32_t index, ast::BinaryOperator op, std::uint32_t left,
                             std::uint32_t right);
  void plan_stored_test(std::uint32_t index);
  // The value of a list literal whose items are all constants (literals, parameters the
  // statement has, such lists), and the deepest level its evaluation would enter; none for
  // any other list.
  std::optional<Value> constant_list(const ast::Expression& expression, int depth,
                                     int& deepest) const;
  // A one-hop pattern predicate between nodes the slots bind, decided on the adjacency; none
  // when a slot binds no node (the general evaluation then answers, or fails).
  std::optional<bool> semi_join_holds(const Node& node, SlotSource& source) const;
  Result<const Value*> eval_property(const Node& node, Evaluation& evaluation,
                                     Value& scratch) const;
  // A registry function over its compiled arguments, as evaluate_function_call applies it.
  Result<const Value*> eval_call(const Node& node, Evaluation& evaluation, Value& scratch) const;
  // CASE over its compiled parts, as evaluate_case takes them.
  Result<const Value*> eval_case(const Node& node, Evaluation& evaluation, Value& scratch) const;
  // A call to compile as Op::Call: its function, or null where the general evaluator answers
  // it (an aggregate, DISTINCT, an unknown name, or a name it answers itself from the store).
  BuiltinFunction compiled_function(const ast::Expression& expression) const;

  // Whether an evaluation at nesting level `level` must end with the "too deep" error.
  bool too_deep_at(int level) const { return tarn::too_deep_at(level, stack_floor_); }

  StatementRuntime& runtime_;
  StackFloor stack_floor_;  // of the thread running the statement
  const ast::Expression& expression_;
  std::vector<Node> nodes_;  // the root first
  int max_depth_ = 0;        // the deepest node's depth
  std::vector<std::string> slot_names_;
  std::vector<std::pair<std::uint32_t, const std::string*>> memo_keys_;
  std::deque<Value> literals_;  // nodes point into it
  std::vector<StoredTest> stored_tests_;
  // The pattern predicates read on the adjacency, with the slots of their start and far nodes
  // (kNone for an anonymous far node).
  struct SemiJoinLeaf {
    SemiJoin test;
    std::uint32_t start_slot;
    std::uint32_t end_slot;
    std::vector<std::uint32_t> own_slots;  // of test.own_names(), which must be unbound
  };
  std::vector<SemiJoinLeaf> semi_joins_;
  std::uint32_t add_semi_join(SemiJoin semi_join);
  // The pattern comprehension `size()` is taken of in the call `expression`, else nullptr.
  const ast::PatternComprehension* sized_comprehension(const ast::Expression& expression) const;
  // The start node the leaf's walk begins at; none when the general evaluation must answer
  // (the row binds one of the hop's own names, or no node where the walk needs one).
  std::optional<NodeId> semi_join_start(const SemiJoinLeaf& leaf, SlotSource& source) const;
  // The number of matches a HopCount node's comprehension has; none as semi_join_holds.
  std::optional<std::int64_t> hop_count(const Node& node, SlotSource& source) const;
  // A function call or CASE: its parts' nodes in the order the evaluator takes them (a call's
  // arguments; a CASE's operand if it has one, each WHEN then its THEN, its ELSE if it has one).
  struct Compound {
    BuiltinFunction function = nullptr;  // Call
    // Call: its registry name when a stored leaf may compute it (stored_text_function.h).
    std::string text_function;
    bool operand = false;    // Case: a simple CASE
    bool otherwise = false;  // Case: it has an ELSE
    std::vector<std::uint32_t> parts;
  };
  std::vector<Compound> compounds_;
  // A root record predicate: the variable's slot, the distinct `v.key` column slots the leaves
  // would read first, and per read (a key the leaves test) its first property node.
  bool record_test_ = false;
  std::uint32_t record_variable_ = kNone;
  std::vector<std::uint32_t> record_columns_;
  std::vector<std::uint32_t> record_reads_;
  std::optional<IntegerPieces> record_pieces_;  // record_integer_pieces(), when one key
  bool record_semi_joins_ = false;              // whether a leaf is a semi-join
  mutable std::vector<Value> scratch_;          // by node
  mutable std::vector<Memo> memos_;             // by (variable, key) pair
  // The texts the root's in-place reads made: each row of a column of repeated texts shares one.
  mutable SharedTexts shared_texts_;
  // read_entries_of: per node, the place of a `variable.key` node's entry among the caller's.
  std::vector<std::uint32_t> entry_places_;
  // The entry a `variable.key` node reads in evaluate_entries (a Null entry for none).
  StoredProperty given_entry(const Node& property, const Evaluation& evaluation) const {
    return evaluation.entries[entry_places_[static_cast<std::size_t>(&property - nodes_.data())]];
  }
  mutable std::uint64_t generation_ = 0;
  mutable bool running_ = false;
  bool integer_form_ = false;
};

}  // namespace tarn
