// The per-thread statement clock: the one "now" that every temporal function of a query sees.
#pragma once

#include <chrono>
#include <optional>

namespace tarn {

// A UTC instant with nanoseconds. The system clock never leaves the range this covers
// (years 1678 to 2262); pinned test sources stay inside it too.
using UtcInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Reads the system UTC clock. The default source of every statement clock.
UtcInstant system_utc_now();

// Holds the instant of the running statement. Empty after `start_statement`; the first
// `now` fills it from the source and every later `now` returns that same instant, so all
// temporal readers of one query agree and a query that never asks reads no clock at all.
// Between statements it keeps the last instant taken.
class StatementClock {
 public:
  using Source = UtcInstant (*)();

  explicit StatementClock(Source source = system_utc_now) : source_(source) {}

  void start_statement() { taken_.reset(); }

  UtcInstant now() {
    if (!taken_) taken_ = source_();
    return *taken_;
  }

  // Replaces the source (tests pin the clock with it); returns the previous one. The instant
  // already taken, if any, stays until the next `start_statement`.
  Source set_source(Source source) {
    Source previous = source_;
    source_ = source;
    return previous;
  }

 private:
  Source source_;
  std::optional<UtcInstant> taken_;
};

// The calling thread's clock. Queries on different threads have separate instants.
StatementClock& statement_clock();

// Called first by every query, before its first part runs. Schema commands do not call it.
void clear_statement_clock();

// The UTC instant of the running statement (taken on first use within the statement).
UtcInstant current_statement_time();

// Pins the calling thread's clock source for a scope and restores the previous source on exit.
class ScopedClockSource {
 public:
  explicit ScopedClockSource(StatementClock::Source source)
      : previous_(statement_clock().set_source(source)) {
    statement_clock().start_statement();
  }
  ~ScopedClockSource() {
    statement_clock().set_source(previous_);
    statement_clock().start_statement();
  }
  ScopedClockSource(const ScopedClockSource&) = delete;
  ScopedClockSource& operator=(const ScopedClockSource&) = delete;

 private:
  StatementClock::Source previous_;
};

}  // namespace tarn
