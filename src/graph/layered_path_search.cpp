// The layered search: depth by depth, every node a walk of exactly that many steps reaches is
// one state of that depth, with the states of the depth before that step into it as its
// predecessors, in the order found. At the first depth from the lower bound on where the end
// node has a state, the walk back from that state keeps the paths that hold no relationship
// twice; when none does, the search goes one depth further.
//
// A path cannot be longer than the relationships it may use: once a depth reaches no node
// that no shallower depth reached, every reachable node has been stepped from, their
// relationships are counted, and a depth beyond that count ends the search.
#include "graph/layered_path_search.h"

#include <cstdint>
#include <new>
#include <vector>

#include "graph/path_steps.h"

namespace tarn {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// What one search may hold or do before the statement ends as out of memory, as a
// variable-length step that explores too many paths does: states and predecessor entries, and
// steps of the walks back together with the relationships of the paths they give.
constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 24;
constexpr std::uint64_t kMaxWalkSteps = std::uint64_t{1} << 22;

struct State {
  Slot node;
  std::uint32_t first = kNone;  // its predecessor entries, linked in the order found
  std::uint32_t last = kNone;
};

struct Predecessor {
  std::uint32_t state;  // one depth nearer the start
  Slot relationship;
  std::uint32_t next;
};

struct Frame {
  std::uint32_t state;
  std::uint32_t cursor;         // next predecessor entry to try
  Slot relationship = kNoSlot;  // relationship into this frame's node on the path being built
};

template <class Steps>
class LayeredSearch {
 public:
  LayeredSearch(const StoreGraph& graph, const Steps& steps, Slot start, Slot end,
                const PathRule& rule, bool first_only)
      : graph_(graph),
        steps_(steps),
        rule_(rule),
        start_(start),
        end_(end),
        first_only_(first_only),
        proceed_(rule.proceed),
        depth_of_(graph.node_slot_count(), kNone),
        state_of_(graph.node_slot_count(), kNone),
        reached_(graph.node_slot_count(), false),
        stepped_from_(graph.node_slot_count(), false) {}

  std::vector<SlotPath> run() {
    std::vector<SlotPath> paths;
    states_.push_back(State{start_});
    depth_of_[start_] = 0;
    state_of_[start_] = 0;
    reached_[start_] = true;
    std::uint32_t end_state = start_ == end_ ? 0 : kNone;
    for (;;) {
      if (depth_ >= rule_.min_length && end_state != kNone) {
        collect(end_state, paths);
        if (abandoned_) return {};
        if (!paths.empty()) return paths;
      }
      if (depth_ >= rule_.max_length) return paths;
      if (all_reached_ && std::uint64_t{depth_} + 1 > usable_relationships()) return paths;
      if (!grow()) return paths;  // none, also when abandoned
      end_state = depth_of_[end_] == depth_ ? state_of_[end_] : kNone;
    }
  }

 private:
  void add_entry() {
    if (++entries_ > kMaxEntries) throw std::bad_alloc();
  }
  void walk_steps(std::uint64_t steps) {
    walk_steps_ += steps;
    if (walk_steps_ > kMaxWalkSteps) throw std::bad_alloc();
  }

  // The relationships of the reachable part, counted as their nodes were stepped from: a
  // relationship both of whose ends are stepped from is seen from each when either direction
  // will do.
  std::uint64_t usable_relationships() const {
    return rule_.direction == Direction::Both ? loops_ + others_ / 2 : loops_ + others_;
  }

  // Builds the states of the next depth; false when there are none or the search is abandoned.
  bool grow() {
    const std::uint32_t depth = depth_ + 1;
    const auto begin = static_cast<std::uint32_t>(states_.size());
    bool reached_new = false;
    for (std::uint32_t from = layer_begin_; from < begin; ++from) {
      const Slot node = states_[from].node;
      if (!proceed_.step(1 + steps_.forward_cost(node))) {
        abandoned_ = true;
        return false;
      }
      const bool counting = !stepped_from_[node];
      stepped_from_[node] = true;
      steps_.forward(node, [&](const AdjacencyEntry& entry) {
        const Slot next = entry.neighbour;
        if (counting) ++(next == node ? loops_ : others_);
        if (depth_of_[next] != depth) {
          add_entry();
          depth_of_[next] = depth;
          state_of_[next] = static_cast<std::uint32_t>(states_.size());
          states_.push_back(State{next});
          if (!reached_[next]) {
            reached_[next] = true;
            reached_new = true;
          }
        }
        add_entry();
        State& state = states_[state_of_[next]];
        const auto index = static_cast<std::uint32_t>(predecessors_.size());
        predecessors_.push_back(Predecessor{from, entry.relationship, kNone});
        if (state.last == kNone) {
          state.first = index;
        } else {
          predecessors_[state.last].next = index;
        }
        state.last = index;
      });
    }
    layer_begin_ = begin;
    depth_ = depth;
    // A depth that reaches no new node means no node lies farther: every reachable node has
    // been reached, and stepped from by now.
    if (!reached_new) all_reached_ = true;
    return states_.size() > begin;
  }

  // Depth first from the end node's state; the start's state closes one path, whose
  // relationships are those chosen in the frames below it, read from the top down. A frame's
  // choice is held in `used_` while it stands, so no path takes a relationship twice.
  void collect(std::uint32_t end_state, std::vector<SlotPath>& paths) {
    if (used_.empty()) used_.assign(graph_.relationship_slot_count(), false);
    std::vector<Frame> stack;
    stack.push_back(Frame{end_state, states_[end_state].first});
    while (!stack.empty()) {
      if (!proceed_.step()) {
        abandoned_ = true;
        break;
      }
      Frame& top = stack.back();
      if (top.state == 0) {
        walk_steps(stack.size() - 1);
        SlotPath path{start_, {}};
        path.relationships.reserve(stack.size() - 1);
        for (std::size_t i = stack.size() - 1; i-- > 0;) {
          path.relationships.push_back(stack[i].relationship);
        }
        paths.push_back(std::move(path));
        stack.pop_back();
        if (first_only_) break;
        continue;
      }
      if (top.relationship != kNoSlot) {
        used_[top.relationship] = false;
        top.relationship = kNoSlot;
      }
      while (top.cursor != kNone && used_[predecessors_[top.cursor].relationship]) {
        top.cursor = predecessors_[top.cursor].next;
      }
      if (top.cursor == kNone) {
        stack.pop_back();
        continue;
      }
      const Predecessor& entry = predecessors_[top.cursor];
      top.cursor = entry.next;
      top.relationship = entry.relationship;
      used_[entry.relationship] = true;
      walk_steps(1);
      stack.push_back(Frame{entry.state, states_[entry.state].first});  // `top` not used after
    }
    for (const Frame& frame : stack) {
      if (frame.relationship != kNoSlot) used_[frame.relationship] = false;
    }
  }

  const StoreGraph& graph_;
  const Steps& steps_;
  const PathRule& rule_;
  const Slot start_;
  const Slot end_;
  const bool first_only_;
  SearchProceed proceed_;
  bool abandoned_ = false;  // the caller's proceed said stop

  std::vector<State> states_;  // depth by depth; the start's state is the first
  std::vector<Predecessor> predecessors_;
  std::uint32_t depth_ = 0;        // of the newest states
  std::uint32_t layer_begin_ = 0;  // where the newest states begin
  // By node slot: the newest depth with a state of the node, and that state.
  std::vector<std::uint32_t> depth_of_;
  std::vector<std::uint32_t> state_of_;
  std::vector<bool> reached_;
  std::vector<bool> stepped_from_;
  bool all_reached_ = false;
  std::uint64_t loops_ = 0;
  std::uint64_t others_ = 0;
  std::vector<bool> used_;  // by relationship slot, while a walk back holds it
  std::uint64_t entries_ = 0;
  std::uint64_t walk_steps_ = 0;
};

std::vector<SlotPath> layered_search(const StoreGraph& graph, Slot start, Slot end,
                                     const PathRule& rule, bool first_only) {
  return with_path_steps(graph, rule, [&]<class Steps>(const Steps& steps) {
    return LayeredSearch<Steps>(graph, steps, start, end, rule, first_only).run();
  });
}

}  // namespace

std::optional<SlotPath> find_layered_shortest_path(const StoreGraph& graph, Slot start, Slot end,
                                                   const PathRule& rule) {
  std::vector<SlotPath> paths = layered_search(graph, start, end, rule, true);
  if (paths.empty()) return std::nullopt;
  return std::move(paths.front());
}

std::vector<SlotPath> find_layered_shortest_paths(const StoreGraph& graph, Slot start, Slot end,
                                                  const PathRule& rule) {
  return layered_search(graph, start, end, rule, false);
}

}  // namespace tarn
