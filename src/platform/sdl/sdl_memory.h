#pragma once

#include <cstddef>

namespace platform {

// From now on, SDL's large allocations made on the calling thread (the pixels of a texture it
// makes: a screenful at a tablet's size is 22 MB) are served from memory that a helper thread has
// already had the system map in, two of them kept ready. On the software renderer a texture made
// on memory touched for the first time costs five times the copy of its pixels, all of it on
// the thread that draws. The helper also hands the memory back to the system when SDL frees it.
// Small allocations and other threads' go to the C library, whose heap then grows by 16 MB at a
// time rather than by what each allocation lacks. Call it from the thread
// that draws; more calls do nothing. Where there are no threads (the web build) it does nothing.
void warmLargeAllocations();

// Whether an allocation of `bytes` made now on the drawing thread would be served from memory
// made ready: always where large allocations are not made ready. Where it would not, mappings of
// that size are made ready from now on, for work that can wait a frame (a layer made ahead).
bool largeAllocationReady(size_t bytes);

// What of SDL's memory was served so and is not freed yet, in bytes.
size_t warmBytesInUse();

}  // namespace platform
