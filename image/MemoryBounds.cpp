/*
 * Checks a page's declared size and the memory the pages of one file take, raising EOutOfResources
 * past the bounds of MemoryBounds.h. The machine's bound is read afresh from sysconf and getrlimit
 * on each CheckPagesTogether call.
 */
#include "image/MemoryBounds.h"

#include <algorithm>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "image/Errors.h"

namespace lumi {

void CheckPageSize(const char* what, std::int64_t width, std::int64_t height, int bitsPerPixel) {
    constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
    // Each side is capped at 2^31 - 1 first, so width * height cannot overflow; rows round up to
    // whole bytes, e.g. 10 pixels at 1 bit take 2 bytes.
    const bool fits = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
                      width * height <= kMaxPagePixels &&
                      static_cast<std::uint64_t>((width * bitsPerPixel + 7) / 8) * static_cast<std::uint64_t>(height) <=
                          kMaxDecodedBytes;
    if (!fits)
        throw EOutOfResources(std::string(what) + " too large, " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
}

std::uint64_t LoadedPagesBound(std::uint64_t physicalBytes, std::uint64_t addressSpaceBytes) {
    std::uint64_t machine = physicalBytes;
    // Zero means unknown or unlimited; otherwise the smaller wins, e.g. 16 GB physical with a 6 GB
    // limit gives 3 GB.
    if (addressSpaceBytes != 0 && (machine == 0 || addressSpaceBytes < machine)) machine = addressSpaceBytes;
    if (machine == 0) return kMaxLoadedPagesBytes;
    return std::min(kMaxLoadedPagesBytes, machine / 2);
}

std::uint64_t LoadedPagesBound() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell; that becomes 0, unknown.
    const std::uint64_t physical =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    rlimit limit{};
    const std::uint64_t addressSpace =
        getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 0;
    return LoadedPagesBound(physical, addressSpace);
}

void CheckPagesTogether(std::uint64_t pagesBytes, int count, std::uint64_t maxBytes) {
    if (count <= 1) return;
    const std::uint64_t bound = std::min(maxBytes, LoadedPagesBound());
    // Each page adds kLoadedPageOwnBytes, e.g. three pages add 12288 bytes.
    if (pagesBytes + static_cast<std::uint64_t>(count) * kLoadedPageOwnBytes > bound)
        throw EOutOfResources(Format("The pages of the file take more than %d MB together",
                                     static_cast<long long>(bound >> 20)));
}

void CheckDecodedBeyondPages(std::uint64_t beyondBytes) {
    if (beyondBytes > kMaxLoadedPagesBytes)
        throw EOutOfResources(Format("The pages of the file decode more than %d MB beyond their own pixels",
                                     static_cast<long long>(kMaxLoadedPagesBytes >> 20)));
}

}  // namespace lumi
