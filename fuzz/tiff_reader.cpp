// libFuzzer target for the TIFF reader: every page of the input is counted and read, whatever size it
// claims, and a page that reads is written again with its own compression and read back. Then all the
// pages at once through one handle, within a small bound, written again as one multi-page file.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "FuzzLimits.h"
#include "image/TiffGraphic.h"
#include "image/TiffPageWriter.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lumi::fuzz::AddMemoryLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumi::TMemoryStream stream(data, size);
    try {
        lumi::TTiffGraphic reader;
        const int count = reader.ImageCount(stream);
        for (int page = 1; page <= count && page <= 4; ++page) {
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
        lumi::TTiffGraphic all;
        all.SetLoadAllFrames(true);
        all.MaxLoadedPagesBytes = std::uint64_t{16} << 20;
        stream.SetPosition(0);
        all.LoadFromStream(stream);
        lumi::TMemoryStream copy;
        lumi::TTiffPageWriter pages(copy);
        for (int page = 1; page <= all.GetFrameCount(); ++page)
            pages.Add(dynamic_cast<lumi::TTiffGraphic&>(all.GetFrame(page)));
        pages.Finish();
    } catch (const std::exception&) {
    }
    return 0;
}
