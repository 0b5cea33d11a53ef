// Lumirun's folder watch: the watch command (Ctrl+R), the watcher's notices, and the correction of each
// new TIFF or JPEG file of the watched folder with the step list.
//
//   ToolButton6Click   the folder to watch and its snapshot, then the save folder; a watch starts only
//                      when results may be written (a save folder, or Yes to overwriting), and only then
//                      is the list mode single files
//   WMFormNotify       started: controls off, the files that arrived since the snapshot (while the save
//                      folder was chosen) taken up; changed: the first new file; failed: idle again
//   ProcessWatchedFile one file, its errors reported; the watch ends when results may no longer be written.
//                      A file that fails is forgotten, so that the notice of its writing's end takes it
//                      again (a file taken up at the watch's start may still have been written then)

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "batch/F_AutoTrans.h"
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
    if (FolderMonitor) EndWatch();
    ListMode = lmFiles;
    WatchFolder = Q(IncludeTrailingPathDelimiter(S(folder)));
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
            if (!fileName.empty() && std::find(readyFiles_.begin(), readyFiles_.end(), fileName) == readyFiles_.end())
                readyFiles_.push_back(fileName);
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
        if (!AddFirstNewFile(WatchSnapshot, S(WatchFolder), &readyFiles_)) continue;
        const std::string name = WatchSnapshot.back();
        if (IsWatchedImage(name) && !ProcessWatchedFile(S(WatchFolder) + name)) {
            std::erase(WatchSnapshot, name);
            std::erase(readyFiles_, name);
        }
    }
}

bool TFAutoTrans::Busy() const { return correctingWatched_ || engine_->Busy(); }

bool TFAutoTrans::ProcessWatchedFile(const std::string& path) {
    if (Busy()) return true;
    if (!OutputAllowed()) {
        // The save folder was taken back (No to overwriting, the list emptied) or went missing.
        if (FolderMonitor) EndWatch();
        ReportNoOutput();
        return true;
    }
    std::string error;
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
            engine_->ProcessWatchedFile(path, CurrentOutputRules());
        } catch (const ESaveFolderMissing& e) {
            missingFolder = e.Folder;
        } catch (const std::exception& e) {
            error = e.what();
        }
        FileProgress->setValue(100);
        QCoreApplication::processEvents();
        FileProgress->setValue(0);
        CountLabel->clear();
        FileLabel->setText(FolderMonitor ? WatchText() : QString());
    }
    if (!FolderMonitor) ShowIdle();  // the watch ended while the file was corrected
    if (!missingFolder.empty()) {
        if (FolderMonitor) EndWatch();
        ReportMissingSaveFolder(missingFolder);
    } else if (!error.empty()) {
        MsgBox("감시 폴더의 파일을 처리하지 못했습니다.\n" + path + "\n\n" + error, mkError);
        return false;
    }
    return true;
}

}  // namespace lumi
