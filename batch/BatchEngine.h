#pragma once
// The batch run of Lumirun, apart from its window: for each listed file, from the resume point on, load
// every page, run the step list on each page in turn, and after the last page save the whole file once
// by the output-path rule with the compression and quality settings. Tests and benchmarks drive it
// without a window; the batch form supplies the message pump and its labels through TBatchView.

#include <memory>
#include <string>
#include <vector>

#include "batch/StepList.h"
#include "image/DibGraphic.h"
#include "shared/Utils.h"

namespace lumi {

// Runs one step of the list on a page.
class IStepRunner {
public:
    virtual ~IStepRunner() = default;
    virtual void RunStep(const TStepEntry& entry, TDibGraphic& page) = 0;
};

// What the run shows and lets happen meanwhile; every call does nothing unless overridden.
class TBatchView {
public:
    virtual ~TBatchView() = default;
    // Lets pending user-interface events run (the stop button, the keys, repaints).
    virtual void ProcessMessages() {}
    // A file of the run begins: Index counted from 0 of Count.
    virtual void FileStarted(int /*index*/, int /*count*/) {}
    // A page begins: the file name, followed by " page/pages" for a multi-page file.
    virtual void PageStarted(const std::string& /*label*/) {}
    // A step of a watched file begins.
    virtual void WatchStepStarted() {}
};

// Where results go: taken when a run starts, so that changes during the run do not move its output.
struct TOutputRules {
    std::string SourceFolder;
    std::string SaveFolder;
    int ListMode = 0;
};

class TBatchEngine {
public:
    TBatchEngine(const TStepList& steps, IStepRunner& runner, const TEnvSettings& settings, TBatchView& view);

    // Index of the next file of the run; kept after a stop so that the next run resumes there.
    int NextIndex = 0;
    // A run is under way; clearing it asks the run to stop after the file under way.
    bool Running = false;
    // Results are saved; when clear, each file ends after its first page and nothing is written.
    bool SaveResults = true;

    // The file under way (nullptr between files).
    TDibGraphic* CurImage() const { return curImage_.get(); }

    // The whole step list once on Page, letting messages run before each step. The number of entries
    // is taken at the start; entries removed meanwhile are passed over.
    void RunSteps(TDibGraphic& page);
    // The variant for watched files: no message pump, colour to grey passed over.
    void RunStepsForWatch(TDibGraphic& page);

    // Runs Files from NextIndex while Running is set (it is set here). Returns True when the list was
    // done to its end (NextIndex is then 0 again), False when a stop request ended it first. A missing
    // file is passed over. An error passes on with the run left where it was (Running still set,
    // NextIndex naming the failed file).
    bool RunBatch(const std::vector<std::string>& files, const TOutputRules& rules);
    // After the steps have run on a page: saves when the file is done and returns True, or moves to
    // the next page and returns False.
    bool FinishPage(const std::string& inputPath, const TOutputRules& rules);
    // Corrects and saves one file of a watched folder.
    void ProcessWatchedFile(const std::string& path, const TOutputRules& rules);

    static std::string OutputPathOf(const std::string& inputPath, const TOutputRules& rules);

private:
    const TStepList& steps_;
    IStepRunner& runner_;
    const TEnvSettings& settings_;
    TBatchView& view_;
    std::unique_ptr<TDibGraphic> curImage_;

    void LoadCurImage(const std::string& path);
    void CorrectPages(const std::string& path, const TOutputRules& rules, bool forWatch);
    void ShowPage(const std::string& path);
    void ApplySaveSettings(const std::string& inputPath);
};

}  // namespace lumi
