// Entry of the benchmarks of Lumidoc's units: a private settings store and runtime folder and one
// application object on the offscreen platform, with the allocator settings of the programs, then the
// registered benchmarks.

#include <benchmark/benchmark.h>

#include "image/PageMemory.h"
#include "platform/qt/Application.h"
#include "tests/PrivateFolders.h"

int main(int argc, char** argv) {
    lumi::KeepFreedPageMemory();
    const lumi::test::TPrivateFolders folders;
    lumi::TLumiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
