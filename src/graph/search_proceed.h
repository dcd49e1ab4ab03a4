// How a long walk of the store lets its caller stop it: the walk counts its steps here, and
// every so many it asks the caller's proceed; once that answers no, the walk gives up and
// returns what a walk that found nothing returns.
#pragma once

#include <cstdint>
#include <functional>

namespace tarn {

// Asked now and then while a long walk of the store runs; false abandons the walk.
// Empty: never asked.
using Proceed = std::function<bool()>;

class SearchProceed {
 public:
  // A step is one list entry read or one frame of a walk back: nanoseconds each, or a cache
  // miss on a big graph, so asks come well under a millisecond apart and cost nothing next to
  // the steps between.
  static constexpr std::int64_t kStepsPerAsk = 256;

  explicit SearchProceed(const Proceed& proceed) : proceed_(proceed ? &proceed : nullptr) {}
  SearchProceed(const SearchProceed&) = delete;
  SearchProceed& operator=(const SearchProceed&) = delete;

  // Counts `steps` steps; false once the walk is to stop (and on every later call).
  [[nodiscard]] bool step(std::uint64_t steps = 1) {
    countdown_ -= static_cast<std::int64_t>(steps);
    if (countdown_ > 0) [[likely]]
      return true;
    return ask();
  }

 private:
  bool ask() {
    if (!abandoned_ && proceed_ != nullptr && !(*proceed_)()) abandoned_ = true;
    countdown_ = kStepsPerAsk;
    return !abandoned_;
  }

  const Proceed* proceed_;
  std::int64_t countdown_ = kStepsPerAsk;
  bool abandoned_ = false;
};

}  // namespace tarn
