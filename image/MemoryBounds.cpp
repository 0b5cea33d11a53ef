#include "image/MemoryBounds.h"

#include <limits>
#include <string>

#include "image/Errors.h"

namespace lumi {

void CheckPageSize(const char* what, std::int64_t width, std::int64_t height, int bitsPerPixel) {
    constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
    const bool fits = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
                      width * height <= kMaxPagePixels &&
                      static_cast<std::uint64_t>((width * bitsPerPixel + 7) / 8) * static_cast<std::uint64_t>(height) <=
                          kMaxDecodedBytes;
    if (!fits)
        throw EOutOfResources(std::string(what) + " too large, " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
}

}  // namespace lumi
