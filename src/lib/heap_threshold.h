// Where the C library's allocator takes a large block from, set once when the module loads.
#pragma once

namespace tarn::py {

// glibc gives a block past a threshold its own mapping, returned to the system when freed; but
// after each such block is freed it raises the threshold to that block's size (up to 32 MB), so
// one statement's 4 MB sort table makes every later buffer below 4 MB come from the heap, where
// it stays resident after the statement is done. A statement's large buffers (its rows, sort
// and group tables) are freed when it ends, so the threshold is pinned at kPinnedBytes and they
// go back to the system each time. Left alone where the process set it through the
// environment; nothing elsewhere.
void pin_heap_threshold();

}  // namespace tarn::py
