// Runs one page tool (merge, split or convert) over files and exits: a driver for whole-process
// measurements (e.g. /usr/bin/time -v lumi_page_tool split /tmp/out file.tif) of a run's time and peak
// memory.
//   lumi_page_tool merge-pdf|merge-tif|split|convert OUTFOLDER FILE...
// Merge writes each folder's files into OUTFOLDER; split and convert write there the files below each
// file's own folder. Prints the files written, or the error that ended the run.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "corrector/tools/MultiOneEngine.h"
#include "image/PageMemory.h"

int main(int argc, char** argv) {
    using namespace lumi;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s merge-pdf|merge-tif|split|convert OUTFOLDER FILE...\n", argv[0]);
        return 2;
    }
    KeepFreedPageMemory();  // as the programs start
    const std::string tool = argv[1];
    TMultiOneJob job;
    if (tool == "merge-pdf" || tool == "merge-tif") {
        job.Mode = TMultiOneMode::Merge;
        job.Format = tool == "merge-pdf" ? TMergeFormat::Pdf : TMergeFormat::Tiff;
        job.OutputFolder = argv[2];
    } else if (tool == "split" || tool == "convert") {
        job.Mode = tool == "split" ? TMultiOneMode::Split : TMultiOneMode::Convert;
        job.SaveFolder = std::string(argv[2]) + "/";
    } else {
        std::fprintf(stderr, "unknown tool %s\n", argv[1]);
        return 2;
    }
    job.Files.assign(argv + 3, argv + argc);
    job.SourceFolder = FolderPart(job.Files.front());
    try {
        TNoProgress progress;
        const TMultiOneResult result = TMultiOneEngine(progress).Run(job);
        std::printf("%zu files written, %zu skipped\n", result.Written.size(), result.Skipped.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
