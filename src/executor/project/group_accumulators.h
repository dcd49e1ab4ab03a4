// The aggregate accumulators of a grouped projection: the same number for each group, a
// group's side by side, kept in blocks of whole groups. A table of many groups grows by a
// block at a time, with no accumulator moved and no memory touched twice, and blocks small
// enough for the allocator to hand the next query the same pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "executor/functions/aggregate.h"

namespace tarn {

class GroupAccumulators {
 public:
  using Slot = std::optional<AggregateAccumulator>;

  // Appends the next group's `per_group` empty slots; every group has as many.
  void add_group(std::size_t per_group) {
    if (per_group == 0) return;
    if (per_group_ == 0) start(per_group);
    if ((groups_ & group_mask_) == 0) {
      blocks_.push_back(std::make_unique<Slot[]>((group_mask_ + 1) * per_group_));
    }
    ++groups_;
  }

  // The slots of `group`, its per_group accumulators in a row (none where per_group is 0).
  // REQUIRES: the group was added.
  Slot* of(std::uint32_t group) {
    if (per_group_ == 0) return nullptr;
    return blocks_[group >> group_shift_].get() + (group & group_mask_) * per_group_;
  }

 private:
  // Blocks of about this many bytes, a power of two of groups each.
  static constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

  void start(std::size_t per_group) {
    per_group_ = per_group;
    while ((std::size_t{2} << group_shift_) * per_group * sizeof(Slot) <= kBlockBytes) {
      ++group_shift_;
    }
    group_mask_ = (std::size_t{1} << group_shift_) - 1;
  }

  std::size_t per_group_ = 0;
  std::size_t groups_ = 0;
  std::size_t group_shift_ = 0;
  std::size_t group_mask_ = 0;
  std::vector<std::unique_ptr<Slot[]>> blocks_;
};

}  // namespace tarn
