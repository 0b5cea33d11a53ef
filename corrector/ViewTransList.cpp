// The main window's file list: the list widget kept in step with the list model, adding files and
// folders, choosing the save folder, removals, checks and the list hint.
//
//   cmdAddFiles (O)          the open dialog; SourceFolder = the first file's folder; lmFiles; the save
//                            folder is chosen; GoToFile(0)
//   cmdAddFolder (Ctrl+O)    the folder chooser (cancel empties SourceFolder); every image file below it;
//                            when the list holds entries: lmFolder, the save folder, GoToFile(0)
//   cmdChooseSaveFolder (P)  the folder chooser (TSaveFolderChoice: Cancel keeps the folder in force,
//                            with none the operator decides on overwriting the originals); in lmFolder
//                            the source's sub-folders are made below a chosen one. Nothing reloads.
//   removals                 current, checked (Shift+K), odd, even, all (K), the popup (Ctrl+K); then
//                            GoToFile(0)
//   CheckEntries             J all, Ctrl+J the current entry's folder, Shift+Esc none

#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolTip>

#include "corrector/F_ViewTrans.h"
#include "shared/SelectDir.h"

namespace lumi {

namespace {

using C = TCommandId;

std::string AskFolder(QWidget* owner, const std::string& initial, const char* caption) {
    QString folder;
    SelectFolder(QString::fromStdString(initial), QString::fromUtf8(caption), owner, folder);
    return folder.toStdString();
}

}  // namespace

std::vector<std::string> TFViewTrans::AskFilesToOpen() {
    if (FilesToOpenHook) return FilesToOpenHook();
    QString filter = QStringLiteral("TIFF files (*.tiff, *.tif) (*.tiff *.tif)");
    const QStringList chosen = QFileDialog::getOpenFileNames(
        DialogOwner(), QStringLiteral("Open Image"), QString::fromStdString(SourceFolder),
        QStringLiteral("TIFF files (*.tiff, *.tif) (*.tiff *.tif);;JPEG files (*.jpeg, *.jpg) (*.jpeg *.jpg);;"
                       "PDF file(*.pdf) (*.pdf);;All Files(*.jpg, *.tif, *.pdf) (*.jpeg *.jpg *.tiff *.tif *.pdf)"),
        &filter);
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    return paths;
}

void TFViewTrans::cmdAddFiles() { AddFiles(AskFilesToOpen()); }

void TFViewTrans::AddFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    SourceFolder = paths.front().substr(0, paths.front().rfind('/') + 1);
    List.Add(paths);
    List.SetMode(lmFiles);
    UpdateCommandStates();
    cmdChooseSaveFolder();
    GoToFile(0);
    ThumbState = 0;
}

void TFViewTrans::cmdAddFolder() { AddFolder(AskFolder(DialogOwner(), SourceFolder, "변환할 파일이 있는 폴더 선택")); }

void TFViewTrans::AddFolder(const std::string& folder) {
    SourceFolder = folder;
    if (SourceFolder.empty()) return;
    std::vector<std::string> found;
    ListImageFiles(found, SourceFolder, true);
    List.Add(found);
    if (List.IsEmpty()) return;
    List.SetMode(lmFolder);
    UpdateCommandStates();
    cmdChooseSaveFolder();
    GoToFile(0);
    ThumbState = 0;
}

void TFViewTrans::cmdChooseSaveFolder() { ChooseSaveFolder(AskFolder(DialogOwner(), SaveFolder, "변환한 파일을 저장할 폴더 선택")); }

void TFViewTrans::ChooseSaveFolder(const std::string& folder) {
    if (saveFolderChoice_.Apply(folder, SaveFolder) && List.Mode() == lmFolder) MirrorFolders(SourceFolder, SaveFolder);
}

void TFViewTrans::Remove(void (TFileList::*removal)()) {
    (List.*removal)();
    UpdateCommandStates();
    GoToFile(0);
    ThumbState = 0;
}

void TFViewTrans::cmdRemoveMenu() {
    QWidget* button = ToolBar2->widgetForAction(Action(C::cmdRemoveMenu));
    const QPoint at = button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos();
    PopupMenu1->exec(at);
}

void TFViewTrans::CheckEntries(int mode) { List.CheckEntries(mode); }

// --- the list widget ------------------------------------------------------------------------------

void TFViewTrans::SyncListWidget() {
    const QSignalBlocker blocker(ListBox1);
    ListBox1->setUpdatesEnabled(false);
    if (ListBox1->count() != List.Count()) {
        ListBox1->clear();
        for (int i = 0; i < List.Count(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(List.Path(i)), ListBox1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < List.Count(); ++i) {
        QListWidgetItem* item = ListBox1->item(i);
        const QString path = QString::fromStdString(List.Path(i));
        if (item->text() != path) item->setText(path);
        item->setCheckState(List.Checked(i) ? Qt::Checked : Qt::Unchecked);
    }
    ListBox1->setCurrentRow(List.Current());
    if (List.Current() >= 0) ListBox1->scrollToItem(ListBox1->item(List.Current()));
    ListBox1->setUpdatesEnabled(true);
}

void TFViewTrans::ListItemClicked(QListWidgetItem* item) {
    const int row = ListBox1->row(item);
    if (row < 0) return;
    List.SetCurrent(row);
    GoToFile(10);
}

void TFViewTrans::ListItemChanged(QListWidgetItem* item) {
    const int row = ListBox1->row(item);
    if (row >= 0 && row < List.Count()) List.SetChecked(row, item->checkState() == Qt::Checked);
}

void TFViewTrans::ListMouseMove(QPoint position) {
    QListWidgetItem* item = ListBox1->itemAt(position);
    if (!item) return;
    const int row = ListBox1->row(item);
    if (row == lastHintItem_) return;
    QToolTip::hideText();
    ListBox1->setToolTip(item->text());
    lastHintItem_ = row;
}

}  // namespace lumi
