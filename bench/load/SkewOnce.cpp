// Measures the skew of one page as Z does (its black-and-white copy searched once) and prints the answer:
// a driver for a profiler, e.g.
//   valgrind --tool=callgrind --toggle-collect='lumi::TDeskewTransform::DetectAngle*' lumi_skew_once FILE
//   lumi_skew_once FILE [TIMES]     searches the page TIMES times (1 by default)
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/BuiltInFormats.h"
#include "image/DibGraphic.h"
#include "image/PageMemory.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [TIMES]\n", argv[0]);
        return 2;
    }
    lumi::KeepFreedPageMemory();  // as the programs start: a search's buffers reused, not faulted in anew
    try {
        lumi::RegisterBuiltInFormats();
        auto image = lumi::CreateDibGraphicFromFileName(argv[1]);
        image->LoadFromFile(argv[1]);
        lumi::TDibGraphic work;
        double angle = lumi::MeasureSkew(*image, &work);
        const lumi::TDeskewTransform deskew;
        for (int i = 1, times = argc > 2 ? std::atoi(argv[2]) : 1; i < times; ++i) angle = deskew.DetectAngle(work);
        std::printf("%.6f\n", angle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
