#pragma once
// The batch run of Lumirun, apart from its window: for each listed file not yet done, in list order, load
// every page, run the step list on each page in turn, and after the last page save the whole file once
// by the output-path rule with the compression and quality settings. Tests and benchmarks drive it
// without a window; the batch form supplies the message pump and its labels through TBatchView.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "batch/StepList.h"
#include "image/DibGraphic.h"
#include "shared/FileMonitor.h"
#include "shared/ListedFiles.h"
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
    // A file of the run begins: Index files of the run were taken before it, Count files are listed.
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

// A listed file that the run passed over, could not finish, or did not save because its output was
// written already from another file of the run.
enum class TFileProblemKind { fpNotFound, fpNotReadable, fpFailed, fpOutputTaken };
// What was being done with a failed file when its error came.
enum class TFailStage { stReading, stCorrecting, stSaving };
struct TFileProblem {
    std::string Path;
    TFileProblemKind Kind = TFileProblemKind::fpNotFound;
    std::string Message;  // the error's own (English) text for fpFailed, else empty
    TFailStage Stage = TFailStage::stReading;  // for fpFailed: loading, a step, or writing the output
    std::string Output{};      // for fpOutputTaken: the output path, which holds the result of OtherInput
    std::string OtherInput{};  // for fpOutputTaken
    // For fpOutputTaken: the output is OtherInput itself, a listed file that the run has not written
    // over (still to come, passed over, failed, or converted with its result saved elsewhere), which the
    // save would have destroyed.
    bool OtherOriginal = false;
    // With OtherOriginal: by the time the run ended or paused it had converted OtherInput, its result
    // saved elsewhere (a folder scan that holds its save folder lists earlier outputs beside the
    // originals, and converts them too).
    bool OtherConverted = false;
};

// A file's error with the stage it came in; the text is the error's own.
class EFileFailed : public std::runtime_error {
public:
    EFileFailed(TFailStage stage, const std::string& reason) : std::runtime_error(reason), Stage(stage) {}
    const TFailStage Stage;
};

// Where a run is: the listed paths it has taken (done, passed over or failed). Kept after a stop so that
// the next run does the listed paths not yet taken, in list order: a file added meanwhile is done then
// wherever it sorts, and no path is done twice. Empty before a run and after a complete one.
class TRunPlace {
public:
    bool Empty() const { return taken_.empty(); }
    int Count() const { return static_cast<int>(taken_.size()); }
    bool Taken(const std::string& path) const { return taken_.contains(path); }
    void Take(const std::string& path) { taken_.insert(path); }
    void Clear() { taken_.clear(); }
    // The first of Files not taken yet: the resume point. None when every one is taken.
    std::optional<std::string> NextOf(const std::vector<std::string>& files) const;

private:
    std::unordered_set<std::string> taken_;
};

// The files a run (or a watch) has written, each with the input it was written from, so that no two
// inputs are written to one output. A written file speaks for its input only while it is as written: one
// replaced, removed or written again since by anyone else is no longer taken for it.
class TWrittenFiles {
public:
    struct TWritten {
        std::string Input;
        // The input named the written file itself: the result went over the original (or through a
        // link to it), so any other name of that file is done with it.
        bool OverInput = false;
    };
    // Notes that Output was written from Input, as Output is now.
    void Note(const std::string& input, const std::string& output);
    // What was written to the file Output names now (the same path, a link to it, a path through a
    // linked folder), while it is as written; none otherwise.
    std::optional<TWritten> Reached(const std::string& output) const;
    void Clear() { files_.clear(); }

private:
    struct TEntry {
        TWritten Written;
        TFileStamp Stamp;
    };
    std::map<TFileId, TEntry> files_;
};

// Raised by FinishPage, before anything is written, when the output of a file reaches a file that the run
// (or the watch) has written from another input, or (Original) a listed file that the run has not
// written over itself, whatever became of it in the run (still to come, passed over, failed, or
// converted with its result saved elsewhere). SameFile: the input is another name of that file, whose
// result went over it: the file is done already under that name.
class EOutputTaken : public std::runtime_error {
public:
    EOutputTaken(std::string output, std::string otherInput, bool sameFile, bool original = false);
    const std::string Output;
    const std::string OtherInput;
    const bool SameFile;
    const bool Original;
};

// Where the files of a run were saved: a save folder, or empty for over the originals, with the number
// of files saved there.
struct TSavePlace {
    std::string Folder;
    int Files = 0;
};

// How RunBatch ended.
enum class TRunResult {
    rrDone,     // every listed file was taken (Place is empty again)
    rrStopped,  // a stop request ended it after the file under way (Place holds the files taken)
    rrFailed,   // a file failed (Problems().back()); it is taken, and Place is empty when none is left
};

class TBatchEngine {
public:
    TBatchEngine(const TStepList& steps, IStepRunner& runner, const TEnvSettings& settings, TBatchView& view);

    // The files the run has taken; kept after a stop so that the next run resumes with the others.
    TRunPlace Place;
    // A run is under way; clearing it asks the run to stop after the file under way.
    bool Running = false;
    // Results are saved; when clear, each file ends after its first page and nothing is written.
    bool SaveResults = true;

    // A file is being corrected, by a run (also one asked to stop that is finishing its file) or as a
    // watched file. Nothing else may start meanwhile: the engine holds a single current image.
    bool Busy() const { return busy_; }

    // The file under way (nullptr between files).
    TDibGraphic* CurImage() const { return curImage_.get(); }

    // The files of the run so far that were passed over or failed, in list order; emptied when a run
    // starts from the first file.
    const std::vector<TFileProblem>& Problems() const { return problems_; }
    // The places the files of the run so far were saved in, in the order first used; more than one when
    // a paused run was resumed with another save folder (or none). Emptied with Problems.
    const std::vector<TSavePlace>& Places() const { return places_; }

    // The whole step list once on Page, letting messages run before each step. The number of entries
    // is taken at the start; entries removed meanwhile are passed over.
    void RunSteps(TDibGraphic& page);
    // The variant for watched files: no message pump, colour to grey passed over.
    void RunStepsForWatch(TDibGraphic& page);

    // Runs the listed files not yet taken, in list order, while Running is set (it is set here, and
    // clear again on return). Listed is looked at before each file, so a file added during the run is
    // done in it and the run ends only when every listed file was taken. The output rules are a copy
    // of Rules taken when a run starts from the first file; a resumed run keeps that layout (list mode
    // and source folder) and takes only the save folder anew. A file that does not exist or cannot be
    // read is passed over and noted in Problems. No run writes two of its files to one output, resumed
    // or not: a file whose output reaches a file the run has written from another file is not saved;
    // it is noted in Problems, unless it is another name of a file whose result went over it (a link
    // to it, a path through a linked folder), which is done already. Nor is an output written over a
    // listed original that the run has not written over itself, whatever became of that file in the
    // run (still to come, passed over, failed): the file is noted in Problems. Any other error while a
    // file is loaded, corrected or saved ends the run at that file: nothing is written for it, the error is
    // noted in Problems with the stage it came in, and the file is taken so that the next run resumes
    // with the next one. The exception: a save folder that is set but missing raises
    // ESaveFolderMissing with the file not taken, and not noted. Raises std::logic_error when called
    // while Busy.
    TRunResult RunBatch(const TFileSource& listed, const TOutputRules& rules);
    TRunResult RunBatch(const std::vector<std::string>& files, const TOutputRules& rules);
    // After the steps have run on a page: saves when the file is done and returns True, or moves to
    // the next page and returns False. Before anything is written, a save folder that is set but missing
    // raises ESaveFolderMissing, and an output that reaches a file written from another input since the
    // run (or the watch) began, or a listed original, raises EOutputTaken; any other output that was
    // there before is written over.
    bool FinishPage(const std::string& inputPath, const TOutputRules& rules);
    // Corrects and saves one file of a watched folder, with the engine idle again afterwards. An error
    // of the file passes on as EFileFailed with its stage; ESaveFolderMissing and EOutputTaken pass on as
    // they are, but for another name of a file the watch has done, which is left as it is.
    // Raises std::logic_error when called while Busy.
    void ProcessWatchedFile(const std::string& path, const TOutputRules& rules);
    // A watch begins: the files written so far no longer keep other inputs from their places. A run
    // that starts from its first file does the same.
    void ForgetWrittenFiles() { written_.Clear(); }

    static std::string OutputPathOf(const std::string& inputPath, const TOutputRules& rules);

private:
    const TStepList& steps_;
    IStepRunner& runner_;
    const TEnvSettings& settings_;
    TBatchView& view_;
    std::unique_ptr<TDibGraphic> curImage_;
    std::vector<TFileProblem> problems_;
    std::vector<TSavePlace> places_;
    // What the run under way or paused, or the watch, has written.
    TWrittenFiles written_;
    // The listed files the run under way or paused has converted and saved.
    std::unordered_set<std::string> converted_;
    // The listed files of the run under way (null outside a run), looked at when an output is chosen,
    // so that no output is written over a listed original.
    const TFileSource* listed_ = nullptr;
    TListedNames listedNames_;
    // Where FinishPage saved the file under way; none until it has.
    std::optional<std::string> savedTo_;
    bool busy_ = false;
    // The output rules of the run under way or paused.
    TOutputRules runRules_;
    // What is being done with the file under way, for the note of its error.
    TFailStage stage_ = TFailStage::stReading;

    // Marks the engine busy for its life; refuses to start while it already is.
    class TBusyScope;
    void CorrectFile(const std::string& path, const TOutputRules& rules);
    void NotePlace(const std::string& inputPath, const std::string& outputPath, const TOutputRules& rules);

    // The output path of InputPath, its sub-folder below the save folder made when missing; raises
    // EOutputTaken when it reaches a file written from another input, or another listed file's original.
    std::string OutputFor(const std::string& inputPath, const TOutputRules& rules);
    // The listed file, other than InputPath's own file, that Output names now, whatever the run did with
    // it; none when Output names no such file (or none outside a run). A listed file that the run has
    // written over itself is found before this, among the files written.
    std::optional<std::string> ListedFileAt(const std::string& output, const std::string& inputPath);
    // Marks the refused files whose other listed file the run has converted by now (OtherConverted).
    void NoteConvertedOthers();

    void LoadCurImage(const std::string& path);
    void CorrectPages(const std::string& path, const TOutputRules& rules, bool forWatch);
    void ShowPage(const std::string& path);
    void ApplySaveSettings(const std::string& inputPath);
};

}  // namespace lumi
