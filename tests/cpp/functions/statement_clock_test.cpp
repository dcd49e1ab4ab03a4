// The statement clock: one instant per statement, taken on first read, from a pinnable source.
#include "executor/functions/statement_clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn {
namespace {

int g_reads = 0;
UtcInstant counting_source() {
  ++g_reads;
  // Each read lands one second after the last, 1600000001 and then 1600000002, so a repeated read
  // cannot pass for a cached instant.
  return UtcInstant{std::chrono::seconds{1'600'000'000LL + g_reads}};
}

TEST(StatementClock, OneInstantPerStatementTakenOnFirstRead) {
  g_reads = 0;
  ScopedClockSource pinned(counting_source);
  EXPECT_EQ(g_reads, 0) << "starting a statement must not read the clock";

  const UtcInstant first = current_statement_time();
  EXPECT_EQ(current_statement_time(), first);
  EXPECT_EQ(g_reads, 1);

  // Drops the stored instant, as between two statements; the next read calls the source again and
  // gets a later time.
  clear_statement_clock();
  EXPECT_EQ(g_reads, 1) << "clearing must not read the clock";
  const UtcInstant second = current_statement_time();
  EXPECT_NE(second, first);
  EXPECT_EQ(current_statement_time(), second);
  EXPECT_EQ(g_reads, 2);
}

TEST(StatementClock, PinnedSourceIsRestoredAtScopeEnd) {
  {
    // The unary plus turns the captureless lambda into a plain function pointer.
    ScopedClockSource pinned(+[] { return UtcInstant{}; });
    EXPECT_EQ(current_statement_time(), UtcInstant{});
  }
  // Back on the system clock: a real instant, well after the epoch.
  EXPECT_GT(current_statement_time().time_since_epoch(), std::chrono::hours{24 * 365 * 50});
}

TEST(StatementClock, ThreadsHaveSeparateCells) {
  ScopedClockSource pinned(+[] { return UtcInstant{std::chrono::seconds{42}}; });
  EXPECT_EQ(current_statement_time(), UtcInstant{std::chrono::seconds{42}});
  UtcInstant seen_elsewhere{};
  // Joining first makes the write to seen_elsewhere visible before it is compared. The new thread
  // sees neither this thread's stored instant nor its pinned source.
  std::thread([&] { seen_elsewhere = current_statement_time(); }).join();
  EXPECT_NE(seen_elsewhere, UtcInstant{std::chrono::seconds{42}})
      << "another thread reads its own cell from its own (system) source";
}

}  // namespace
}  // namespace tarn
