#pragma once
// The work of the merge, split and convert tool, apart from its dialog.
//
// - Merge: the list's files are grouped by the output name their folder gives (over the whole list, in
//   the order of each group's first file; list order inside a group), and each group becomes one PDF
//   (replacing an earlier one) or one TIFF (pages added after those of an existing file).
// - Split: every page of a TIFF or PDF becomes a file "<base>_00001.tif" (or ".pdf"), and on.
// - Convert: a TIFF becomes a PDF and a PDF a multi-page TIFF, always a fresh file.
// Pages pass through without being decoded where the formats allow (see PageFiles.h).
//
// No output is ever one of the run's inputs: such a group or entry is skipped and listed in the
// result. Every output is written whole into a temporary file and then renamed over its name, so a
// failure leaves an earlier file byte for byte. Errors (a file that cannot be read or written, a PDF
// that does not parse among them) end the run with EToolRunError, naming the file and page under way
// and the files done; the outputs finished before it stay.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corrector/tools/RunInputs.h"
#include "corrector/tools/ToolProgress.h"
#include "corrector/tools/ToolRunError.h"

namespace lumi {

class TPageFile;

enum class TMultiOneMode { Merge = 10, Split = 20, Convert = 30 };
enum class TMergeFormat { Pdf = 0, Tiff = 1 };

struct TMultiOneJob {
    TMultiOneMode Mode = TMultiOneMode::Merge;
    std::vector<std::string> Files;  // the list's entries, in list order
    std::string OutputFolder;        // merge: where the merged files go
    TMergeFormat Format = TMergeFormat::Pdf;
    std::string SourceFolder;        // split and convert: the list's source and save folders
    std::string SaveFolder;
};

struct TMultiOneResult {
    std::vector<std::string> Written;  // outputs, in the order written
    std::vector<std::string> Skipped;  // entries (merge: outputs) left out because an input would be replaced
    bool Stopped = false;
};

// The path part of Path, up to and with its last "/" (empty without one).
std::string FolderPart(const std::string& path);

// The merged file of a group folder: OutputFolder, then the folder without its closing "/", every "/"
// turned into "_", then ".pdf" or ".tif" ("/scan/book1/" into "/out/" gives "/out/_scan_book1.pdf").
std::string MergeOutputName(const std::string& outputFolder, const std::string& groupFolder, TMergeFormat format);

struct TMergeGroup {
    std::string Output;
    std::vector<std::string> Files;
};
std::vector<TMergeGroup> MergeGroups(const std::vector<std::string>& files, const std::string& outputFolder,
                                     TMergeFormat format);

// The output of an entry before the split cuts it: SaveFolder + the path below SourceFolder when
// SaveFolder is not empty (the file name for a path outside it), else the entry itself.
std::string SplitOutputBase(const std::string& entry, const std::string& sourceFolder, const std::string& saveFolder);
// Base without its last four characters, "_", the page number in five digits, and Extension.
std::string SplitPageName(const std::string& base, int page, const std::string& extension);
// The converted file of an entry: its split base with ".pdf" for a TIFF and ".tif" for a PDF; empty for
// any other file.
std::string ConvertOutputName(const std::string& entry, const std::string& sourceFolder,
                              const std::string& saveFolder);

class TMultiOneEngine {
public:
    explicit TMultiOneEngine(IToolProgress& progress) : progress_(progress) {}
    TMultiOneResult Run(const TMultiOneJob& job);

private:
    IToolProgress& progress_;
    std::optional<TRunInputs> inputs_;  // those of the run at hand
    std::optional<TToolRunPlace> place_;
    TMultiOneResult result_;

    void RunMode(const TMultiOneJob& job);

    void Merge(const TMultiOneJob& job);
    // Hands every page of the group's files to Add in order; False when the operator stopped the run.
    bool AddGroupPages(const TMergeGroup& group, const std::function<void(TPageFile&, int)>& add);
    void MergePdf(const TMergeGroup& group);
    void MergeTiff(const TMergeGroup& group);
    void Split(const std::string& entry, const TMultiOneJob& job);
    void Convert(const std::string& entry, const TMultiOneJob& job);
};

}  // namespace lumi
