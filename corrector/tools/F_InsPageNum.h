#pragma once
// TFInsPageNum: the modal dialog of the page-number tool ("페이지 번호 넣기") over TStampEngine.
//
// Opening (the main window's tool button and menu item "페이지 번호 넣기"; with an empty list the main
// window warns instead): TFInsPageNum::Execute with a snapshot of what it needs from the main window
// (TInsPageNumInput). The dialog is modal, so the list cannot change under a run.
//
// On showing: the screen fonts (without the vertical "@" ones), the controls from the "ipn" setting, and
// the preview page (the main window's corrected page, else its original) in a centred, smoothed view
// fitted to the page. "보기" draws the first number on a fresh copy of that page; "실행" stamps every
// page of the list from the first (or the current) entry on and saves each file. On closing the controls
// are written back to "ipn".

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "corrector/tools/InsPageNumEngine.h"
#include "corrector/tools/ToolProgressBar.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace lumi {

class TImageScrollBox;

struct TInsPageNumInput {
    std::vector<std::string> Files;  // the whole list, in list order
    int CurrentEntry = -1;           // the main window's current entry, -1 for none
    int ListMode = 0;
    std::string SourceFolder;
    std::string SaveFolder;
    TSaveSettings Save;              // the TIFF compression (F) and JPEG quality settings
    const TDibGraphic* Page = nullptr;  // the page the main window shows (copied at once)
};

class TFInsPageNum : public QDialog {
public:
    TFInsPageNum(const TInsPageNumInput& input, QWidget* parent = nullptr);
    ~TFInsPageNum() override;

    // Makes the dialog, shows it modally and frees it when it closes.
    static void Execute(const TInsPageNumInput& input, QWidget* parent);

    // The controls as "ipn" stores them, and back.
    TPageNumberSettings Settings() const;
    void ApplySettings(const TPageNumberSettings& settings);

    void Preview();  // BitBtn2Click
    void Run();      // BitBtn1Click

    TImageScrollBox* PreviewView() const { return preview_; }
    QLineEdit* PatternEdit() const { return patternEdit_; }
    QPushButton* RunButton() const { return runButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TInsPageNumInput input_;
    std::unique_ptr<TDibGraphic> page_;  // the preview's source page
    bool running_ = false;
    bool closeAfterRun_ = false;

    QComboBox* fontCombo_ = nullptr;       // ComboBox1
    QComboBox* sizeCombo_ = nullptr;       // ComboBox2
    QToolButton* boldButton_ = nullptr;    // SpeedButton1
    QToolButton* italicButton_ = nullptr;  // SpeedButton2
    QToolButton* underlineButton_ = nullptr;  // SpeedButton3
    QToolButton* strikeButton_ = nullptr;  // SpeedButton4
    QToolButton* leftButton_ = nullptr;    // SpeedButton5, Tag 10
    QToolButton* centerButton_ = nullptr;  // SpeedButton6, Tag 50
    QToolButton* rightButton_ = nullptr;   // SpeedButton7, Tag 90
    QToolButton* topButton_ = nullptr;     // SpeedButton8, Tag 10
    QToolButton* bottomButton_ = nullptr;  // SpeedButton9, Tag 90
    QLineEdit* patternEdit_ = nullptr;     // Edit1
    QLineEdit* firstEdit_ = nullptr;       // Edit2
    QLineEdit* stepEdit_ = nullptr;        // Edit3
    QLineEdit* xEdit_ = nullptr;           // Edit4
    QLineEdit* yEdit_ = nullptr;           // Edit5
    QRadioButton* fromFirst_ = nullptr;    // RadioGroup1 "처음"
    QRadioButton* fromCurrent_ = nullptr;  // RadioGroup1 "현재"
    TImageScrollBox* preview_ = nullptr;   // ImageScrollBox1
    QPushButton* runButton_ = nullptr;     // BitBtn1
    QPushButton* previewButton_ = nullptr; // BitBtn2
    QProgressBar* progressBar_ = nullptr;  // ProgressBar1
    TToolProgressBar progress_;

    void UpdatePatternFont();
    TStampFont Font() const;
};

}  // namespace lumi
