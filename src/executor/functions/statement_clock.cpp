// The thread-local statement clock and the system source behind it.
#include "executor/functions/statement_clock.h"

namespace tarn {

UtcInstant system_utc_now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

StatementClock& statement_clock() {
  // One cell per thread: a statement runs on one thread from start to end.
  thread_local StatementClock clock;
  return clock;
}

void clear_statement_clock() { statement_clock().start_statement(); }

UtcInstant current_statement_time() { return statement_clock().now(); }

}  // namespace tarn
