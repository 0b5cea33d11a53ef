// Writes the hostile PDF shapes of load/HostilePdfs.h into a folder, for whole-process measurements:
//   lumi_hostile_pdfs DIR, then /usr/bin/time -v lumi_load_page DIR/<name>.pdf [1|all]
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "HostilePdfs.h"

int main(int argc, char** argv) {
    // Exactly one argument, the folder, is accepted; any other count ends with the usage line and
    // status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    using namespace lumi::hostile;
    // Each entry pairs a file name with the text to write, and all the texts are built before any
    // file is written, so the whole set is held in memory at once. Sizes are written as shifts:
    // 63u << 20 is 63 x 1048576 = 66060288 bytes.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"objstm-misses", ObjectStreamMisses(99, false)},
        {"objstm-misses-form", ObjectStreamMisses(10000, true)},
        {"xref-rows", XrefStreamOfManyRows(9000000, 1)},
        {"xref-rows-prev", XrefStreamOfManyRows(9000000, 2)},
        {"resources-shared", SharedResources(1000, 100000, false)},
        {"resources-inherited", SharedResources(1000, 100000, true)},
        {"resources-shared-10000", SharedResources(10000, 100000, false)},
        {"content-63mb", LargeContent(1, 63u << 20, 1)},
        {"content-1mb-64-times", LargeContent(1, 1u << 20, 64)},
        {"content-8mb-1000-pages", LargeContent(1000, 8u << 20, 1)},
        {"tree-40-levels", DeepPageTree(40)},
        {"shared-resources-three-images", PagesSharingResourcesOfThreeImages()},
        {"draws-second-resource", PageDrawingItsSecondResource()},
        {"two-images-4095-missing-names", TwoImagesBeyondCounting(4095)},
        {"two-images-after-126mb", TwoImagesBeyondCounting(0, 2)},
        {"objstm-per-name-20", ObjectStreamPerMissingName(20)},
        {"objstm-per-name-200", ObjectStreamPerMissingName(200)},
        {"objstm-round-robin-32", PagesRoundRobinInObjectStreams(2112, 32, 16384)},
        {"objstm-round-robin-33", PagesRoundRobinInObjectStreams(2112, 33, 16384)},
        {"objstm-round-robin-66", PagesRoundRobinInObjectStreams(2112, 66, 16384)},
        {"objstm-round-robin-500", PagesRoundRobinInObjectStreams(20000, 500, 1024)},
        {"objstm-64-unsought-first", NamesInObjectStreamsAfterAnUnsoughtMember(64, 63u << 20, false)},
        {"objstm-names-63mb-in", NamesInObjectStreamsAfterAnUnsoughtMember(1, 63u << 20, true)},
        {"objstm-names-63mb-in-4", NamesInObjectStreamsAfterAnUnsoughtMember(4, 63u << 20, true)},
    };
    for (const auto& [name, text] : files) {
        // The folder argument is used as given and is not created here: folder "out" and name
        // "xref-rows" give out/xref-rows.pdf.
        const std::string path = std::string(argv[1]) + "/" + name + ".pdf";
        // Binary mode writes the bytes unchanged. The stream is a temporary, so it closes at the
        // end of this statement, before the size is printed.
        std::ofstream(path, std::ios::binary) << text;
        // The size printed is the length of the generated text that was handed to the stream.
        std::printf("%s: %zu bytes\n", path.c_str(), text.size());
    }
    return 0;
}
