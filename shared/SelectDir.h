#pragma once
// SelectFolder: the folder chooser of both programs — the platform's folder dialog with the caller's
// caption, a label that shows the selected path, and a "새폴더" button that makes a sub-folder.

#include <QFileDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace lumi {

// The dialog behind SelectFolder.
class TFolderBrowseDialog : public QFileDialog {
    Q_OBJECT
public:
    TFolderBrowseDialog(QWidget* owner, const QString& caption, const QString& startFolder);

    QLabel* PathLabel = nullptr;        // always shows the selected path
    QPushButton* NewFolderButton = nullptr;  // "새폴더"
    // The folder selected last, as the dialog shows it.
    QString SelectedPath() const { return selectedPath_; }
    // Asks for a name (InputText) and makes that sub-folder of the selected path, then selects it.
    // A folder that cannot be made is silently not made.
    void NewFolderClick();

private:
    QString selectedPath_;
    void SelectionChanged(const QString& path);
};

// Folder is the chosen folder's path ending in "/", or empty when the dialog was cancelled.
// A start folder that does not exist opens the dialog at the home folder.
void SelectFolder(const QString& initialFolder, const QString& caption, QWidget* owner, QString& folder);

// Tests replace the dialog with a function that gives the answer; an empty hook restores it.
using TSelectFolderHook = std::function<QString(const QString& initialFolder, const QString& caption)>;
void SetSelectFolderHook(TSelectFolderHook hook);

// Ends a path with exactly one "/" (empty stays empty).
QString WithTrailingSlash(const QString& path);

}  // namespace lumi
