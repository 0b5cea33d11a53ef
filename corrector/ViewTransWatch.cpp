// Folder watching of the main window: each TIFF or JPEG file that arrives in the watched folder is
// added to the file list (nothing is loaded or saved).
//
//   cmdWatchFolder (Ctrl+R; toolbar switch "폴더에 추가된 파일 자동 인식(ctrl + A)", menu item
//                  "파일 자동 인식(Ctrl + R)")  the switch's check decides: on asks for the folder to
//                  watch, takes its snapshot (the files there count as seen), asks for the save folder,
//                  and starts the watcher; off stops it. A cancelled folder choice leaves the switch off.
//   WMFormNotify   100 the watch has started: each file that arrived since the snapshot (while the
//                  save folder was chosen) is taken up; 200 the file whose writing ended, when new, is
//                  taken up. A file taken up that is a TIFF or JPEG joins the list (a list still in
//                  lmNone becomes lmFiles, so that the save folder just chosen holds its outputs);
//                  others are only seen. 900 the folder cannot be watched (or went away): the message,
//                  the switch off; 30 the inactive pane follows the active pane's scroll position (posted
//                  after a wheel scroll). Other codes are ignored.
//
// Reads SourceFolder (where the folder chooser opens); sets SaveFolder through the save-folder choice.

#include <QAction>

#include "corrector/F_ViewTrans.h"
#include "platform/BusyCursor.h"
#include "shared/FileMonitor.h"
#include "shared/SelectDir.h"

namespace lumi {

namespace {

// WM_FORMNOTIFY code of the main window's own: the inactive pane takes the active pane's scroll position.
constexpr int kFollowActiveScroll = 30;

}  // namespace

void TFViewTrans::cmdWatchFolder() {
    QAction* watchSwitch = Action(TCommandId::cmdWatchFolder);
    {
        TBusyCursorScope busy;
        WatchSnapshot.clear();
        FolderMonitor.reset();  // asks the thread to stop and waits for it
    }
    if (!watchSwitch->isChecked()) return;
    QString folder;
    SelectFolder(QString::fromStdString(SourceFolder), QStringLiteral("감시할 폴더 선택"), DialogOwner(), folder);
    if (folder.isEmpty()) {
        watchSwitch->setChecked(false);  // nothing is watched, so the switch does not say so
        return;
    }
    WatchFolder = WithTrailingSlash(folder);
    // Taken before the save-folder choice, so that a file that arrives meanwhile is not counted as seen.
    ListFolderFiles(WatchSnapshot, WatchFolder.toStdString());
    cmdChooseSaveFolder();
    TBusyCursorScope busy;
    auto monitor = std::make_unique<TFileMonitor>();
    monitor->Folder = WatchFolder.toStdString();
    monitor->NotifyFilter = 16;
    monitor->NotifyWnd = this;
    FolderMonitor = std::move(monitor);
    FolderMonitor->Start();
}

bool TFViewTrans::event(QEvent* event) {
    if (event->type() == TFormNotifyEvent::EventType()) {
        const auto* notice = static_cast<TFormNotifyEvent*>(event);
        try {
            WMFormNotify(notice->Code, notice->FileName);
        } catch (const std::exception& e) {
            MsgBox(e.what(), mkError);
        }
        return true;
    }
    return QMainWindow::event(event);
}

void TFViewTrans::TakeUpWatchedFile(const std::string& name) {
    if (!IsWatchedImage(name)) return;  // recorded as seen only
    List.Add({WatchFolder.toStdString() + name});
    if (List.Mode() == lmNone) List.SetMode(lmFiles);
    UpdateCommandStates();
}

void TFViewTrans::WMFormNotify(int code, const std::string& fileName) {
    switch (code) {
        case wnWatchStarted:
            if (!FolderMonitor) break;
            for (std::string& name : NewFolderFiles(WatchSnapshot, WatchFolder.toStdString())) {
                WatchSnapshot.push_back(name);
                TakeUpWatchedFile(name);
            }
            break;
        case wnFolderChanged: {
            if (!FolderMonitor) break;  // a notice of a watch stopped since
            // Only the file whose writing ended counts, so that a file still being written is not taken.
            const TFileNames ready{fileName};
            if (AddFirstNewFile(WatchSnapshot, WatchFolder.toStdString(), fileName.empty() ? nullptr : &ready))
                TakeUpWatchedFile(WatchSnapshot.back());
            break;
        }
        case wnWatchFailed:
            if (!FolderMonitor) break;
            FolderMonitor.reset();
            WatchSnapshot.clear();
            Action(TCommandId::cmdWatchFolder)->setChecked(false);
            MsgBox("폴더 감시를 시작할 수 없습니다.", mkInfo);
            break;
        case kFollowActiveScroll:
            FollowScroll(ActiveView());
            break;
        default:
            break;
    }
}

}  // namespace lumi
