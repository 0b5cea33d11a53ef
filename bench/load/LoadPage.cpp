// Loads one page of an image file and exits: a driver for whole-process measurements
// (e.g. /usr/bin/time -v lumi_load_page file.pdf 1) of the time and peak memory of one page load.
//   lumi_load_page FILE [PAGE]      prints width, height, bits per pixel and the pixel bytes
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "image/BuiltInFormats.h"
#include "image/DibGraphic.h"
#include "image/PageMemory.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [PAGE]\n", argv[0]);
        return 2;
    }
    lumi::KeepFreedPageMemory();  // as the programs start
    try {
        lumi::RegisterBuiltInFormats();
        auto image = lumi::CreateDibGraphicFromFileName(argv[1]);
        image->ImageToLoad = argc > 2 ? std::atoi(argv[2]) : 1;
        image->LoadFromFile(argv[1]);
        std::printf("%d x %d, %d bits, %zu pixel bytes\n", image->Width(), image->Height(), image->BitCount(),
                    image->ImageSize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
