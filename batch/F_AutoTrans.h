#pragma once
// TFAutoTrans: the one window of Lumirun. The operator builds a list of correction steps, then runs it
// over every page of every listed file, or lets it correct each new file of a watched folder.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "batch/BatchEngine.h"
#include "batch/StepList.h"
#include "image/Geometry.h"
#include "shared/FileMonitor.h"
#include "shared/OutputPath.h"
#include "shared/SaveFolderChoice.h"
#include "shared/Utils.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QKeyEvent;

namespace lumi {

class TBatchSteps;
class TFileMonitor;
class TFOptions;

class TFAutoTrans : public QWidget, public TBatchView {
    Q_OBJECT
public:
    explicit TFAutoTrans(QWidget* parent = nullptr);
    ~TFAutoTrans() override;

    // --- controls -------------------------------------------------------------------------------
    // The step buttons, Tag = index + 1.
    std::vector<QPushButton*> StepButtons;  // SpeedButton1 .. SpeedButton12
    QComboBox* BorderCombo = nullptr;                 // Combo1: erase or cut the border
    QComboBox* ImageSizeCombo = nullptr;              // Combo5: enlarge or reduce
    QComboBox* PaperSizeCombo = nullptr;              // Combo6: paper size
    QComboBox* RotationCombo = nullptr;               // Combo10: rotation angle
    QListWidget* StepListBox = nullptr;               // ListBox2: the step list
    QLabel* StepListHint = nullptr;                   // Label3
    QLabel* FileLabel = nullptr;                      // Label2: file and page under way
    QLabel* CountLabel = nullptr;                     // Label1: file count
    QProgressBar* FileProgress = nullptr;             // ProgressBar1
    QCheckBox* SaveCheck = nullptr;                   // CBox11: save the results
    QPushButton* StartButton = nullptr;               // BitBtn1: start or resume
    QPushButton* OptionsButton = nullptr;             // BitBtn4: options dialog
    QPushButton* ListButton = nullptr;                // BitBtn3: show or hide the file list
    QPushButton* StopExitButton = nullptr;            // BitBtn2: stop a run, else close
    QToolBar* FileToolBar = nullptr;                  // ToolBar1
    QToolButton* AddFilesButton = nullptr;            // ToolButton1
    QToolButton* AddFolderButton = nullptr;           // ToolButton4
    QToolButton* WatchButton = nullptr;               // ToolButton6 (check style)
    QToolButton* SaveFolderButton = nullptr;          // ToolButton2
    QToolButton* RemoveButton = nullptr;              // ToolButton3: remove the selected entries
    QToolButton* RemoveMenuButton = nullptr;          // ToolButton5: pops up the removal menu
    QListWidget* FileListBox = nullptr;               // ListBox1: the file list
    QMenu* RemoveMenu = nullptr;                      // PopupMenu1
    QAction* RemoveOddItem = nullptr;                 // N76
    QAction* RemoveEvenItem = nullptr;                // N78
    QAction* RemoveAllItem = nullptr;                 // N79

    // --- state ----------------------------------------------------------------------------------
    TEnvSettings Settings;
    std::vector<TRect> FixedAreas;
    TStepList Steps;
    int ListMode = lmNone;
    TBatchEngine& Engine() { return *engine_; }
    // The folder watch: the watcher (none while no folder is watched), its folder and the snapshot.
    std::unique_ptr<TFileMonitor> FolderMonitor;
    QString WatchFolder;
    std::vector<std::string> WatchSnapshot;  // names as their bytes

    // The open-files dialog; tests replace it. Returns the chosen paths (empty when cancelled).
    std::function<QStringList(const QString& startFolder)> ChooseFiles;
    // The options dialog while it is open.
    TFOptions* Options() const { return options_; }

    // The heights of the form: whole, and collapsed to the step area and run controls.
    static constexpr int kFullHeight = 700;
    static int CollapsedHeight();
    // The form's height as the window frame counts it (caption and borders included).
    int FormHeight() const;
    void SetFormHeight(int height);

    // --- handlers -------------------------------------------------------------------------------
    void FormShow();
    void SpeedButton1Click(int tag);
    void ListBox2DblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void ToolButton2Click();
    void EnableControls(bool enable);
    // Runs the listed files the engine's place has not taken yet, with the form's controls and texts
    // around it.
    void RunBatch();
    // Whether closing is allowed now (and, when refused because of a watch, the watch is stopped).
    bool FormCloseQuery();

    void ToolButton1Click();
    void ToolButton4Click();
    void ToolButton6Click();
    void ToolButton3Click();
    void ToolButton5Click();
    void N79Click(QAction* item);
    void ResetList();
    void BitBtn4Click();
    // One watched file, its errors reported; a file done is remembered with its stamp.
    void ProcessWatchedFile(const std::string& path);
    // Ends the watch, however it ends, and returns the window to idle with the watch button up.
    void EndWatch();
    // A batch run (also one asked to stop that is finishing its file) or a watched file is under way;
    // nothing else starts meanwhile.
    bool Busy() const;
    // Adds entries to the file list at their places in the list's order; a path already listed, under
    // any spelling ("//", "/./"), or named twice in Paths, is not added again; of one path's new
    // spellings the first in the list's order is kept. Other names of one file (a symbolic or hard
    // link, a path through a linked folder) are entries of their own: each has its own output, and the
    // run does a name whose result would go over a file it has done already once only. Paths are kept
    // as the bytes they are (a name that is not UTF-8 included); the list shows them decoded.
    void AddFileEntries(const std::vector<std::string>& paths);
    void AddFileEntry(const std::string& path) { AddFileEntries({path}); }
    // TopLeft moved, where needed, so that the whole form lies in the available area of its screen.
    QPoint PlaceOnScreen(QPoint topLeft) const;
    void WMFormNotify(int code, const std::string& fileName);
    // The key map: runs the command of a key typed in this window; True when the key was one of them.
    bool AppMessage(QObject* receiver, QKeyEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TBatchSteps> steps_;
    std::unique_ptr<TBatchEngine> engine_;
    bool shown_ = false;
    TFOptions* options_ = nullptr;
    // A watched file is being corrected (its progress shown included); change notices wait for it.
    bool correctingWatched_ = false;
    int pendingChanges_ = 0;
    // Names whose writing has ended since the watch started; only those are taken.
    std::vector<std::string> readyFiles_;
    // Names of change notices not yet compared with the files done.
    std::vector<std::string> noticed_;
    // The files done by the watch, each by its stamp when taken (or when its result went over it).
    std::unordered_map<std::string, TFileStamp> doneStamps_;
    // Watched files (full paths) left undone when a watch ended for want of its save folder; a watch
    // of their folder takes them up when it starts.
    std::unordered_set<std::string> leftWatched_;
    int lastHintItem_ = -2;

    bool watchStarted_ = false;

    // The save folder's chooser rule, with the operator's answer on overwriting the originals.
    TSaveFolderChoice saveFolderChoice_;

    void TakeListFile();
    void ShowIdle();
    void ReportMissingSaveFolder(const std::string& folder) const;
    // The save-folder question without making the source's sub-folders: True when a folder was chosen.
    bool AskSaveFolder();
    // For the overwrite question while a run is paused whose files went into a save folder: where they
    // went, and that Yes puts the rest over the originals. Empty otherwise.
    std::string PausedRunPlacesText() const;
    // Whether results may be written now: into an existing save folder, or over the originals when
    // no save folder is set and the operator said Yes to that.
    bool OutputAllowed() const;
    // Says why OutputAllowed is false.
    void ReportNoOutput() const;
    QString WatchText() const;
    void TakeFolderChange();
    // Names done before whose file has been written again since: new again, so they are taken again.
    void RetakeRewrittenFiles();
    // The watch ends for want of a place to write: Path, and the files that arrived behind it not yet
    // taken, are taken up when a watch of their folder starts.
    void EndWatchLeaving(const std::string& path);
    void ReportWatchedFileLeft(const std::string& path, const std::string& saveFolder) const;
    // The watch forgets Name: the next notice of its writing's end takes it as a new file.
    void ForgetWatchedFile(const std::string& name);
    // The stamp a done watched file is known by afterwards.
    std::optional<TFileStamp> DoneStampOf(const std::string& path, const std::optional<TFileStamp>& taken) const;

    void CreateControls();
    // TBatchView
    void ProcessMessages() override;
    void FileStarted(int index, int count) override;
    void PageStarted(const std::string& label) override;
    void WatchStepStarted() override;
    std::vector<std::string> FileListEntries() const;
    // Where the list's files go: its own mode and source folder, with the save folder in force.
    TOutputRules CurrentOutputRules() const;
    // Where watched files go: each into the save folder under its own name (or over itself). The watch
    // keeps this apart from the list, whose mode and source folder it never changes.
    TOutputRules WatchOutputRules() const;
};

// The application title, the caption of every message box of Lumirun.
QString BatchApplicationTitle();

// A file's error as the operator reads it: a line saying which stage failed, then the error's own text.
std::string FailureText(TFailStage stage, const std::string& reason);

// The message at the end of a run: "all done" when every listed file was done, else that some were not;
// then, when the run's files went to more than one place (a paused run resumed with another save
// folder, or over the originals), where how many went; then the files passed over, failed, or not saved
// because another file of the run was saved where they would go, with the reason.
std::string EndMessage(const std::vector<TFileProblem>& problems, const std::vector<TSavePlace>& places = {});

// The options dialog as Lumirun fills it from its settings and reads it back.
void FillBatchOptions(TFOptions& dialog, const TEnvSettings& settings);
// Reads the dialog back, all or nothing: an angle that is not a number raises std::invalid_argument
// with Settings untouched.
void ReadBatchOptions(const TFOptions& dialog, TEnvSettings& settings);

}  // namespace lumi
