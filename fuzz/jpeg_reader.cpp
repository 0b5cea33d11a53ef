// libFuzzer target: the JPEG reader and the EXIF reader on arbitrary bytes. Either may raise its
// exception; neither may crash, leak, hang or read outside its buffers.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "image/Exif.h"
#include "image/JpegGraphic.h"

namespace {

// Pictures larger than this are skipped, so the fuzzer's memory limit measures the reader, not the
// size a header may legitimately ask for. Every frame header found in the data counts.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;

bool DeclaresHugePicture(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
        if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;
        const std::uint64_t height = data[i + 5] << 8 | data[i + 6];
        const std::uint64_t width = data[i + 7] << 8 | data[i + 8];
        if (width * height > kMaxPixels) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaresHugePicture(data, size)) return 0;
    {
        lumi::TMemoryStream stream(data, size);
        lumi::TJpegGraphic g;
        try {
            g.LoadImage(stream, 1);
        } catch (const std::exception&) {
        }
    }
    {
        lumi::TMemoryStream stream(data, size);
        lumi::TExif exif;
        try {
            exif.ReadFromStream(stream);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
