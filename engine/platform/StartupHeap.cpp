#include "engine/platform/StartupHeap.h"

#include <cstdio>
#include <cstdlib>  // first: it tells which C library this is
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace vantor {

void PrepareStartupHeap() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr int MB = 1 << 20;
    // Enough for a level session's start (its heap peaks near 150 MB); past it the heap
    // grows as it always did.
    constexpr int reserve = 256 * MB;
    if (mallopt(M_MMAP_THRESHOLD, 32 * MB) == 0) return;
    mallopt(M_TRIM_THRESHOLD, reserve + 64 * MB);
    // One step of the heap's growth as large as the reserve: the block asked for here is
    // freed at once and its room (and the pad) stays at the top of the heap.
    mallopt(M_TOP_PAD, reserve);
    static void* volatile block;  // volatile: a block freed unused may be optimised away
    block = std::malloc(MB);
    std::free(block);
    block = nullptr;
    mallopt(M_TOP_PAD, 16 * MB);
    // Mark every mapping of the heap, the new room among them.
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        if (!std::strstr(line, "[heap]")) continue;
        unsigned long from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx", &from, &to) == 2 && to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::fclose(maps);
#endif
}

}  // namespace vantor
