#include "platform/sdl/sdl_memory.h"

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif

namespace platform {

void setHeapPolicy()
{
#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
    // The software renderer's textures are large (a screenful at a tablet's size is 22 MB) and
    // come and go with the screens. Given a mapping each, every one would be touched fresh, page
    // by page, on the drawing thread, at five times the cost of copying its pixels: from the
    // heap, one freed is used again as it stands. The heap keeps what is freed at its top up to
    // a few screenfuls, and grows 16 MB at a time rather than by what each allocation lacks, so
    // that the small textures do not each wait, to grow it, for the process's mappings.
    constexpr int kMB = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, 64 * kMB);
    mallopt(M_TRIM_THRESHOLD, 128 * kMB);
    mallopt(M_TOP_PAD, 16 * kMB);
#endif
}

}  // namespace platform
