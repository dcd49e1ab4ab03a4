// A lone node pattern joined into a chain that names its variable: the chain then matches only
// where the node pattern would, with no second pattern to join. The two rules that join a lone
// node with a chain (node-match-into-chain, node-part-into-chain) share it.
#pragma once

#include <string>
#include <vector>

namespace tarn::ast {
class Clause;
struct MatchClause;
struct NodePattern;
struct PatternChain;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// Where the node's labels and map went: the chain's start, a node pattern past it, or
// nowhere (the chain does not name the node, or has a map where it first does).
enum class NodeJoin { None, AtStart, PastStart };

// Gives the chain's first node pattern of `node`'s variable the node's labels (before its own)
// and map.
// REQUIRES: the node pattern names a variable.
NodeJoin join_node_into_chain(const ast::NodePattern& node, ast::PatternChain& chain);

// Whether the joined MATCH's rows, fed to the clause after it (a RETURN, or a WITH its rows may
// come straight from), are counted by a kernel that decides the starts before walking any
// list: a count of the chain, whatever order its rows come in, or, where `keeps_order` (the
// joined rows come in the order the reference's would), counts grouped by its far node.
bool counts_joined_chain(StatementRuntime& runtime, const ast::MatchClause& joined,
                         const ast::Clause& next, bool keeps_order);

// The names the property maps of a chain's patterns read; false when they may read more.
bool chain_map_reads(const ast::PatternChain& chain, std::vector<std::string>& read);

}  // namespace tarn
