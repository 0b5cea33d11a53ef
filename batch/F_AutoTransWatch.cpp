// Lumirun's folder watch: the watch command (Ctrl+R), the watcher's notices, and the correction of each
// new TIFF or JPEG file of the watched folder with the step list.
//
//   ToolButton6Click   refused while a run is paused (its save-folder choice would move the rest of the
//                      run); the folder to watch and its snapshot, then the save folder; a watch starts
//                      only when results may be written (a save folder, or Yes to overwriting). Watched
//                      files are saved as single files (WatchOutputRules): a watch never changes the
//                      list's mode, source folder or layout. Files a watch of the folder left undone for
//                      want of its save folder are not counted as seen, so the new watch takes them up
//   WMFormNotify       started: controls off, the files that arrived since the snapshot (while the save
//                      folder was chosen) taken up; changed: the first new file; failed: idle again
//   ProcessWatchedFile one file, its errors reported; the watch ends when results may no longer be written.
//                      A file that fails is forgotten before its error is shown, so that the notice of
//                      its writing's end takes it again, also one that comes while the box is up (a file
//                      taken up at the watch's start may still have been written then). A done file is
//                      known by its stamp: written again afterwards (pages appended, a scanner that
//                      always writes one name), it is taken again. A new link to a file the watch has
//                      written over itself is done with it; a file whose result would go over another
//                      watched file's is not saved, and named

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "batch/F_AutoTrans.h"
#include "batch/BatchEngine.h"
#include "platform/BusyCursor.h"
#include "shared/FileMonitor.h"
#include "shared/SelectDir.h"

namespace lumi {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

void TFAutoTrans::ToolButton6Click() {
    // A run and a watch never go at the same time; the button shows whether a watch is on.
    if (Busy()) {
        WatchButton->setChecked(FolderMonitor != nullptr);
        return;
    }
    TBusyCursorScope busy;
    if (!WatchButton->isChecked()) {
        if (FolderMonitor) EndWatch();
        return;
    }
    if (!engine_->Place.Empty()) {
        MsgBox("작업을 일시 중단했으므로 폴더 감시를 시작할 수 없습니다. 시작을 눌러 남은 파일을 마친 뒤 "
               "감시하세요.",
               mkInfo);
        WatchButton->setChecked(FolderMonitor != nullptr);
        return;
    }
    QString folder;
    SelectFolder(Q(SourceFolder), QStringLiteral("감시할 폴더 선택"), this, folder);
    if (folder.isEmpty()) {
        WatchButton->setChecked(FolderMonitor != nullptr);
        return;
    }
    // Taken before the save-folder choice, so that a file that arrives meanwhile is not counted as seen.
    std::vector<std::string> seen;
    ListFolderFiles(seen, IncludeTrailingPathDelimiter(S(folder)));
    // The watch saves as single files; the sub-folders of a folder scan are not made for it.
    AskSaveFolder();
    if (!OutputAllowed()) {
        ReportNoOutput();
        WatchButton->setChecked(FolderMonitor != nullptr);
        return;
    }
    // A watch that is on goes on until the new one is ready to start; a refused one changes nothing.
    // The list keeps its own mode, source folder and layout: the watch writes by WatchOutputRules.
    if (FolderMonitor) EndWatch();
    engine_->ForgetWrittenFiles();
    WatchFolder = Q(IncludeTrailingPathDelimiter(S(folder)));
    std::erase_if(seen, [this](const std::string& name) { return leftWatched_.erase(S(WatchFolder) + name) > 0; });
    WatchSnapshot = std::move(seen);
    WatchButton->setChecked(true);
    auto monitor = std::make_unique<TFileMonitor>();
    monitor->Folder = S(WatchFolder);
    monitor->NotifyFilter = 16;
    monitor->NotifyWnd = this;
    FolderMonitor = std::move(monitor);
    FolderMonitor->Start();
}

void TFAutoTrans::EndWatch() {
    FolderMonitor.reset();  // waits for the thread
    WatchSnapshot.clear();
    readyFiles_.clear();
    noticed_.clear();
    doneStamps_.clear();
    pendingChanges_ = 0;
    watchStarted_ = false;
    WatchButton->setChecked(false);
    FileLabel->clear();
    // A watched file still being corrected returns the window to idle when it is done.
    if (!Busy()) ShowIdle();
}

QString TFAutoTrans::WatchText() const { return QStringLiteral("감시 중: %1").arg(WatchFolder); }

bool TFAutoTrans::event(QEvent* e) {
    if (e->type() == TFormNotifyEvent::EventType()) {
        const auto* notice = static_cast<TFormNotifyEvent*>(e);
        WMFormNotify(notice->Code, notice->FileName);
        return true;
    }
    return QWidget::event(e);
}

void TFAutoTrans::WMFormNotify(int code, const std::string& fileName) {
    switch (code) {
        case wnWatchStarted:
            if (!FolderMonitor) break;
            watchStarted_ = true;
            EnableControls(false);
            StopExitButton->setText(QStringLiteral("중 지"));
            FileLabel->setText(WatchText());
            // The files that arrived since the snapshot (while the save folder was chosen) are taken as
            // written: each counts as one notice.
            readyFiles_ = NewFolderFiles(WatchSnapshot, S(WatchFolder));
            pendingChanges_ += static_cast<int>(readyFiles_.size());
            TakeFolderChange();
            break;
        case wnFolderChanged:
            if (!FolderMonitor) break;
            if (!fileName.empty()) {
                noticed_.push_back(fileName);
                if (std::find(readyFiles_.begin(), readyFiles_.end(), fileName) == readyFiles_.end())
                    readyFiles_.push_back(fileName);
            }
            ++pendingChanges_;
            // A notice that comes while a file is being corrected waits for it.
            if (!Busy()) TakeFolderChange();
            break;
        case wnWatchFailed: {
            if (!FolderMonitor) break;
            const bool started = watchStarted_;
            const QString folder = WatchFolder;
            EndWatch();
            if (started)
                MsgBox(S(QStringLiteral("감시하던 폴더를 더 이상 볼 수 없어 감시를 마쳤습니다.\n%1").arg(folder)), mkInfo);
            else
                MsgBox("폴더 감시를 시작할 수 없습니다.", mkInfo);
            break;
        }
        default: break;
    }
}

void TFAutoTrans::TakeFolderChange() {
    while (pendingChanges_ > 0 && FolderMonitor && !Busy()) {
        --pendingChanges_;
        RetakeRewrittenFiles();
        if (!AddFirstNewFile(WatchSnapshot, S(WatchFolder), &readyFiles_)) continue;
        const std::string name = WatchSnapshot.back();
        if (IsWatchedImage(name)) ProcessWatchedFile(S(WatchFolder) + name);
    }
}

void TFAutoTrans::RetakeRewrittenFiles() {
    for (const std::string& name : std::exchange(noticed_, {})) {
        const auto done = doneStamps_.find(name);
        if (done == doneStamps_.end() || FileStampOf(S(WatchFolder) + name) == done->second) continue;
        doneStamps_.erase(done);
        std::erase(WatchSnapshot, name);
    }
}

void TFAutoTrans::EndWatchLeaving(const std::string& path) {
    leftWatched_.insert(path);
    if (!FolderMonitor) return;
    ForgetWatchedFile(ExtractFileName(path));
    for (const std::string& name : NewFolderFiles(WatchSnapshot, S(WatchFolder)))
        if (IsWatchedImage(name)) leftWatched_.insert(S(WatchFolder) + name);
    EndWatch();
}

void TFAutoTrans::ReportWatchedFileLeft(const std::string& path, const std::string& saveFolder) const {
    MsgBox("저장 폴더가 없어 이 파일을 저장하지 못하고 폴더 감시를 마쳤습니다. 저장 폴더를 되살리거나 새로 고른 뒤 "
           "감시를 다시 시작하면 이 파일부터 보정합니다.\n" +
               path + "\n\n저장 폴더: " + saveFolder,
           mkError);
}

void TFAutoTrans::ForgetWatchedFile(const std::string& name) {
    std::erase(WatchSnapshot, name);
    std::erase(readyFiles_, name);
    doneStamps_.erase(name);
}

std::optional<TFileStamp> TFAutoTrans::DoneStampOf(const std::string& path,
                                                  const std::optional<TFileStamp>& taken) const {
    // A result written over the file itself (no save folder, or the watched folder chosen as the save
    // folder) is no new writing of the scanner's.
    try {
        const std::string out = TBatchEngine::OutputPathOf(path, WatchOutputRules());
        if (SaveCheck->isChecked() && std::filesystem::path(out).lexically_normal() ==
                                          std::filesystem::path(path).lexically_normal())
            return FileStampOf(path);
    } catch (const ESaveFolderMissing&) {
    }
    return taken;
}

bool TFAutoTrans::Busy() const { return correctingWatched_ || engine_->Busy(); }

void TFAutoTrans::ProcessWatchedFile(const std::string& path) {
    if (Busy()) return;
    if (!OutputAllowed()) {
        // The save folder was taken back (No to overwriting, the list emptied) or went missing.
        EndWatchLeaving(path);
        if (SaveFolder.empty())
            ReportNoOutput();
        else
            ReportWatchedFileLeft(path, SaveFolder);
        return;
    }
    const std::string name = ExtractFileName(path);
    const std::optional<TFileStamp> taken = FileStampOf(path);
    std::string failure;
    std::string missingFolder;
    {
        struct TCorrecting {
            bool& flag;
            explicit TCorrecting(bool& f) : flag(f) { flag = true; }
            ~TCorrecting() { flag = false; }
        } correcting(correctingWatched_);
        engine_->SaveResults = SaveCheck->isChecked();
        FileProgress->setMaximum(100);
        try {
            engine_->ProcessWatchedFile(path, WatchOutputRules());
        } catch (const ESaveFolderMissing& e) {
            missingFolder = e.Folder;
        } catch (const EOutputTaken& e) {
            failure = "저장 위치가 먼저 저장한 다른 파일과 겹쳐 저장하지 않았습니다.\n저장 위치: " + e.Output +
                      "\n먼저 저장한 파일: " + e.OtherInput;
        } catch (const EFileFailed& e) {
            failure = FailureText(e.Stage, e.what());
        } catch (const std::exception& e) {
            failure = e.what();
        }
        FileProgress->setValue(100);
        QCoreApplication::processEvents();
        FileProgress->setValue(0);
        CountLabel->clear();
        FileLabel->setText(FolderMonitor ? WatchText() : QString());
        if (!failure.empty()) {
            // Forgotten before the box: the end of its writing, also while the box is up, takes it again.
            // Notices that come meanwhile wait for the box, as they wait for a file being corrected.
            ForgetWatchedFile(name);
            MsgBox("감시 폴더의 파일을 처리하지 못했습니다.\n" + path + "\n\n" + failure, mkError);
        }
    }
    if (!FolderMonitor) ShowIdle();  // the watch ended while the file was corrected
    if (!missingFolder.empty()) {
        EndWatchLeaving(path);
        ReportWatchedFileLeft(path, missingFolder);
        return;
    }
    if (!failure.empty()) return;
    if (const std::optional<TFileStamp> done = DoneStampOf(path, taken)) doneStamps_[name] = *done;
}

}  // namespace lumi
