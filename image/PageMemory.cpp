#include "image/PageMemory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumi {

namespace {

constexpr std::align_val_t kHugePageAlignment{kHugePageBytes};

std::size_t WholeHugePages(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

void* AllocatePagePixels(std::size_t bytes) {
    if (bytes < kHugePageBytes) return ::operator new(bytes);
    const std::size_t whole = WholeHugePages(bytes);
    void* pixels = ::operator new(whole, kHugePageAlignment);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off or exhausted the buffer is served in small pages.
    madvise(pixels, whole, MADV_HUGEPAGE);
#endif
    return pixels;
}

void FreePagePixels(void* pixels, std::size_t bytes) noexcept {
    if (bytes < kHugePageBytes)
        ::operator delete(pixels, bytes);
    else
        ::operator delete(pixels, WholeHugePages(bytes), kHugePageAlignment);
}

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
