#include "image/PageMemory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumi {

void* AllocatePagePixels(std::size_t bytes) {
    void* pixels = ::operator new(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= 2 * kHugePageBytes) {
        // The whole 2 MiB blocks inside the buffer. Only advice: where huge pages are off or none is free
        // the memory comes in small pages. The buffer itself is not aligned, so that a freed one fits the
        // next page of its size as it is.
        const auto start = reinterpret_cast<std::uintptr_t>(pixels);
        const std::uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        const std::uintptr_t end = (start + bytes) / kHugePageBytes * kHugePageBytes;
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return pixels;
}

void FreePagePixels(void* pixels) noexcept { ::operator delete(pixels); }

bool KeepFreedPageMemory() {
#if defined(__GLIBC__)
    // No mapping per large block: a mapped block is unmapped at its free, so every page would fault in
    // afresh. The heap's top is trimmed only beyond the kept amount.
    const bool noMappings = mallopt(M_MMAP_MAX, 0) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes)) == 1;
    return noMappings && trim;
#else
    return false;
#endif
}

}  // namespace lumi
