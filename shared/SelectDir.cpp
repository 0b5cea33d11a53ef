/*
 * SelectFolder picks a start folder (the given one when it is a folder, else the home folder),
 * then either asks the installed test hook or runs a TFolderBrowseDialog, and gives back the
 * choice with a closing "/". The dialog is the widget-based QFileDialog limited to folders, with a
 * path label and a new-folder button added below its grid. selectedPath_ is the state they share:
 * SelectionChanged updates it from the dialog's currentChanged and directoryEntered signals, and
 * NewFolderClick uses it as the parent of a new folder.
 */
#include "shared/SelectDir.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shared/F_UserInput.h"

namespace lumi {

namespace {
// Pixels added to the dialog's default width in the constructor.
constexpr int kExtraWidth = 140;

TSelectFolderHook& Hook() {
    static TSelectFolderHook hook;
    return hook;
}
}  // namespace

QString WithTrailingSlash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

TFolderBrowseDialog::TFolderBrowseDialog(QWidget* owner, const QString& caption, const QString& startFolder)
    : QFileDialog(owner) {
    // The platform's own dialog cannot take extra controls; the widget-based one can.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(caption);
    setDirectory(startFolder);
    // Cleaned so the label and any new-folder path get no "." or ".." parts and no closing "/",
    // e.g. "/a/b/../c/" becomes "/a/c".
    selectedPath_ = QDir::cleanPath(startFolder);
    resize(width() + kExtraWidth, height());

    PathLabel = new QLabel(selectedPath_, this);
    PathLabel->setObjectName(QStringLiteral("PathLabel"));
    NewFolderButton = new QPushButton(QStringLiteral("새폴더"), this);
    NewFolderButton->setObjectName(QStringLiteral("NewFolderButton"));
    // The label takes a new row across every column and the button the row below it; under any
    // other layout type both stay children of the dialog but are not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        grid->addWidget(PathLabel, row, 0, 1, grid->columnCount());
        grid->addWidget(NewFolderButton, row + 1, 0);
    }
    connect(NewFolderButton, &QPushButton::clicked, this, &TFolderBrowseDialog::NewFolderClick);
    connect(this, &QFileDialog::currentChanged, this, &TFolderBrowseDialog::SelectionChanged);
    connect(this, &QFileDialog::directoryEntered, this, &TFolderBrowseDialog::SelectionChanged);
}

void TFolderBrowseDialog::SelectionChanged(const QString& path) {
    // The signals may report a file or empty text; only an existing folder changes the selection,
    // so the label always names a folder.
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    selectedPath_ = QDir::cleanPath(path);
    PathLabel->setText(selectedPath_);
}

void TFolderBrowseDialog::NewFolderClick() {
    QString name = QStringLiteral("새폴더");
    if (!InputText(72, name)) return;
    // A name is one path element: separators and the special names are refused like an existing folder.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) return;
    // The folder is made under the last selected folder, e.g. "/home/u" and the name "scans" give
    // "/home/u/scans".
    const QString path = selectedPath_ + QLatin1Char('/') + name;
    // QDir::mkdir returns false for an existing name or a failed creation, and then nothing else
    // changes.
    if (QDir().mkdir(path)) {
        // Shows the parent again so the new entry is listed, selects it, and sets selectedPath_
        // and the label to it.
        setDirectory(selectedPath_);
        selectFile(path);
        SelectionChanged(path);
    }
}

void SelectFolder(const QString& initialFolder, const QString& caption, QWidget* owner, QString& folder) {
    // Cleared first, so every early return, a cancel included, leaves an empty result.
    folder.clear();
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QDir::homePath();
    // With a hook installed no dialog is shown; the hook's answer gets a closing "/" but is
    // neither checked nor cleaned.
    if (Hook()) {
        folder = WithTrailingSlash(Hook()(start, caption));
        return;
    }
    TFolderBrowseDialog dialog(owner, caption, start);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    // Only an existing folder counts; an empty selection leaves Folder empty.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) return;
    folder = WithTrailingSlash(QDir::cleanPath(chosen.first()));
}

void SetSelectFolderHook(TSelectFolderHook hook) { Hook() = std::move(hook); }

}  // namespace lumi
