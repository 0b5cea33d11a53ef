/*
 * Runs the merge, split and convert tools from one fixed-size, always-on-top dialog whose mode is
 * chosen by the ShowMerge, ShowSplit or ShowConvert entry point. The mode sets the caption,
 * whether the PDF/TIF choice is shown, and whether the progress helper also gets the location
 * field. Start builds a TMultiOneJob from the input and the output folder and runs TMultiOneEngine
 * to its end. running_ and closeAfterRun_ let reject turn a close during the run into a stop
 * request followed by a close afterwards.
 */
#include "corrector/tools/F_MultiOne.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "corrector/tools/RunInputs.h"
#include "platform/BusyCursor.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

const char* CaptionOf(TMultiOneMode mode) {
    switch (mode) {
        case TMultiOneMode::Merge: return "하나의 파일로 합치기";
        case TMultiOneMode::Split: return "여러개의 파일로 분리 하기";
        // Convert leaves the switch and gets the caption after it.
        case TMultiOneMode::Convert: break;
    }
    return "멀티TIF <-> PDF 변환하기";
}

void ShowModal(TMultiOneMode mode, const TMultiOneInput& input, QWidget* parent) {
    {
        // Scoped so the dialog is destroyed before the opener is activated.
        TFMultiOne dialog(mode, input, parent);
        dialog.exec();
    }
    // A dialog that closes itself after an error box leaves no window active under some window
    // managers: the opener takes the keyboard back.
    if (parent) parent->activateWindow();
}

}  // namespace

TFMultiOne::TFMultiOne(TMultiOneMode mode, TMultiOneInput input, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      mode_(mode),
      input_(std::move(input)),
      progressBar_(new QProgressBar(this)),
      statusLabel_(new QLabel(QStringLiteral("진행상태"), this)),
      closeButton_(new QPushButton(QStringLiteral("닫 기"), this)),
      locationLabel_(new QLabel(QStringLiteral("저장위치(파일이 이미 있는 경우 그 파일에 추가됩니다.)"), this)),
      locationEdit_(new QLineEdit(this)),
      startButton_(new QPushButton(QStringLiteral("변 환"), this)),
      formatGroup_(new QGroupBox(this)),
      pdfChoice_(new QRadioButton(QStringLiteral("PDF 파일"), formatGroup_)),
      tiffChoice_(new QRadioButton(QStringLiteral("TIF 파일"), formatGroup_)),
      progress_(progressBar_, mode == TMultiOneMode::Merge ? nullptr : locationEdit_) {
    setWindowTitle(QString::fromUtf8(CaptionOf(mode)));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    locationEdit_->setReadOnly(true);
    // The folder shown is the one Start writes to. It stays fixed for the dialog's life, since
    // input_ does not change.
    locationEdit_->setText(QString::fromStdString(Folder()));
    locationEdit_->setMinimumWidth(460);
    pdfChoice_->setChecked(true);
    auto* formatRow = new QHBoxLayout(formatGroup_);
    formatRow->addWidget(pdfChoice_);
    formatRow->addWidget(tiffChoice_);
    // The format choice shows only in merge mode. In the other modes it stays on PDF, which is the
    // value Start then passes.
    formatGroup_->setVisible(mode == TMultiOneMode::Merge);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(formatGroup_);
    buttons->addStretch();
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel_);
    layout->addWidget(progressBar_);
    layout->addWidget(locationLabel_);
    layout->addWidget(locationEdit_);
    layout->addLayout(buttons);
    // The window keeps the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    startButton_->setDefault(true);
    connect(startButton_, &QPushButton::clicked, this, [this] { Start(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
}

TFMultiOne::~TFMultiOne() = default;

void TFMultiOne::ShowMerge(const TMultiOneInput& input, QWidget* parent) {
    ShowModal(TMultiOneMode::Merge, input, parent);
}
void TFMultiOne::ShowSplit(const TMultiOneInput& input, QWidget* parent) {
    ShowModal(TMultiOneMode::Split, input, parent);
}
void TFMultiOne::ShowConvert(const TMultiOneInput& input, QWidget* parent) {
    ShowModal(TMultiOneMode::Convert, input, parent);
}

std::string TFMultiOne::Folder() const {
    return input_.SaveFolder.empty() ? input_.SourceFolder : input_.SaveFolder;
}

void TFMultiOne::Start() {
    // A start reached during a run returns here.
    if (running_) return;
    running_ = true;
    startButton_->setEnabled(false);
    formatGroup_->setEnabled(false);
    progress_.ClearStop();
    bool failed = false;
    TMultiOneResult result;
    {
        TBusyCursorScope busy;
        TMultiOneJob job;
        job.Mode = mode_;
        job.Files = input_.Files;
        job.OutputFolder = Folder();
        // Read at start time. The group is disabled during the run, so the choice cannot change
        // under it.
        job.Format = tiffChoice_->isChecked() ? TMergeFormat::Tiff : TMergeFormat::Pdf;
        job.SourceFolder = input_.SourceFolder;
        job.SaveFolder = input_.SaveFolder;
        try {
            result = TMultiOneEngine(progress_).Run(job);
        } catch (const EToolRunError& e) {
            failed = true;
            MsgBox(ToolErrorText("변환중 오류가 발생했습니다.", e), mkError);
        } catch (const std::exception& e) {
            failed = true;
            MsgBox(std::string("변환중 오류가 발생했습니다.") + "\n\n" + e.what(), mkError);
        }
    }
    running_ = false;
    // After an error the dialog closes at once. No skipped list or finished status is shown, and
    // closeAfterRun_ is not consulted.
    if (failed) {
        done(QDialog::Rejected);
        return;
    }
    WarnSkipped("입력 파일을 덮어쓰게 되므로 다음 파일은 만들지 않았습니다.", result.Skipped);
    statusLabel_->setText(QStringLiteral("작업을 마쳤습니다."));
    startButton_->setEnabled(true);
    formatGroup_->setEnabled(true);
    closeButton_->setText(QStringLiteral("닫 기"));
    // done bypasses reject, so a close asked for during the run closes the dialog here instead of
    // requesting another stop.
    if (closeAfterRun_) done(QDialog::Rejected);
}

// Esc, the close button and the window's close all come here (QDialog's close handling calls it).
void TFMultiOne::reject() {
    if (running_) {
        // The run stops after the page at hand; the dialog closes when it has ended.
        closeAfterRun_ = true;
        progress_.RequestStop();
        return;
    }
    QDialog::reject();
}

}  // namespace lumi
