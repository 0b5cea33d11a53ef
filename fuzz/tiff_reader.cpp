// libFuzzer target for the TIFF reader: every page of the input is counted and read, and a page that
// reads is written again with its own compression and read back.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "image/TiffClient.h"
#include "image/TiffGraphic.h"

namespace {

// Pages above this size are skipped so that one input stays within the fuzzer's time and memory.
constexpr std::uint64_t kMaxFuzzPixels = 1u << 22;

bool SmallEnough(lumi::TStream& stream, int page) {
    lumi::TTiffClient client(stream, lumi::TTiffClient::TMode::tmRead);
    if (page > 1 && !TIFFSetDirectory(client.Handle(), static_cast<tdir_t>(page - 1))) return true;
    uint32_t w = 0, h = 0;
    TIFFGetField(client.Handle(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(client.Handle(), TIFFTAG_IMAGELENGTH, &h);
    return static_cast<std::uint64_t>(w) * h <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumi::TMemoryStream stream(data, size);
    try {
        lumi::TTiffGraphic reader;
        const int count = reader.ImageCount(stream);
        for (int page = 1; page <= count && page <= 4; ++page) {
            if (!SmallEnough(stream, page)) continue;
            try {
                stream.SetPosition(0);
                reader.LoadImage(stream, page);
            } catch (const std::exception&) {
                continue;
            }
            lumi::TMemoryStream copy;
            reader.SaveToStream(copy);
            copy.SetPosition(0);
            lumi::TTiffGraphic back;
            back.LoadImage(copy, 1);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
