#pragma once
// TFTwoInOne: the dialog of the join tool over TJoinEngine ("두 이미지를 좌우로 붙여 하나로 만들기").
//
// Opening (the main window's command Ctrl+I; with an empty list it warns instead): ShowJoinTool with all
// entries of the file list. Each call makes a new dialog that stays on top without blocking the main
// window and frees itself when closed. The source and save folders are read at each run (by default the
// program's SourceFolder and SaveFolder), so a save folder chosen meanwhile applies to the next run.
//
// The two trim fields take digits only (and "."); a text that is no integer counts as 0. The run button
// joins the list; without an existing save folder, or with entries outside the source folder, it writes
// nothing and says why. One run at a time in the whole program; Esc and the close button only close, and
// closing during a run stops it after the page at hand and closes when it has ended.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "corrector/tools/ToolProgressBar.h"
#include "corrector/tools/TwoInOneEngine.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lumi {

struct TJoinFolders {
    std::string SourceFolder;
    std::string SaveFolder;
};

class TFTwoInOne : public QDialog {
public:
    using TFoldersSource = std::function<TJoinFolders()>;

    // Folders: read at each run; empty means the program's SourceFolder and SaveFolder.
    TFTwoInOne(std::vector<std::string> files, TFoldersSource folders = {}, QWidget* parent = nullptr);
    ~TFTwoInOne() override;

    // The run button's work (BitBtn1Click).
    void Run();
    // Whether a join runs anywhere in the program.
    static bool AnyRunning();

    QLineEdit* LeftTrimEdit() const { return leftTrimEdit_; }
    QLineEdit* RightTrimEdit() const { return rightTrimEdit_; }
    QPushButton* RunButton() const { return runButton_; }
    QProgressBar* ProgressBar() const { return progressBar_; }

protected:
    void reject() override;

private:
    std::vector<std::string> files_;
    TFoldersSource folders_;
    bool running_ = false;
    bool closeAfterRun_ = false;

    QProgressBar* progressBar_ = nullptr;    // ProgressBar1
    QLineEdit* leftTrimEdit_ = nullptr;      // Edit1: columns cut from the right edge of the left page
    QLineEdit* rightTrimEdit_ = nullptr;     // Edit2: columns cut from the left edge of the right page
    QPushButton* runButton_ = nullptr;       // BitBtn1
    QPushButton* closeButton_ = nullptr;     // BitBtn2
    TToolProgressBar progress_;
};

// Makes a new join dialog over Files and shows it without blocking; it frees itself when closed.
TFTwoInOne* ShowJoinTool(const std::vector<std::string>& files, QWidget* parent);

}  // namespace lumi
