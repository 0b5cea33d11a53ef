// Loads one page of an image file and exits: a driver for whole-process measurements
// (e.g. /usr/bin/time -v lumi_load_page file.pdf 1) of the time and peak memory of one page load.
//   lumi_load_page FILE [PAGE]      prints width, height, bits per pixel and the pixel bytes
//   lumi_load_page FILE all         loads every page at once, as Lumidoc does, and prints the page count
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        const bool all = argc > 2 && std::strcmp(argv[2], "all") == 0;
        image->SetLoadAllFrames(all);
        image->ImageToLoad = argc > 2 && !all ? std::atoi(argv[2]) : 1;
        image->LoadFromFile(argv[1]);
        if (all) std::printf("%d pages\n", image->GetFrameCount());
        std::printf("%d x %d, %d bits, %zu pixel bytes\n", image->Width(), image->Height(), image->BitCount(),
                    image->ImageSize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
