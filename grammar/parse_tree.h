// The result of a successful parse: a flat, pre-order array of nodes over the query text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/rule.h"

namespace tarn::grammar {

// One matched occurrence of a normal or atomic rule. Its children are the nodes at indexes
// [own index + 1, subtree_end), in text order; a child's own subtree_end leads to its next sibling.
struct ParseNode {
  Rule rule;
  std::uint32_t start;        // byte offset where the rule was invoked
  std::uint32_t end;          // byte offset after the rule's last successful step
  std::uint32_t subtree_end;  // index one past this node's last descendant
};

class ParseTree;

// A cheap handle to one node of a tree; valid while the tree (and its text) lives.
class NodeView {
 public:
  NodeView(const ParseTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}

  Rule rule() const;
  std::uint32_t start() const;
  std::uint32_t end() const;
  // The query text from start to end, as written; it may end in skipped whitespace or comments.
  std::string_view text() const;
  std::uint32_t index() const { return index_; }

  class ChildRange;
  ChildRange children() const;
  std::size_t child_count() const;
  // REQUIRES: i < child_count(). Walks the siblings, so it is linear in i.
  NodeView child(std::size_t i) const;

  bool operator==(const NodeView& other) const = default;

 private:
  const ParseTree* tree_;
  std::uint32_t index_;
};

// Iterates the direct children of a node, or the top-level nodes of a tree.
class NodeView::ChildRange {
 public:
  class Iterator {
   public:
    Iterator(const ParseTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}
    NodeView operator*() const { return NodeView(*tree_, index_); }
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ParseTree* tree_;
    std::uint32_t index_;
  };

  ChildRange(const ParseTree& tree, std::uint32_t first, std::uint32_t last)
      : tree_(&tree), first_(first), last_(last) {}
  Iterator begin() const { return Iterator(*tree_, first_); }
  Iterator end() const { return Iterator(*tree_, last_); }
  bool empty() const { return first_ == last_; }

 private:
  const ParseTree* tree_;
  std::uint32_t first_;
  std::uint32_t last_;
};

// Owns the node array; the query text is borrowed and must outlive the tree.
class ParseTree {
 public:
  ParseTree(std::string_view text, std::vector<ParseNode> nodes)
      : text_(text), nodes_(std::move(nodes)) {}

  std::string_view text() const { return text_; }
  std::span<const ParseNode> nodes() const { return nodes_; }
  std::string_view text_of(const ParseNode& node) const {
    return text_.substr(node.start, node.end - node.start);
  }
  NodeView node(std::uint32_t index) const { return NodeView(*this, index); }
  // The top-level nodes: for a parse from `script`, the single `script` node.
  NodeView::ChildRange roots() const {
    return NodeView::ChildRange(*this, 0, static_cast<std::uint32_t>(nodes_.size()));
  }
  bool empty() const { return nodes_.empty(); }

 private:
  std::string_view text_;
  std::vector<ParseNode> nodes_;
};

// One line per node, indented two blanks per level: `rule "text"`, with the text's
// backslashes, quotes, line feeds, carriage returns and tabs escaped. Used by tests.
std::string dump_tree(const ParseTree& tree);

}  // namespace tarn::grammar

namespace tarn::grammar {

// The accessors are defined here, inline: the syntax-tree builder calls them for every node.
inline Rule NodeView::rule() const { return tree_->nodes()[index_].rule; }
inline std::uint32_t NodeView::start() const { return tree_->nodes()[index_].start; }
inline std::uint32_t NodeView::end() const { return tree_->nodes()[index_].end; }
inline std::string_view NodeView::text() const { return tree_->text_of(tree_->nodes()[index_]); }

inline NodeView::ChildRange NodeView::children() const {
  return ChildRange(*tree_, index_ + 1, tree_->nodes()[index_].subtree_end);
}

inline NodeView::ChildRange::Iterator& NodeView::ChildRange::Iterator::operator++() {
  index_ = tree_->nodes()[index_].subtree_end;
  return *this;
}

}  // namespace tarn::grammar
