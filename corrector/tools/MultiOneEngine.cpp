/*
 * Runs the merge, split and convert tool over a list of page files. Run clears the result, records
 * the run's inputs in TRunInputs and the place of work in TToolRunPlace, then RunMode handles
 * merge by the groups of MergeGroups and split and convert entry by entry. Each output goes
 * through a TSafeFileWriter committed only when complete, and pages move with AppendTiffPage or
 * AddPdfPage from PageFiles. The operator's stop is checked between groups or entries and after
 * every page. Any std::exception becomes the run error that ErrorOf builds.
 */
#include "corrector/tools/MultiOneEngine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "corrector/tools/PageFiles.h"
#include "corrector/tools/RunInputs.h"
#include "image/PdfPageWriter.h"
#include "image/PdfParser.h"
#include "image/Stream.h"
#include "image/TiffPageWriter.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// A dot before the last "/" belongs to a folder: "/a.b/c" becomes "/a.b/c.pdf", while "/a/c.tif"
// becomes "/a/c.pdf".
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace

std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An entry with no "/" has an empty group folder and gives just ".pdf" or ".tif" in the output
// folder.
std::string MergeOutputName(const std::string& outputFolder, const std::string& groupFolder, TMergeFormat format) {
    std::string name = groupFolder;
    if (!name.empty() && name.back() == '/') name.pop_back();
    std::replace(name.begin(), name.end(), '/', '_');
    return IncludeTrailingPathDelimiter(outputFolder) + name + (format == TMergeFormat::Pdf ? ".pdf" : ".tif");
}

std::vector<TMergeGroup> MergeGroups(const std::vector<std::string>& files, const std::string& outputFolder,
                                     TMergeFormat format) {
    std::vector<TMergeGroup> groups;
    // Maps each output name to its group's index, so groups keep the order of their first file.
    // Folders giving the same name share a group: "/a_b/" and "/a/b/" both give "_a_b".
    std::map<std::string, std::size_t> byOutput;
    for (const std::string& file : files) {
        const std::string output = MergeOutputName(outputFolder, FolderPart(file), format);
        const auto [it, added] = byOutput.emplace(output, groups.size());
        if (added) groups.push_back({output, {}});
        groups[it->second].Files.push_back(file);
    }
    return groups;
}

std::string SplitOutputBase(const std::string& entry, const std::string& sourceFolder, const std::string& saveFolder) {
    // With no save folder each output lies beside its entry.
    if (saveFolder.empty()) return entry;
    return OutputPathBelowSaveFolder(entry, sourceFolder, saveFolder);
}

std::string SplitPageName(const std::string& base, int page, const std::string& extension) {
    char number[16];
    // "_%05d" pads to five digits: page 7 gives "_00007", and a page past 99999 takes more digits.
    std::snprintf(number, sizeof number, "_%05d", page);
    // Example: "scan/a.tif", page 2, ".tif" gives "scan/a_00002.tif".
    return base.substr(0, base.size() >= 4 ? base.size() - 4 : 0) + number + extension;
}

std::string ConvertOutputName(const std::string& entry, const std::string& sourceFolder,
                              const std::string& saveFolder) {
    const std::string base = SplitOutputBase(entry, sourceFolder, saveFolder);
    if (IsPdfFile(entry)) return ReplaceExtension(base, ".tif");
    if (IsTifFile(entry)) return ReplaceExtension(base, ".pdf");
    return {};
}

TMultiOneResult TMultiOneEngine::Run(const TMultiOneJob& job) {
    // The state of a previous run is replaced, so one engine can run jobs one after another.
    result_ = {};
    inputs_.emplace(job.Files);
    place_.emplace(static_cast<int>(job.Files.size()));
    try {
        RunMode(job);
    } catch (const std::exception& e) {
        throw place_->ErrorOf(e);
    }
    return result_;
}

void TMultiOneEngine::RunMode(const TMultiOneJob& job) {
    if (job.Mode == TMultiOneMode::Merge) {
        Merge(job);
        return;
    }
    for (const std::string& entry : job.Files) {
        // Checked before each entry, so a stop between entries leaves nothing half begun.
        if (progress_.Stopped()) {
            result_.Stopped = true;
            return;
        }
        place_->StartFile(entry);
        // A file that is neither TIFF nor PDF returns at once from Split or Convert without a
        // trace in the result, but still counts as done.
        if (job.Mode == TMultiOneMode::Split) Split(entry, job);
        else Convert(entry, job);
        place_->FilesDone();
    }
}

void TMultiOneEngine::Merge(const TMultiOneJob& job) {
    for (const TMergeGroup& group : MergeGroups(job.Files, job.OutputFolder, job.Format)) {
        if (progress_.Stopped()) {
            result_.Stopped = true;
            return;
        }
        // A group whose output is any of the run's inputs is skipped whole, and all its files
        // count as done.
        if (inputs_->Contains(group.Output)) {
            result_.Skipped.push_back(group.Output);
            place_->FilesDone(static_cast<int>(group.Files.size()));
            continue;
        }
        // One step per file of the group; AddGroupPages grows it by each file's further pages.
        progress_.Reset(static_cast<int>(group.Files.size()));
        if (job.Format == TMergeFormat::Pdf) MergePdf(group);
        else MergeTiff(group);
        progress_.Reset(100);
    }
}

// A file Open does not take counts as done and adds no pages. On a stop the file under way is not
// counted as done.
bool TMultiOneEngine::AddGroupPages(const TMergeGroup& group, const std::function<void(TPageFile&, int)>& add) {
    for (const std::string& file : group.Files) {
        place_->StartFile(file);
        const std::unique_ptr<TPageFile> pages = TPageFile::Open(file);
        if (!pages) {
            place_->FilesDone();
            continue;
        }
        const int count = pages->PageCount();
        progress_.Grow(count - 1);
        for (int k = 1; k <= count; ++k) {
            place_->StartPage(k, count);
            add(*pages, k);
            progress_.Advance();
            if (progress_.Stopped()) {
                result_.Stopped = true;
                return false;
            }
        }
        place_->FilesDone();
    }
    return true;
}

void TMultiOneEngine::MergePdf(const TMergeGroup& group) {
    TSafeFileWriter writer(group.Output);
    TPdfPageWriter pdf(writer.Stream());
    // A stopped run drops the temporary file; an earlier output stays.
    if (!AddGroupPages(group, [&pdf](TPageFile& pages, int k) { AddPdfPage(pdf, pages, k); })) return;
    pdf.Finish();
    writer.Commit();
    result_.Written.push_back(group.Output);
}

void TMultiOneEngine::MergeTiff(const TMergeGroup& group) {
    // An output of an earlier run receives the new pages after its own; one whose pages never end, or
    // cannot be followed to their end, is refused before anything is written.
    const bool append = FileExists(group.Output);
    if (append) CheckTiffAppendable(group.Output);
    TSafeFileWriter writer(group.Output);
    // The existing output's bytes are copied into the temporary file first, so the new pages
    // follow its own.
    if (append) writer.CopyTarget();
    TTiffPageWriter tiff(writer.Stream());
    if (!AddGroupPages(group, [&tiff](TPageFile& pages, int k) { AppendTiffPage(pages, k, tiff); })) return;
    tiff.Finish();
    writer.Commit();
    result_.Written.push_back(group.Output);
}

void TMultiOneEngine::Split(const std::string& entry, const TMultiOneJob& job) {
    const bool tiff = IsTifFile(entry);
    if (!tiff && !IsPdfFile(entry)) return;
    const std::string base = SplitOutputBase(entry, job.SourceFolder, job.SaveFolder);
    progress_.ShowName(base);
    // Never null here, since the extension was checked above; a file of size zero raises an error
    // from Open.
    const std::unique_ptr<TPageFile> pages = TPageFile::Open(entry);
    const int count = pages->PageCount();
    const std::string extension = tiff ? ".tif" : ".pdf";
    // All page names are checked before any is written: if one would replace an input, the entry
    // is skipped whole and no page is written.
    for (int k = 1; k <= count; ++k)
        if (inputs_->Contains(SplitPageName(base, k, extension))) {
            result_.Skipped.push_back(entry);
            return;
        }
    progress_.Reset(count);
    for (int k = 1; k <= count; ++k) {
        place_->StartPage(k, count);
        const std::string name = SplitPageName(base, k, extension);
        // The pages all go into one folder: it is looked through for stale temporary files once.
        TSafeFileWriter writer(name, k == 1 ? TTempSweep::tsSweep : TTempSweep::tsKnownSwept);
        if (tiff) {
            TTiffPageWriter page(writer.Stream());
            AppendTiffPage(*pages, k, page);
            page.Finish();
        } else {
            TPdfPageWriter pdf(writer.Stream());
            AddPdfPage(pdf, *pages, k);
            pdf.Finish();
        }
        // Each page file is committed on its own, so a stop or an error keeps the pages already
        // split.
        writer.Commit();
        result_.Written.push_back(name);
        progress_.Advance();
        if (progress_.Stopped()) {
            result_.Stopped = true;
            return;
        }
    }
}

void TMultiOneEngine::Convert(const std::string& entry, const TMultiOneJob& job) {
    const std::string name = ConvertOutputName(entry, job.SourceFolder, job.SaveFolder);
    if (name.empty()) return;
    progress_.ShowName(name);
    if (inputs_->Contains(name)) {
        result_.Skipped.push_back(entry);
        return;
    }
    const std::unique_ptr<TPageFile> pages = TPageFile::Open(entry);
    const int count = pages->PageCount();
    progress_.Reset(count);
    TSafeFileWriter writer(name);
    std::unique_ptr<TPdfPageWriter> pdf;
    std::unique_ptr<TTiffPageWriter> tiff;
    // A TIFF entry goes to a PDF writer; anything else that reaches here is a PDF and goes to a
    // TIFF writer.
    if (IsTifFile(entry)) pdf = std::make_unique<TPdfPageWriter>(writer.Stream());
    else tiff = std::make_unique<TTiffPageWriter>(writer.Stream());
    for (int k = 1; k <= count; ++k) {
        place_->StartPage(k, count);
        if (pdf) AddPdfPage(*pdf, *pages, k);
        else AppendTiffPage(*pages, k, *tiff);
        progress_.Advance();
        // A stop in the middle of a file drops its temporary file, so nothing is written for this
        // entry.
        if (progress_.Stopped()) {
            result_.Stopped = true;
            return;
        }
    }
    if (pdf) pdf->Finish();
    else tiff->Finish();
    writer.Commit();
    result_.Written.push_back(name);
}

}  // namespace lumi
