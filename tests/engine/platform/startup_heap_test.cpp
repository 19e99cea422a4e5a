#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/StartupHeap.h"

using namespace vantor;

namespace {

struct Mapping {
    bool found = false;
    bool heap = false;
    bool largePages = false;  // marked for them ("hg" among its flags)
};

// The mapping of the process holding the address, from /proc/self/smaps.
Mapping MappingOf(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    Mapping m;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = at >= from && at < to;
            if (inside) {
                m.found = true;
                m.heap = line.find("[heap]") != std::string::npos;
            }
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) m.largePages = line.find(" hg") != std::string::npos;
    }
    return m;
}

bool KernelOffersLargePages() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

}  // namespace

// The start's big blocks (a mesh's vertices, a texture's storage) come from the heap grown
// once and marked for large pages, not each mapped on its own in 4 KB pages.
TEST(StartupHeap, BigBlocksComeFromTheMarkedHeap) {
#if !defined(__linux__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the allocator is left as it is here";
#else
    if (!KernelOffersLargePages()) GTEST_SKIP() << "the kernel offers no large pages";
    PrepareStartupHeap();
    for (size_t size : {size_t(64) << 10, size_t(4) << 20, size_t(16) << 20}) {
        void* block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        const Mapping m = MappingOf(block);
        EXPECT_TRUE(m.found) << size;
        EXPECT_TRUE(m.heap) << size << " bytes were mapped on their own";
        EXPECT_TRUE(m.largePages) << size << " bytes in a mapping not marked for large pages";
        std::free(block);
    }
#endif
}
