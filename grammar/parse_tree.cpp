// Node handles, child iteration and the test dump of a parse tree.
#include "grammar/parse_tree.h"

namespace tarn::grammar {

// Counts, reaches and prints nodes through the iterators of NodeView rather than the stored array.
// A folded node therefore counts and prints as one node per rule of its run.
std::size_t NodeView::child_count() const {
  std::size_t count = 0;
  for (NodeView child : children()) {
    (void)child;
    ++count;
  }
  return count;
}

NodeView NodeView::child(std::size_t i) const {
  // The iterator holds the tree pointer and its own indexes, so it outlives the temporary range it
  // came from. Nothing checks i against the end.
  auto it = children().begin();
  for (; i > 0; --i) ++it;
  return *it;
}

namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
}

void dump_range(const ParseTree& tree, NodeView::ChildRange range, int depth, std::string& out) {
  for (NodeView node : range) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += rule_name(node.rule());
    out += " \"";
    append_escaped(out, node.text());
    out += "\"\n";
    // Recurses once per visible level, so the stack grows with the nesting of the tree, folded
    // levels included.
    dump_range(tree, node.children(), depth + 1, out);
  }
}

}  // namespace

std::string dump_tree(const ParseTree& tree) {
  std::string out;
  dump_range(tree, tree.roots(), 0, out);
  return out;
}

}  // namespace tarn::grammar
