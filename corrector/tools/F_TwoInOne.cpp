/*
 * Runs the join tool, which puts two images side by side, from a non-modal dialog that deletes
 * itself when closed. ShowJoinTool creates and shows it. Run reads the folders (from folders_, or
 * from SourceFolder and SaveFolder when folders_ is empty), the two trim widths and the file list,
 * checks them with CheckJoinJob and runs TJoinEngine. The file-wide joinRunning flag is shared by
 * every open dialog, so only one join runs at a time, and AnyRunning reports it. running_ marks
 * this dialog's own run, so that reject turns a close into a stop request.
 */
#include "corrector/tools/F_TwoInOne.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "corrector/tools/InsPageNumEngine.h"
#include "corrector/tools/RunInputs.h"
#include "corrector/tools/ToolRunError.h"
#include "platform/BusyCursor.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// Set and cleared together with each dialog's running_ in Run; read by Run and AnyRunning across
// all instances.
bool joinRunning = false;

QLineEdit* TrimEdit(QWidget* parent) {
    // Each trim starts at 0 pixels; Run reads it through IntOr with 0 as the fallback.
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    // The key filter of the trims: digits and "." only (typed or pasted).
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    edit->setMaximumWidth(80);
    return edit;
}

// The pairs of two formats, each named by its two files.
void WarnNotJoined(const std::vector<TJoinMismatch>& pairs) {
    // Each pair is named "left + right" in the list, so a.tif joined with b.jpg appears as "a.tif
    // + b.jpg".
    std::vector<std::string> names;
    names.reserve(pairs.size());
    for (const TJoinMismatch& pair : pairs) names.push_back(pair.Left + " + " + pair.Right);
    WarnSkipped("형식이 다른 두 파일은 붙일 수 없어 다음 파일은 만들지 않았습니다.", names);
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without the default window
// buttons.
TFTwoInOne::TFTwoInOne(std::vector<std::string> files, TFoldersSource folders, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      files_(std::move(files)),
      folders_(std::move(folders)),
      progressBar_(new QProgressBar(this)),
      leftTrimEdit_(TrimEdit(this)),
      rightTrimEdit_(TrimEdit(this)),
      runButton_(new QPushButton(QStringLiteral("변 환"), this)),
      closeButton_(new QPushButton(QStringLiteral("닫 기"), this)),
      progress_(progressBar_) {
    setWindowTitle(QStringLiteral("두 이미지를 좌우로 붙여 하나로 만들기"));
    // Freed on close, so the pointer ShowJoinTool returns must not be used after the dialog
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);

    auto* trims = new QGroupBox(QStringLiteral("[ 모서리 잘라내기 ]"), this);
    auto* grid = new QGridLayout(trims);
    grid->addWidget(new QLabel(QStringLiteral("왼쪽 이미지의 오른쪽 모서리"), trims), 0, 0);  // Label2
    grid->addWidget(leftTrimEdit_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pixels"), trims), 0, 2);  // Label4
    grid->addWidget(new QLabel(QStringLiteral("오른쪽 이미지의 왼쪽 모서리"), trims), 1, 0);  // Label3
    grid->addWidget(rightTrimEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pixels"), trims), 1, 2);  // Label5

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("진행상태"), this));  // Label1
    layout->addWidget(progressBar_);
    layout->addWidget(trims);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Neither button is the default one: Enter in a trim field does not start a run.
    runButton_->setAutoDefault(false);
    closeButton_->setAutoDefault(false);
    connect(runButton_, &QPushButton::clicked, this, [this] { Run(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
}

TFTwoInOne::~TFTwoInOne() = default;

bool TFTwoInOne::AnyRunning() { return joinRunning; }

void TFTwoInOne::Run() {
    if (joinRunning) return;
    TJoinJob job;
    job.Files = files_;
    // The folders are read at each run, so a callback supplies its values as they stand at that
    // moment.
    const TJoinFolders folders = folders_ ? folders_() : TJoinFolders{SourceFolder, SaveFolder};
    job.SourceFolder = folders.SourceFolder;
    job.SaveFolder = folders.SaveFolder;
    job.TrimLeft = IntOr(leftTrimEdit_->text().toStdString(), 0);
    job.TrimRight = IntOr(rightTrimEdit_->text().toStdString(), 0);
    // Nothing is flagged or disabled before these checks pass.
    switch (CheckJoinJob(job)) {
        case TJoinCheck::NoSaveFolder:
            MsgBox("저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.", mkWarning);
            return;
        case TJoinCheck::OutsideSourceFolder:
            MsgBox("원본 폴더 밖에 있는 파일이 목록에 있어 작업할 수 없습니다.", mkWarning);
            return;
        case TJoinCheck::Ok: break;
    }

    // Both flags are set: joinRunning blocks runs in other open join dialogs, and running_ lets
    // this dialog's reject request a stop.
    joinRunning = running_ = true;
    runButton_->setEnabled(false);
    progress_.ClearStop();
    TJoinResult result;
    bool finished = false;
    {
        TBusyCursorScope busy;
        try {
            result = TJoinEngine(progress_).Run(job);
            finished = true;
        } catch (const ETrimTooWide&) {
            MsgBox("잘라낼 폭이 이미지의 폭보다 크거나 같습니다.", mkWarning);
        } catch (const EToolRunError& e) {
            MsgBox(ToolErrorText("", e), mkError);
        } catch (const std::exception& e) {
            MsgBox(e.what(), mkError);
        }
    }
    joinRunning = running_ = false;
    runButton_->setEnabled(true);
    if (finished) {
        WarnSkipped("입력 파일을 덮어쓰게 되므로 다음 파일은 만들지 않았습니다.", result.Skipped);
        WarnNotJoined(result.NotJoined);
        // A stopped run still lists its skipped and unjoined files but shows no completion
        // message.
        if (!result.Stopped) MsgBox("작업을 완료했습니다.", mkInfo);
        // The bar is reset only after a run that returned normally.
        progressBar_->setValue(0);
    }
    // A close asked for mid-run happens now, through reject with running_ false.
    if (closeAfterRun_) close();
}

// Esc, the close button and the window's close all come here (QDialog's close handling calls it).
void TFTwoInOne::reject() {
    if (running_) {
        // The run stops after the page at hand; the dialog closes when it has ended.
        closeAfterRun_ = true;
        progress_.RequestStop();
        return;
    }
    QDialog::reject();
}

TFTwoInOne* ShowJoinTool(const std::vector<std::string>& files, QWidget* parent) {
    auto* dialog = new TFTwoInOne(files, {}, parent);  // frees itself when closed
    // As after the other tools: once the dialog is gone the opener has the keyboard again.
    if (parent) QObject::connect(dialog, &QDialog::finished, parent, [parent] { parent->activateWindow(); });
    dialog->show();
    return dialog;
}

}  // namespace lumi
