// The graph test binary replaces the global operator new (allocation_hooks.cpp) to count
// allocations and to make one fail on purpose.
#pragma once

// Global allocations this thread has made so far.
long allocations_so_far();
// Makes the allocation after `n` more succeed throw std::bad_alloc (once); -1 disarms.
void fail_allocation_after(long n);
