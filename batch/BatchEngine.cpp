/*
 * Drives a batch run and the correction of watched files. RunBatch takes the first listed path not
 * yet in Place and checks that it can be read. It then hands the path to CorrectFile, which loads
 * every frame and loops CorrectPages until FinishPage has saved the last page. Before each save,
 * OutputFor asks TWrittenFiles and the listed names whether the output would land on another
 * input's result or on a listed original, and throws EOutputTaken if so. TBusyScope guards the
 * single current image for RunBatch and ProcessWatchedFile alike, while problems, places, the
 * converted set and the written files survive a stopped run so that its resumption continues them.
 */
#include "batch/BatchEngine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "platform/BusyCursor.h"
#include "shared/OutputPath.h"
#include "shared/SaveRules.h"

namespace lumi {

namespace {

enum class TFileState { fsReadable, fsMissing, fsUnreadable };

// Whether Path names a regular file that this process may read.
TFileState FileStateOf(const std::string& path) {
    std::error_code error;
    // The error_code overload keeps a failing status from throwing; not_found is tested before the
    // error, so a missing path is reported as missing rather than unreadable.
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return TFileState::fsMissing;
    // Directories and other non-regular entries also count as unreadable, as does any regular file
    // the process lacks read permission for.
    if (error || !std::filesystem::is_regular_file(status) || ::access(path.c_str(), R_OK) != 0)
        return TFileState::fsUnreadable;
    return TFileState::fsReadable;
}

std::string FileNameOf(const std::string& path) {
    // Only '/' separates; for example "a/b/scan.tif" gives "scan.tif", and a path with no slash
    // comes back whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void TWrittenFiles::Note(const std::string& input, const std::string& output) {
    const std::optional<TFileId> id = FileIdOf(output);
    const std::optional<TFileStamp> stamp = FileStampOf(output);
    // An output that cannot be identified or stamped, for instance one gone already, is not
    // recorded and so never blocks a later output.
    if (!id || !stamp) return;
    // Keyed by file identity, so every path that reaches the same file shares one entry and a
    // later write replaces it; OverInput is set when the input and the output are one file.
    files_.insert_or_assign(*id, TEntry{{input, FileIdOf(input) == id}, *stamp});
}

std::optional<TWrittenFiles::TWritten> TWrittenFiles::Reached(const std::string& output) const {
    const std::optional<TFileId> id = FileIdOf(output);
    if (!id) return std::nullopt;
    const auto written = files_.find(*id);
    // A stamp that differs means the file was changed since it was written, so the entry no longer
    // claims it.
    if (written == files_.end() || FileStampOf(output) != written->second.Stamp) return std::nullopt;
    return written->second.Written;
}

EOutputTaken::EOutputTaken(std::string output, std::string otherInput, bool sameFile, bool original)
    : std::runtime_error(original ? "The output " + output + " is the listed file " + otherInput +
                                        ", which the run has not written over"
                                  : "The output " + output + " was written already from " + otherInput),
      Output(std::move(output)),
      OtherInput(std::move(otherInput)),
      SameFile(sameFile),
      Original(original) {}

std::optional<std::string> TRunPlace::NextOf(const std::vector<std::string>& files) const {
    // List order decides, so a file added ahead of the untaken ones is the next one done.
    const auto next = std::find_if(files.begin(), files.end(), [this](const std::string& f) { return !Taken(f); });
    if (next == files.end()) return std::nullopt;
    return *next;
}

TBatchEngine::TBatchEngine(const TStepList& steps, IStepRunner& runner, const TEnvSettings& settings,
                           TBatchView& view)
    : steps_(steps), runner_(runner), settings_(settings), view_(view) {}

std::string TBatchEngine::OutputPathOf(const std::string& inputPath, const TOutputRules& rules) {
    return lumi::OutputPathOf(inputPath, rules.ListMode, rules.SourceFolder, rules.SaveFolder);
}

std::string TBatchEngine::OutputFor(const std::string& inputPath, const TOutputRules& rules) {
    namespace fs = std::filesystem;
    const std::string out = OutputPathOf(inputPath, rules);
    // The lookup goes by file identity, so a link or another spelling of the same file is found
    // too.
    const std::optional<TWrittenFiles::TWritten> written = written_.Reached(out);
    // The same input may be written again (a watched file written anew by its scanner); another may not.
    if (written && fs::path(written->Input).lexically_normal() != fs::path(inputPath).lexically_normal())
        throw EOutputTaken(out, written->Input, written->OverInput && FileIdOf(inputPath) == FileIdOf(out));
    // Nor may it go over a listed original, whether still to come, passed over or failed: that page
    // would be lost.
    if (const std::optional<std::string> original = ListedFileAt(out, inputPath))
        throw EOutputTaken(out, *original, false, true);
    // The folder is made only after both refusals are ruled out, so a refused output leaves no new
    // folder behind.
    MakeOutputFolder(out, rules.SaveFolder);
    return out;
}

std::optional<std::string> TBatchEngine::ListedFileAt(const std::string& output, const std::string& inputPath) {
    // Outside RunBatch listed_ is null, so watched files are checked only against the written
    // files.
    if (!listed_) return std::nullopt;
    return listedNames_.OtherListedFileAt(output, inputPath, *listed_);
}

void TBatchEngine::NoteConvertedOthers() {
    // Runs from RunBatch's exit guard, so the flag reflects conversions done later in the run than
    // the refusal.
    for (TFileProblem& p : problems_)
        if (p.Kind == TFileProblemKind::fpOutputTaken && p.OtherOriginal)
            p.OtherConverted = converted_.contains(p.OtherInput);
}

void TBatchEngine::RunSteps(TDibGraphic& page) {
    const int count = steps_.Count();
    for (int i = 0; i < count; ++i) {
        view_.ProcessMessages();
        // ProcessMessages can run user-interface handlers that shorten the list; the count taken
        // at the start would then run past its end.
        if (i >= steps_.Count()) break;  // entries removed while messages ran
        const TStepEntry entry = steps_[i];
        runner_.RunStep(entry, page);
    }
}

void TBatchEngine::RunStepsForWatch(TDibGraphic& page) {
    const int count = steps_.Count();
    // No message pump runs here, but the list is still checked against its current length on every
    // step.
    for (int i = 0; i < count && i < steps_.Count(); ++i) {
        view_.WatchStepStarted();
        const TStepEntry entry = steps_[i];
        if (entry.Tag == StepTag(csColorToGray)) continue;
        runner_.RunStep(entry, page);
    }
}

void TBatchEngine::LoadCurImage(const std::string& path) {
    curImage_ = CreateDibGraphicFromFileName(path);
    curImage_->SetLoadAllFrames(true);
    curImage_->LoadFromFile(path);
}

void TBatchEngine::ShowPage(const std::string& path) {
    std::string label = FileNameOf(path);
    // A frame count of zero marks a single-page file with no suffix; frames count from 1, so the
    // second of five pages shows as "scan.tif 2/5".
    if (curImage_->GetFrameCount() > 0)
        label += " " + std::to_string(curImage_->CurrentFrame()) + "/" + std::to_string(curImage_->GetFrameCount());
    view_.PageStarted(label);
}

void TBatchEngine::CorrectPages(const std::string& path, const TOutputRules& rules, bool forWatch) {
    // One pass per page: FinishPage moves to the next frame and returns false until the last page
    // is saved, or returns true at once when SaveResults is clear.
    do {
        ShowPage(path);
        // Set on every pass because FinishPage leaves the stage at reading after it moves to the
        // next frame.
        stage_ = TFailStage::stCorrecting;
        if (forWatch)
            RunStepsForWatch(*curImage_);
        else
            RunSteps(*curImage_);
    } while (!FinishPage(path, rules));
}

class TBatchEngine::TBusyScope {
public:
    explicit TBusyScope(TBatchEngine& engine) : engine_(engine) {
        // The flag is set only after the check; a constructor that throws runs no destructor, so
        // the outer call's busy flag stays set.
        if (engine_.busy_) throw std::logic_error("A file is already being corrected");
        engine_.busy_ = true;
    }
    ~TBusyScope() {
        engine_.busy_ = false;
        // Dropping the image here leaves the engine idle after every exit, including an exception.
        engine_.curImage_.reset();
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TBatchEngine& engine_;
};

void TBatchEngine::NotePlace(const std::string& inputPath, const std::string& outputPath,
                             const TOutputRules& rules) {
    namespace fs = std::filesystem;
    // A save over the original is counted under the empty folder, whatever SaveFolder holds.
    const bool overOriginal = fs::path(outputPath).lexically_normal() == fs::path(inputPath).lexically_normal();
    const std::string folder = overOriginal ? std::string() : rules.SaveFolder;
    const auto place = std::find_if(places_.begin(), places_.end(),
                                    [&folder](const TSavePlace& p) { return p.Folder == folder; });
    // The first use of a place appends it; for example two files into "out" and then one over its
    // original give {"out",2} and {"",1}.
    if (place == places_.end())
        places_.push_back({folder, 1});
    else
        ++place->Files;
}

void TBatchEngine::CorrectFile(const std::string& path, const TOutputRules& rules) {
    stage_ = TFailStage::stReading;
    // Cleared so that a file that ends without a save (SaveResults clear) is neither placed nor
    // counted as converted.
    savedTo_.reset();
    curImage_ = CreateDibGraphicFromFileName(path);
    curImage_->SetLoadAllFrames(true);
    curImage_->LoadFromFile(path);
    RaiseResolutionFloor(*curImage_);
    CorrectPages(path, rules, false);
    // Only the success path releases the image here; the error paths release it in RunBatch's
    // handlers.
    curImage_.reset();
    if (savedTo_) {
        NotePlace(path, *savedTo_, rules);
        converted_.insert(path);
    }
}

TRunResult TBatchEngine::RunBatch(const std::vector<std::string>& files, const TOutputRules& rules) {
    // The list is wrapped in a source that returns it unchanged on every call.
    return RunBatch([&files] { return files; }, rules);
}

TRunResult TBatchEngine::RunBatch(const TFileSource& listed, const TOutputRules& rules) {
    // Taken first, so a call made while busy throws before any run state is touched.
    TBusyScope busyScope(*this);
    TBusyCursorScope busy;
    // The guard clears Running on every exit from the run, including a rethrown
    // ESaveFolderMissing.
    struct TRunning {
        TBatchEngine& engine;
        ~TRunning() {
            engine.Running = false;
            // A listed file a refused output would have gone over may have been converted since.
            engine.NoteConvertedOthers();
        }
    } running{*this};
    Running = true;
    // An empty Place means a fresh run, so all per-run records reset; otherwise the paused run
    // resumes with its records and layout.
    if (Place.Empty()) {
        problems_.clear();
        places_.clear();
        converted_.clear();
        written_.Clear();
        listedNames_.Clear();
        runRules_ = rules;
    } else {
        runRules_.SaveFolder = rules.SaveFolder;  // the layout stays the one the run started with
    }
    // A local copy, so the rules stay fixed for the whole loop.
    const TOutputRules runRules = runRules_;
    listed_ = &listed;
    // Restores a null listed_ on every exit, so ListedFileAt finds nothing once the run is over.
    struct TListedScope {
        const TFileSource*& listed;
        ~TListedScope() { listed = nullptr; }
    } listedScope{listed_};
    // A handler run by ProcessMessages can clear Running; the run then stops after the file under
    // way.
    while (Running) {
        // The list is read anew before every file, so files added during the run are done in it.
        const std::vector<std::string> files = listed();
        const std::optional<std::string> next = Place.NextOf(files);
        if (!next) break;
        const std::string& path = *next;
        view_.FileStarted(Place.Count(), static_cast<int>(files.size()));
        const TFileState state = FileStateOf(path);
        if (state != TFileState::fsReadable) {
            problems_.push_back({path, state == TFileState::fsMissing ? TFileProblemKind::fpNotFound
                                                                      : TFileProblemKind::fpNotReadable,
                                 {}});
            // Taken so that the path is not offered again in this run or a resumed one.
            Place.Take(path);
            continue;
        }
        try {
            CorrectFile(path, runRules);
        } catch (const EOutputTaken& e) {
            // Nothing written: another name of a file done already, or another file's result or a listed
            // original is there.
            curImage_.reset();
            // A SameFile refusal is not noted; the handler falls through, so the file is still
            // taken below.
            if (!e.SameFile)
                problems_.push_back({path, TFileProblemKind::fpOutputTaken, {}, TFailStage::stSaving, e.Output,
                                     e.OtherInput, e.Original});
        } catch (const ESaveFolderMissing&) {
            // Not the file's fault: the run resumes at it once the folder is back or another chosen.
            curImage_.reset();
            // Rethrown before Take, so a resumed run retries this file.
            throw;
        } catch (const std::exception& e) {
            curImage_.reset();
            problems_.push_back({path, TFileProblemKind::fpFailed, e.what(), stage_});
            Place.Take(path);
            // When nothing is left, Place is cleared so that the next run starts afresh.
            if (!Place.NextOf(listed())) Place.Clear();
            return TRunResult::rrFailed;
        }
        Place.Take(path);
        view_.ProcessMessages();
    }
    // The loop ends either with no file left or with Running cleared; asking again tells a stop
    // from a finished run.
    if (Place.NextOf(listed())) return TRunResult::rrStopped;
    Place.Clear();
    return TRunResult::rrDone;
}

void TBatchEngine::ProcessWatchedFile(const std::string& path, const TOutputRules& rules) {
    TBusyScope busyScope(*this);
    TBusyCursorScope busy;
    try {
        stage_ = TFailStage::stReading;
        LoadCurImage(path);
        CorrectPages(path, rules, true);
    } catch (const ESaveFolderMissing&) {
        throw;
    } catch (const EOutputTaken& e) {
        // Refusals other than SameFile leave unwrapped, so the caller can tell them apart from
        // failures.
        if (!e.SameFile) throw;
        // Another name of a file the watch has done already: nothing more to do.
    } catch (const std::exception& e) {
        // Wrapped with the stage at which the failure came, which stage_ holds.
        throw EFileFailed(stage_, e.what());
    }
    view_.ProcessMessages();
}

void TBatchEngine::ApplySaveSettings(const std::string& inputPath) {
    PrepareImageForSave(*curImage_, SaveSettingsOf(settings_, TCompressionRule::crDecade));
    ApplyExifResolution(*curImage_, inputPath);
}

bool TBatchEngine::FinishPage(const std::string& inputPath, const TOutputRules& rules) {
    view_.ProcessMessages();
    // With saving off, each file ends after its first page.
    if (!SaveResults) return true;
    stage_ = TFailStage::stSaving;
    TDibGraphic& image = *curImage_;
    // A single-page file is saved at once, after OutputFor's checks, so that a refusal writes
    // nothing.
    if (image.GetFrameCount() == 0) {
        ApplySaveSettings(inputPath);
        const std::string out = OutputFor(inputPath, rules);
        image.SaveToFile(out);
        written_.Note(inputPath, out);
        savedTo_ = out;
        return true;
    }
    const int current = image.CurrentFrame();
    StorePage(image.GetFrame(current), image);
    // Frames are numbered from 1, so equality means the last page has just been corrected.
    if (current == image.GetFrameCount()) {
        // Every page takes the compression chosen for the file where its format allows it, else keeps
        // the one it was read with; the whole file goes into a temporary file that replaces the old
        // output only when complete.
        const std::string out = OutputFor(inputPath, rules);
        SaveAllPages(image, out, SaveSettingsOf(settings_, TCompressionRule::crDecade));
        written_.Note(inputPath, out);
        savedTo_ = out;
        return true;
    }
    // The next frame is read next, so an error from here on counts as reading.
    stage_ = TFailStage::stReading;
    image.SetCurrentFrame(current + 1);
    RaiseResolutionFloor(image);
    return false;
}

}  // namespace lumi
