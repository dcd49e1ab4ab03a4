// The names of the counted kernels, as the plan's debug text shows them.
#include "executor/plan/part_plan.h"

namespace tarn {

std::string_view counted_kernel_name(CountedKernel kernel) {
  switch (kernel) {
    case CountedKernel::UnconnectedProduct:
      return "product-of-unconnected-parts";
    case CountedKernel::UnconnectedLimit:
      return "unconnected-parts-under-limit";
    case CountedKernel::JoinedPartsCount:
      return "joined-parts-count";
    case CountedKernel::PatternJoinCount:
      return "pattern-join-count";
    case CountedKernel::ChainCount:
      return "chain-count";
    case CountedKernel::GroupedOneHop:
      return "grouped-one-hop-count";
    case CountedKernel::GroupedFarNode:
      return "grouped-far-node-count";
    case CountedKernel::HopAggregate:
      return "hop-aggregate";
    case CountedKernel::Stream:
      return "stream";
  }
  return "stream";
}

}  // namespace tarn
