#pragma once
// TFMultiOne: the modal dialog of the merge, split and convert tool over TMultiOneEngine.
//
// Opening (the main window's menu items and keys U and Ctrl+U; with an empty list the main window warns
// instead): ShowMerge, ShowSplit or ShowConvert with the whole file list (all entries, checked or not,
// in list order) and the list's source and save folders. The dialog shows the output location (the save
// folder, else the source folder), a start and a close button, and in merge mode the output format.
// The start button runs the tool on the dialog's thread, the message queue running after every page;
// closing during a run stops it after the page at hand. An error ends the run with the error message
// and closes the dialog; entries that would have replaced an input are listed when the run ends.

#include <QDialog>
#include <string>
#include <vector>

#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/ToolProgressBar.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace lumi {

struct TMultiOneInput {
    std::vector<std::string> Files;
    std::string SourceFolder;
    std::string SaveFolder;
};

class TFMultiOne : public QDialog {
public:
    TFMultiOne(TMultiOneMode mode, TMultiOneInput input, QWidget* parent = nullptr);
    ~TFMultiOne() override;

    // Each makes the dialog, shows it modally and frees it when it closes.
    static void ShowMerge(const TMultiOneInput& input, QWidget* parent);
    static void ShowSplit(const TMultiOneInput& input, QWidget* parent);
    static void ShowConvert(const TMultiOneInput& input, QWidget* parent);

    // The start button's work (BitBtn1Click).
    void Start();
    bool Running() const { return running_; }

    QPushButton* StartButton() const { return startButton_; }
    QLineEdit* LocationEdit() const { return locationEdit_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    QRadioButton* TiffChoice() const { return tiffChoice_; }

protected:
    void reject() override;

private:
    TMultiOneMode mode_;
    TMultiOneInput input_;
    bool running_ = false;
    bool closeAfterRun_ = false;

    QProgressBar* progressBar_ = nullptr;   // ProgressBar1
    QLabel* statusLabel_ = nullptr;         // Label1
    QPushButton* closeButton_ = nullptr;    // BitBtn2
    QLabel* locationLabel_ = nullptr;       // Label2
    QLineEdit* locationEdit_ = nullptr;     // Edit1
    QPushButton* startButton_ = nullptr;    // BitBtn1
    QGroupBox* formatGroup_ = nullptr;      // RadioGroup1
    QRadioButton* pdfChoice_ = nullptr;
    QRadioButton* tiffChoice_ = nullptr;
    TToolProgressBar progress_;

    std::string Folder() const;
};

}  // namespace lumi
