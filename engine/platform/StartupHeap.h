#pragma once
// The allocator's set-up for a start that fills a few hundred megabytes at once.
//
// Building a level, loading the GL driver and drawing the first frame touch some 200 MB of
// new memory, and on a small machine every 4 KB page of it costs a fault taken in the
// kernel (with the memory controller's accounting, some 3 us each: 50 000 of them were a
// fifth of the start's processor time). Large pages cut those faults by hundreds, but the
// kernel gives them only to memory marked for them, and the C library's heap grows in
// small steps that each make an unmarked mapping. So the heap is grown once, far enough for
// the start, and marked; blocks up to 32 MB are taken from it (rather than each mapped on
// its own and unmapped when freed), and what is freed stays there for the next block.
// Address space only: pages are backed when first written, as before.

namespace vantor {

// Once, first thing in main, before any thread is started. A no-op where the C library or
// the kernel offers none of this; the program runs the same either way.
void PrepareStartupHeap();

}  // namespace vantor
