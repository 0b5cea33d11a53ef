// libFuzzer target: the JPEG reader and the EXIF reader on arbitrary bytes. Either may raise its
// exception; neither may crash, leak, hang, read outside its buffers or take memory past its bounds
// (whatever size a header claims).

#include <cstddef>
#include <cstdint>
#include <exception>

#include "FuzzLimits.h"
#include "image/Exif.h"
#include "image/JpegGraphic.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lumi::fuzz::AddMemoryLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
