// The C++ runtime allocates some of a thread's state the first time the thread needs it: the
// C++ library's exception-handling globals at the first throw, and this module's thread-locals
// at their first use. When that first need is the throw of std::bad_alloc, memory is already
// gone, that allocation fails too, and the C library ends the process. So each thread sets the
// state up on its first entry into the module, drawing on address space held back for it.
#pragma once

namespace tarn::py {

// Cheap once the calling thread has been prepared. Called by every method frame (guarded).
void prepare_thread() noexcept;

}  // namespace tarn::py
