// The result of a successful parse: a flat, pre-order array of nodes over the query text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/folded_rules.h"
#include "grammar/rule.h"

namespace tarn::grammar {

// One matched occurrence of a normal or atomic rule, or of a run of them (folded_rules.h): the
// rules of `folded` nest inside `rule`, each with this same span, and the innermost owns the
// children. Its children are the nodes at indexes [own index + 1, subtree_end), in text order;
// a child's own subtree_end leads to its next sibling.
struct ParseNode {
  Rule rule;
  FoldedRules::Id folded = FoldedRules::kNone;
  std::uint32_t start;        // byte offset where the rule was invoked
  std::uint32_t end;          // byte offset after the rule's last successful step
  std::uint32_t subtree_end;  // index one past this node's last descendant
};

class ParseTree;

// A cheap handle to one node of a tree; valid while the tree (and its text) lives. A stored node
// that stands for several rules is seen as one node per rule, each the only child of the one
// around it: `level` counts the rules above in the run.
class NodeView {
 public:
  NodeView(const ParseTree& tree, std::uint32_t index, std::uint32_t level = 0)
      : tree_(&tree), index_(index), level_(level) {}

  Rule rule() const;
  std::uint32_t start() const;
  std::uint32_t end() const;
  // The query text from start to end, as written; it may end in skipped whitespace or comments.
  std::string_view text() const;

  class ChildRange;
  ChildRange children() const;
  std::size_t child_count() const;
  // REQUIRES: i < child_count(). Walks the siblings, so it is linear in i.
  NodeView child(std::size_t i) const;

  bool operator==(const NodeView& other) const = default;

 private:
  const ParseNode& stored() const;

  const ParseTree* tree_;
  std::uint32_t index_;
  std::uint32_t level_;
};

// Iterates the direct children of a node, or the top-level nodes of a tree.
class NodeView::ChildRange {
 public:
  class Iterator {
   public:
    Iterator(const ParseTree& tree, std::uint32_t index, std::uint32_t level)
        : tree_(&tree), index_(index), level_(level) {}
    NodeView operator*() const { return NodeView(*tree_, index_, level_); }
    Iterator& operator++();
    bool operator==(const Iterator& other) const {
      return index_ == other.index_ && level_ == other.level_;
    }

   private:
    const ParseTree* tree_;
    std::uint32_t index_;
    std::uint32_t level_;
  };

  // From the node at `first` seen at `level` up to (not including) the stored node at `last`.
  ChildRange(const ParseTree& tree, std::uint32_t first, std::uint32_t level, std::uint32_t last)
      : tree_(&tree), first_(first), level_(level), last_(last) {}
  Iterator begin() const { return Iterator(*tree_, first_, level_); }
  Iterator end() const { return Iterator(*tree_, last_, 0); }
  bool empty() const { return first_ == last_; }

 private:
  const ParseTree* tree_;
  std::uint32_t first_;
  std::uint32_t level_;
  std::uint32_t last_;
};

// Owns the node array and the runs its folded nodes name; the query text is borrowed and must
// outlive the tree.
class ParseTree {
 public:
  // The runs are shared: trees of one thread mostly name the same ones, and no tree changes them.
  ParseTree(std::string_view text, std::vector<ParseNode> nodes,
            std::shared_ptr<const FoldedRules> folded = nullptr)
      : text_(text),
        nodes_(std::move(nodes)),
        folded_owner_(folded ? std::move(folded) : std::make_shared<const FoldedRules>()),
        folded_(folded_owner_.get()) {}

  std::string_view text() const { return text_; }
  // The top-level nodes: for a parse from `script`, the single `script` node.
  NodeView::ChildRange roots() const {
    return NodeView::ChildRange(*this, 0, 0, static_cast<std::uint32_t>(nodes_.size()));
  }
  bool empty() const { return nodes_.empty(); }

 private:
  friend class NodeView;
  friend class NodeView::ChildRange::Iterator;

  std::string_view text_;
  std::vector<ParseNode> nodes_;
  std::shared_ptr<const FoldedRules> folded_owner_;  // never null
  const FoldedRules* folded_;                        // the same, read by every node view
};

// One line per node, indented two blanks per level: `rule "text"`, with the text's
// backslashes, quotes, line feeds, carriage returns and tabs escaped. Used by tests.
std::string dump_tree(const ParseTree& tree);

}  // namespace tarn::grammar

namespace tarn::grammar {

// The accessors are defined here, inline: the syntax-tree builder calls them for every node.
inline const ParseNode& NodeView::stored() const { return tree_->nodes_[index_]; }
inline Rule NodeView::rule() const {
  const ParseNode& node = stored();
  return level_ == 0 ? node.rule : tree_->folded_->at(node.folded, level_ - 1);
}
inline std::uint32_t NodeView::start() const { return stored().start; }
inline std::uint32_t NodeView::end() const { return stored().end; }
inline std::string_view NodeView::text() const {
  const ParseNode& node = stored();
  return tree_->text_.substr(node.start, node.end - node.start);
}

inline NodeView::ChildRange NodeView::children() const {
  const ParseNode& node = stored();
  // Inside a run, the only child is the next rule of the run; past it, the stored children.
  if (level_ < tree_->folded_->length(node.folded)) {
    return ChildRange(*tree_, index_, level_ + 1, node.subtree_end);
  }
  return ChildRange(*tree_, index_ + 1, 0, node.subtree_end);
}

inline NodeView::ChildRange::Iterator& NodeView::ChildRange::Iterator::operator++() {
  index_ = tree_->nodes_[index_].subtree_end;
  level_ = 0;
  return *this;
}

}  // namespace tarn::grammar
