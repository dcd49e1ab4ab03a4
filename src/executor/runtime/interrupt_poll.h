// How a running statement learns that its caller wants it stopped: the executor's loops count
// their steps here, and every kStepsPerCheck steps the caller's check is asked. The Python layer
// sets a check that runs pending signal handlers, so Ctrl-C reaches a statement that runs for
// seconds; the engine itself never waits on anything.
#pragma once

#include <cstdint>

#include "result/error.h"

namespace tarn {

// True when the statement should stop. Null: never asked.
using InterruptCheck = bool (*)();

class InterruptPoll {
 public:
  // Small enough that the slowest step the executor counts (one row of a clause, one candidate
  // of the matcher, one element of a list loop) keeps checks well under 10 ms apart; large
  // enough that a check costs nothing next to the steps between.
  static constexpr std::uint32_t kStepsPerCheck = 256;

  explicit InterruptPoll(InterruptCheck check) : check_(check) {}

  // One step of work. Fails with the Interrupted error once the check said stop, and on every
  // later step too, so a statement that let one failure pass still stops at the next.
  [[nodiscard]] Result<void> step() {
    if (--countdown_ != 0) [[likely]]
      return {};
    return ask();
  }
  // `count` steps of work at once, as many step() calls would count them, for a loop that
  // polls once per run of cheap steps.
  [[nodiscard]] Result<void> steps(std::uint32_t count) {
    if (count < countdown_) [[likely]] {
      countdown_ -= count;
      return {};
    }
    return ask();
  }

 private:
  [[nodiscard]] Result<void> ask() {
    if (!stopped_ && check_ != nullptr && check_()) stopped_ = true;
    countdown_ = stopped_ ? 1 : kStepsPerCheck;
    if (stopped_) return std::unexpected(QueryError::interrupted());
    return {};
  }

  InterruptCheck check_;
  std::uint32_t countdown_ = kStepsPerCheck;
  bool stopped_ = false;
};

// The poll of the statement running on this thread, for work that sees no runtime: a built-in
// function building a list of millions of elements. Null while no statement runs.
inline thread_local InterruptPoll* running_statement_poll = nullptr;

// Makes `poll` the running statement's for its lifetime.
class RunningStatementPoll {
 public:
  explicit RunningStatementPoll(InterruptPoll& poll) : previous_(running_statement_poll) {
    running_statement_poll = &poll;
  }
  ~RunningStatementPoll() { running_statement_poll = previous_; }
  RunningStatementPoll(const RunningStatementPoll&) = delete;
  RunningStatementPoll& operator=(const RunningStatementPoll&) = delete;

 private:
  InterruptPoll* previous_;
};

// One step of the running statement's work, from code that sees no runtime.
[[nodiscard]] inline Result<void> step_running_statement() {
  return running_statement_poll != nullptr ? running_statement_poll->step() : Result<void>{};
}

}  // namespace tarn
