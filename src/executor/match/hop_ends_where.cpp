// The entries the WHERE reads are planned once per count: a key no record holds reads as
// absent, an end's key from its label's column where one can be had (at most the store's
// number of live columns, so asking for one cannot drop another this WHERE reads), else from
// the end's block.
#include "executor/match/hop_ends_where.h"

#include <algorithm>
#include <string>

#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// The chain's named variables, start, relationship and far node, with the kind each holds.
struct HopVariables {
  std::vector<const std::string*> names;
  std::vector<BoundKind> kinds;
  std::vector<int> ends;  // 0 start, 1 relationship, 2 far node
};

HopVariables hop_variables(const ast::PatternChain& chain) {
  HopVariables found;
  const ast::PatternStep& step = chain.chain.front();
  const std::optional<std::string>* variables[] = {
      &chain.start.variable, &step.relationship.variable, &step.node.variable};
  for (int end = 0; end < 3; ++end) {
    if (!*variables[end]) continue;
    found.names.push_back(&**variables[end]);
    found.kinds.push_back(end == 1 ? BoundKind::Relationship : BoundKind::Node);
    found.ends.push_back(end);
  }
  return found;
}

}  // namespace

bool where_of_hop_ends(StatementRuntime& runtime, const ast::PatternChain& chain,
                       const ast::Expression& where) {
  if (chain.chain.size() != 1) return false;
  const HopVariables variables = hop_variables(chain);
  // No frame: a name bound around the MATCH may fail the check, never pass it.
  BoundNames names(nullptr);
  for (std::size_t i = 0; i < variables.names.size(); ++i) {
    if (runtime.scope().variable(*variables.names[i]) != nullptr) return false;
    names.bind(*variables.names[i], variables.kinds[i]);
  }
  if (!cannot_fail(where, names, runtime)) return false;
  CompiledExpression compiled(where, runtime);
  bool unbound = true;
  const bool read =
      compiled.read_entries_of(variables.names, [&](std::size_t variable, const std::string& key) {
        // A `v.key` name bound around the MATCH is what the evaluator reads for the property.
        if (runtime.scope().variable(*variables.names[variable] + "." + key) != nullptr) {
          unbound = false;
        }
        return std::uint32_t{0};
      });
  return read && unbound;
}

std::optional<HopEndsWhere> HopEndsWhere::make(StatementRuntime& runtime,
                                               const ast::PatternChain& chain,
                                               const ast::Expression& where,
                                               std::optional<QueryError>& stopped) {
  if (!where_of_hop_ends(runtime, chain, where)) return std::nullopt;
  const GraphStorage& storage = runtime.storage();
  const HopVariables variables = hop_variables(chain);
  HopEndsWhere made(storage, CompiledExpression(where, runtime));
  std::vector<std::pair<std::size_t, const std::string*>> asked;
  made.where_.read_entries_of(variables.names, [&](std::size_t variable, const std::string& key) {
    asked.emplace_back(variable, &key);
    return static_cast<std::uint32_t>(asked.size() - 1);
  });
  const Proceed proceed = [&] {
    auto polled = runtime.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  std::size_t columns = 0;
  for (const auto& [variable, key] : asked) {
    const int end = variables.ends[variable];
    Read read;
    const std::optional<PropertyKey> code = storage.find_property_key(*key);
    if (!code) {
      made.reads_.push_back(read);
      continue;
    }
    read.key = *code;
    read.source = end == 1   ? Source::Relationship
                  : end == 0 ? Source::StartBlock
                             : Source::FarBlock;
    if (end != 1 && columns < kMaxColumns) {
      const std::vector<std::string>& labels =
          end == 0 ? chain.start.labels : chain.chain.front().node.labels;
      read.column = storage.node_property_column(labels, *code, proceed);
      if (stopped) return std::nullopt;
      if (read.column != nullptr) {
        ++columns;
        read.source = end == 0 ? Source::StartColumn : Source::FarColumn;
      }
    }
    made.reads_.push_back(read);
  }
  if (std::optional<std::vector<EntryStep>> program = made.where_.entry_program()) {
    made.program_ = std::move(*program);
  }
  made.entries_.assign(made.reads_.size(), StoredProperty(PropertyTag::Null, nullptr));
  return made;
}

PropertyEntries HopEndsWhere::node_entries(Slot node) const {
  return storage_->node_properties_at(node);
}

}  // namespace tarn
