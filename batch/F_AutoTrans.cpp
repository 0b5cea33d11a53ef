/*
 * Runs the batch window. Its controls are built in code, the operator's steps go into Steps and
 * the files into FileListBox. Start hands both to a TBatchEngine, which runs TBatchSteps on each
 * page and reports back through the TBatchView overrides (FileStarted, PageStarted,
 * ProcessMessages). steps_ keeps references to Settings and FixedAreas, so options read later
 * reach the next run without rebuilding anything. The engine's Place marks a paused run: while it
 * is held, the file list cannot shrink and the list button stays greyed. The first show loads the
 * settings, the position and any saved work list, and a close that is allowed saves the position.
 */
#include "batch/F_AutoTrans.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "batch/BatchSteps.h"
#include "platform/qt/Application.h"
#include "shared/F_Options.h"
#include "shared/FileMonitor.h"
#include "shared/BatchList.h"
#include "shared/OutputPath.h"
#include "shared/SaveFolderNotice.h"
#include "shared/SelectDir.h"

namespace lumi {

namespace {

// The client width is fixed. The toolbar's top at 343 is where the step and run area ends and the
// file area begins, and CollapsedHeight cuts the form there.
constexpr int kClientWidth = 404;
constexpr int kToolBarTop = 343;
// The frame the platform draws around the client area, as the height rules count it.
constexpr int kCaptionHeight = 23;
// One pixel of frame per side: the height rules count it twice for the full form and four times
// when collapsed.
constexpr int kBorder = 1;

// Both conversions are UTF-8, so a path that is not UTF-8 does not come back byte for byte; that
// is why file entries keep their own bytes.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The button is parented to the bar and added to it, so the bar owns it; its icon comes from the
// bar's style.
QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

}  // namespace

// An entry of the file list: the path as the bytes it is, shown decoded (a byte that is not UTF-8
// shows as a replacement character). The list keeps the entries in the order both programs share.
class TFileEntryItem : public QListWidgetItem {
public:
    // The text is the decoded path and is only for showing; path_ keeps the bytes that
    // FileListEntries hands on.
    explicit TFileEntryItem(const std::string& path) : QListWidgetItem(QString::fromStdString(path)), path_(path) {}
    // QListWidget sorts with this, so while sorting is on, each entry lands by FileEntryLess on
    // the raw paths, the same order AddFileEntries sorts new paths by.
    bool operator<(const QListWidgetItem& other) const override { return FileEntryLess(path_, PathOf(other)); }
    // The path of any entry; one not made here is its text.
    static std::string PathOf(const QListWidgetItem& item) {
        // An item not made here falls back to its text, so any byte in it that was not UTF-8 is
        // already gone.
        const auto* entry = dynamic_cast<const TFileEntryItem*>(&item);
        return entry ? entry->path_ : item.text().toStdString();
    }

private:
    std::string path_;
};

QString BatchApplicationTitle() { return QStringLiteral("루미독(Lumidoc) - 이미지 자동 보정"); }

// Gives the frame height that shows only the step area: 23 + 343 + 4 = 370. SetFormHeight turns
// that into a client height of 345, just past the toolbar's top.
int TFAutoTrans::CollapsedHeight() { return kCaptionHeight + kToolBarTop + 4 * kBorder; }

// This is the inverse of SetFormHeight, so the full form reads back as exactly kFullHeight, the
// value BitBtn3Click compares against.
int TFAutoTrans::FormHeight() const { return height() + kCaptionHeight + 2 * kBorder; }

// Takes a frame height: kFullHeight 700 gives a fixed client height of 700 - 23 - 2 = 675.
void TFAutoTrans::SetFormHeight(int h) { setFixedHeight(h - kCaptionHeight - 2 * kBorder); }

TFAutoTrans::TFAutoTrans(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FAutoTrans"));
    setWindowTitle(QStringLiteral("루미독 - 이미지 자동 보정"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedWidth(kClientWidth);
    SetFormHeight(kFullHeight);
    CreateControls();
    // steps_ must exist before engine_, which is given *steps_. steps_ holds references to
    // Settings and FixedAreas, members that live as long as this window.
    steps_ = std::make_unique<TBatchSteps>(Settings, FixedAreas);
    engine_ = std::make_unique<TBatchEngine>(Steps, *steps_, Settings, *this);
    // The default file chooser is a modal dialog starting in the given folder. It returns the
    // selected files, or an empty list on cancel.
    ChooseFiles = [this](const QString& startFolder) {
        QFileDialog dialog(this, QStringLiteral("Open Image"), startFolder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // In each filter, Qt matches the patterns in the last parentheses; the text before them is
        // only shown.
        dialog.setNameFilters({QStringLiteral("TIFF files (*.tiff, *.tif) (*.tiff *.tif)"),
                               QStringLiteral("JPEG files (*.jpeg, *.jpg) (*.jpeg *.jpg)"),
                               QStringLiteral("PDF file(*.pdf) (*.pdf)"),
                               QStringLiteral("All Files(*.jpg, *.tif, *.pdf) (*.jpeg *.jpg *.tiff *.tif *.pdf)")});
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
}

// The key hook set in FormShow captures this window; clearing it stops the application from
// calling into a destroyed window.
TFAutoTrans::~TFAutoTrans() {
    if (auto* app = qobject_cast<TLumiApplication*>(QCoreApplication::instance())) app->SetKeyHook(nullptr);
}

void TFAutoTrans::CreateControls() {
    // There are twelve captions, one per step button in tag order, so kCorrectionStepCount must
    // not exceed twelve.
    const char* captions[] = {"테두리 제거", "기울기 보정", "잡티 제거",     "가운데 정렬",     "이미지 크기",      "문서 크기",
                              "진하게 하기", "연하게 하기", "여백에 맞추기", "이미지 회전", "고정영역 지우기", "컬러->회색 변환"};
    for (int i = 0; i < kCorrectionStepCount; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        // Tag i + 1 is the step number that SpeedButton1Click passes to Steps.Add.
        b->setProperty("Tag", i + 1);
        b->setFocusPolicy(Qt::NoFocus);
        // Buttons stack 24 pixels apart, so the twelfth (i = 11) sits at y = 272.
        b->setGeometry(8, 8 + i * 24, 112, 22);
        connect(b, &QPushButton::clicked, this, [this, i] { SpeedButton1Click(i + 1); });
        StepButtons.push_back(b);
    }
    // Puts a combo beside the step button of the same row, so row must be the step's tag minus
    // one.
    auto combo = [this](const char* name, int row, std::initializer_list<const char*> items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        for (const char* item : items) c->addItem(QString::fromUtf8(item));
        c->setGeometry(124, 8 + row * 24, 84, 22);
        return c;
    };
    // Rows 0, 4, 5 and 9 are tags 1, 5, 6 and 10, the steps whose combo text SpeedButton1Click
    // passes on.
    BorderCombo = combo("BorderCombo", 0, {"지우기", "자르기"});
    ImageSizeCombo = combo("ImageSizeCombo", 4, {"크게확대", "작게축소"});
    PaperSizeCombo = combo("PaperSizeCombo", 5, {"A4 ", "A5", "B4", "B5", "사용자"});
    RotationCombo = combo("RotationCombo", 9, {"90도", "180도", "270도"});

    StepListBox = new QListWidget(this);
    StepListBox->setObjectName(QStringLiteral("StepListBox"));
    StepListBox->setGeometry(216, 8, 180, 196);
    connect(StepListBox, &QListWidget::itemDoubleClicked, this, [this] { ListBox2DblClick(); });
    StepListHint = new QLabel(QStringLiteral("선택항목 더블클릭시 제거됨"), this);
    StepListHint->setObjectName(QStringLiteral("StepListHint"));
    StepListHint->setGeometry(216, 206, 180, 16);

    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setGeometry(8, 300, 300, 16);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CountLabel->setGeometry(308, 300, 88, 16);
    FileProgress = new QProgressBar(this);
    FileProgress->setObjectName(QStringLiteral("FileProgress"));
    // The range is 0..100 only until the first FileStarted, which sets the maximum to the file
    // count.
    FileProgress->setRange(0, 100);
    FileProgress->setValue(0);
    FileProgress->setTextVisible(false);
    FileProgress->setGeometry(8, 320, 388, 16);

    SaveCheck = new QCheckBox(QStringLiteral("저  장 하 기"), this);
    SaveCheck->setObjectName(QStringLiteral("SaveCheck"));
    // The box is checked before its toggled handler is connected below. So this does not touch
    // engine_, which does not exist yet while CreateControls runs.
    SaveCheck->setChecked(true);
    SaveCheck->setGeometry(216, 228, 180, 18);
    auto button = [this](const char* name, const char* text, int x, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, 88, 24);
        return b;
    };
    StartButton = button("StartButton", "시 작(S)", 216, 248);
    OptionsButton = button("OptionsButton", "설 정(H)", 308, 248);
    ListButton = button("ListButton", "목 록(L)", 216, 274);
    StopExitButton = button("StopExitButton", "종 료(E)", 308, 274);
    // Keeps the engine's flag in step with the box; RunBatch reads the box again when a run
    // starts.
    connect(SaveCheck, &QCheckBox::toggled, this, [this](bool on) { engine_->SaveResults = on; });
    connect(StartButton, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(StopExitButton, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(ListButton, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

    FileToolBar = new QToolBar(this);
    FileToolBar->setObjectName(QStringLiteral("FileToolBar"));
    // The toolbar and everything below it are cut off when the form is collapsed to
    // CollapsedHeight.
    FileToolBar->setGeometry(0, kToolBarTop, kClientWidth, 30);
    AddFilesButton = AddToolButton(FileToolBar, "AddFilesButton", QStringLiteral("선택한 파일 열기(O)"), QStyle::SP_FileIcon);
    AddFolderButton = AddToolButton(FileToolBar, "AddFolderButton", QStringLiteral("폴더의 모든파일 열기(Ctrl + O)"),
                                QStyle::SP_DirOpenIcon);
    WatchButton = AddToolButton(FileToolBar, "WatchButton",
                                QStringLiteral("폴더에 추가된 파일 자동 인식하여 보정(Ctrl + R)"),
                                QStyle::SP_BrowserReload);
    WatchButton->setCheckable(true);
    SaveFolderButton = AddToolButton(FileToolBar, "SaveFolderButton", QStringLiteral("저장할 폴더 선택(P)"),
                                QStyle::SP_DialogSaveButton);
    RemoveButton = AddToolButton(FileToolBar, "RemoveButton", QStringLiteral("파일 제거(K)"), QStyle::SP_TrashIcon);
    RemoveMenuButton = AddToolButton(FileToolBar, "RemoveMenuButton", QStringLiteral("전체 파일 제거(Ctrl+K)"),
                                QStyle::SP_DialogDiscardButton);
    connect(AddFilesButton, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(AddFolderButton, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connect(WatchButton, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
    connect(SaveFolderButton, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(RemoveButton, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(RemoveMenuButton, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    FileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list fills the client area below the toolbar: 700 - 343 - 30 - 23 - 2 = 302 pixels high.
    FileListBox->setGeometry(0, kToolBarTop + 30, kClientWidth, kFullHeight - kToolBarTop - 30 - kCaptionHeight - 2 * kBorder);
    // Double-clicking a file entry asks for the save folder; it does not open the file.
    connect(FileListBox, &QListWidget::itemDoubleClicked, this, [this] { ToolButton2Click(); });

    RemoveMenu = new QMenu(this);
    RemoveMenu->setObjectName(QStringLiteral("RemoveMenu"));
    RemoveOddItem = RemoveMenu->addAction(QStringLiteral("홀수 순서 파일 제거"));
    // N79Click reads the data 10, 20 and 30 to pick odd rows, even rows or all rows.
    RemoveOddItem->setData(10);
    RemoveEvenItem = RemoveMenu->addAction(QStringLiteral("짝수 순서 파일 제거"));
    RemoveEvenItem->setData(20);
    RemoveAllItem = RemoveMenu->addAction(QStringLiteral("전체 파일 제거"));
    RemoveAllItem->setData(30);
    connect(RemoveMenu, &QMenu::triggered, this, [this](QAction* item) { N79Click(item); });

    // Mouse tracking makes the viewport send moves without a pressed button, which the tooltip
    // code in eventFilter needs.
    FileListBox->setMouseTracking(true);
    FileListBox->viewport()->installEventFilter(this);
    // eventFilter drops typed letters on these combos.
    for (QComboBox* c : {BorderCombo, ImageSizeCombo, PaperSizeCombo, RotationCombo}) c->installEventFilter(this);
}

void TFAutoTrans::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs on the first show only, so showing the window again after a minimize reloads
    // neither the settings nor the list file.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFAutoTrans::FormShow() {
    if (auto* app = qobject_cast<TLumiApplication*>(QCoreApplication::instance()))
        app->SetKeyHook([this](QObject* receiver, QKeyEvent* key) {
            // Every key press in the application passes here; AppMessage itself ignores keys meant
            // for other windows.
            if (key->type() == QEvent::KeyPress) AppMessage(receiver, key);
            return false;  // the focused control receives the key too
        });
    // These load into the members that steps_ refers to, so the steps see them from the first run
    // on.
    LoadFixedAreas(FixedAreas);
    LoadEnvSettings(Settings);
    SetFormHeight(kFullHeight);
    // A fresh window holds no paused place and no run under way.
    engine_->Place.Clear();
    engine_->Running = false;
    ListMode = lmNone;
    TPoint pos;
    // A saved corner with either coordinate 0 counts as none saved and leaves the platform's
    // placement in force.
    LoadFormPos("FAutoTrans", pos);
    // The client area's corner, as saved; move() would take it for the frame's.
    if (pos.X != 0 && pos.Y != 0) setGeometry(QRect(PlaceOnScreen(QPoint(pos.X, pos.Y)), size()));
    // Entries are added before sorting is switched on. sortItems then puts them in FileEntryLess
    // order, and later additions land sorted.
    TakeListFile();
    FileListBox->setSortingEnabled(true);
    FileListBox->sortItems();
    BorderCombo->setCurrentIndex(0);
    ImageSizeCombo->setCurrentIndex(0);
    PaperSizeCombo->setCurrentIndex(0);
    RotationCombo->setCurrentIndex(0);
}

void TFAutoTrans::TakeListFile() {
    const std::string path = BatchListFile();
    std::optional<TBatchList> list;
    try {
        // Returns empty when there is no list to take, and throws when the file is refused.
        list = TakeBatchListFile(path);
    } catch (const std::exception& e) {
        // A list file that is refused (a link, another owner's file) is left alone; the window starts.
        MsgBox("작업 목록 파일을 읽지 않았습니다.\n" + path + "\n\n" + e.what(), mkWarning);
        return;
    }
    if (!list) return;
    AddFileEntries(list->Entries);
    // Without a trailer only the entries come back: ListMode stays lmNone and the folders keep
    // their values.
    if (list->HasTrailer) {
        ListMode = list->ListMode;
        SourceFolder = list->SourceFolder;
        SaveFolder = list->SaveFolder;
    }
}

void TFAutoTrans::AddFileEntries(const std::vector<std::string>& paths) {
    // One path spelt two ways ("/scan//a.tif", "/scan/./a.tif") is one entry.
    const auto spelling = [](const std::string& path) {
        // The normalization is lexical: "/scan//a.tif" and "/scan/./a.tif" both become
        // "/scan/a.tif", without reading the disk or following links.
        return std::filesystem::path(path).lexically_normal().string();
    };
    std::unordered_set<std::string> listed;
    // The set is seeded with what is already listed, so a path already present under any spelling
    // is skipped.
    for (const std::string& entry : FileListEntries()) listed.insert(spelling(entry));
    // Of the new spellings of one path, the one first in the list's order is kept.
    std::vector<std::string> ordered = paths;
    // The sort is stable, so equal paths keep their given order, and the first spelling met after
    // sorting is the one inserted.
    std::stable_sort(ordered.begin(), ordered.end(), FileEntryLess);
    // insert() reports false for a spelling already seen, which skips duplicates within the given
    // paths as well as ones already in the list.
    for (const std::string& path : ordered)
        if (listed.insert(spelling(path)).second) FileListBox->addItem(new TFileEntryItem(path));
}

QPoint TFAutoTrans::PlaceOnScreen(QPoint topLeft) const {
    // Falls back to the primary screen when the point is on no screen, and returns the point
    // unchanged when there is no screen at all.
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return topLeft;
    const QRect area = screen->availableGeometry();
    // TopLeft is the client area's corner: the whole window, its caption included, is to lie in the area.
    const int right = std::max(area.left(), area.right() + 1 - width());
    // The caption lies above the client corner, so the corner may not go above the area's top +
    // 23.
    const int top = area.top() + kCaptionHeight;
    // With an area from y 0 to 1039 and a client height of 675, the corner may go down to y 365.
    const int bottom = std::max(top, area.bottom() + 1 - height());
    topLeft.setX(std::clamp(topLeft.x(), area.left(), right));
    topLeft.setY(std::clamp(topLeft.y(), top, bottom));
    return topLeft;
}

void TFAutoTrans::SpeedButton1Click(int tag) {
    // Only tags 1, 5, 6 and 10 have a combo; any other step is added with empty text.
    QString comboText;
    switch (tag) {
        case 1: comboText = BorderCombo->currentText(); break;
        case 5: comboText = ImageSizeCombo->currentText(); break;
        case 6: comboText = PaperSizeCombo->currentText(); break;
        case 10: comboText = RotationCombo->currentText(); break;
        default: break;
    }
    Steps.Add(tag, S(comboText));
    // The list shows the text Steps made for the entry, not the raw combo text.
    auto* item = new QListWidgetItem(Q(Steps[Steps.Count() - 1].Text));
    item->setData(Qt::UserRole, tag);
    StepListBox->addItem(item);
}

void TFAutoTrans::ListBox2DblClick() {
    const int row = StepListBox->currentRow();
    // Nothing is removed when there is no current row, or when the current row is not selected.
    if (row < 0 || !StepListBox->currentItem()->isSelected()) return;
    // Removing from the box and from Steps together keeps row i of the box equal to entry i of
    // Steps.
    delete StepListBox->takeItem(row);
    Steps.Remove(row);
}

std::vector<std::string> TFAutoTrans::FileListEntries() const {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(FileListBox->count()));
    // Returns the raw paths in display order, as the engine and the resume code see the list.
    for (int i = 0; i < FileListBox->count(); ++i) files.push_back(TFileEntryItem::PathOf(*FileListBox->item(i)));
    return files;
}

TOutputRules TFAutoTrans::CurrentOutputRules() const { return TOutputRules{SourceFolder, SaveFolder, ListMode}; }

// No source folder and lmFiles: each watched file goes straight into the save folder, whatever
// mode the list is in.
TOutputRules TFAutoTrans::WatchOutputRules() const { return TOutputRules{{}, SaveFolder, lmFiles}; }

void TFAutoTrans::BitBtn1Click() {
    if (Busy() || FolderMonitor) return;  // a run and a watch never go at the same time
    // Both lists need something: a file to work on and a step to run.
    if (FileListBox->count() == 0 || StepListBox->count() == 0) {
        MsgBox("작업할 파일과 작업내용을 선택하세요.", mkInfo);
        return;
    }
    RunBatch();
}

void TFAutoTrans::RunBatch() {
    // When the save folder is not on disk, the operator is asked first; the answer may still leave
    // no folder.
    if (!DirectoryExists(SaveFolder)) ToolButton2Click();
    if (!OutputAllowed()) {
        ReportNoOutput();
        return;
    }
    engine_->SaveResults = SaveCheck->isChecked();
    // Disabling also collapses the form, hiding the file list while the run goes on.
    EnableControls(false);
    // While the run goes on, this button stops it, because BitBtn2Click clears engine_->Running.
    StopExitButton->setText(QStringLiteral("중 지"));
    // The result stays rrStopped when the engine throws ESaveFolderMissing.
    TRunResult result = TRunResult::rrStopped;
    std::string missingFolder;
    try {
        // The list is looked at before each file: a file added during the run is done in it.
        result = engine_->RunBatch([this] { return FileListEntries(); }, CurrentOutputRules());
    } catch (const ESaveFolderMissing& e) {
        missingFolder = e.Folder;
    }
    // The controls come back in every case below, paused or finished, but the form stays
    // collapsed.
    ShowIdle();
    if (!missingFolder.empty()) {
        // Paused at the file whose output could not be written: Start takes it up again.
        ListButton->setEnabled(false);
        // The file the paused run stopped at, or empty text when no file follows the place.
        const std::optional<std::string> next = engine_->Place.NextOf(FileListEntries());
        MsgBox("저장 폴더가 없어 이 파일에서 작업을 멈췄습니다. 저장 폴더를 되살리거나 새로 고른 뒤 시작하면 "
               "이 파일부터 이어서 합니다.\n" +
                   next.value_or("") + "\n\n저장 폴더: " + missingFolder,
               mkError);
        return;
    }
    // A failed last file ends the run: the end message names it with its error.
    if (result == TRunResult::rrFailed && !engine_->Place.Empty()) {
        // The failing file is the last problem the engine recorded.
        const TFileProblem& failed = engine_->Problems().back();
        MsgBox("파일을 처리하지 못해 작업을 멈췄습니다. 시작을 누르면 다음 파일부터 이어서 합니다.\n" + failed.Path +
                   "\n\n" + FailureText(failed.Stage, failed.Message),
               mkError);
    }
    // Any result but rrDone with a place still held is a pause. With no place held, the run counts
    // as over and the end message follows.
    if (result != TRunResult::rrDone && !engine_->Place.Empty()) {
        ListButton->setEnabled(false);  // paused: Start resumes with the next file
        return;
    }
    // Progress and labels are cleared only for a finished run; a paused run keeps showing where it
    // stopped.
    FileProgress->setValue(0);
    CountLabel->clear();
    FileLabel->clear();
    MsgBox(EndMessage(engine_->Problems(), engine_->Places()), mkInfo);
}

// The section of the end message a problem stands in: files not found or not readable first, then the
// files that failed, by the stage that failed, then the files whose output another file's result took.
static std::size_t EndSectionOf(const TFileProblem& p) {
    // The returned number indexes kHeadings in EndMessage: 0 for not found or unreadable, 1 to 3
    // for failures by stage, 4 for outputs taken.
    if (p.Kind == TFileProblemKind::fpOutputTaken) return 4;
    if (p.Kind != TFileProblemKind::fpFailed) return 0;
    switch (p.Stage) {
        case TFailStage::stReading: return 1;
        case TFailStage::stCorrecting: return 2;
        case TFailStage::stSaving: return 3;
    }
    // A stage outside the three listed counts as a reading failure.
    return 1;
}

std::string FailureText(TFailStage stage, const std::string& reason) {
    // The reading line is the default, used for any stage other than correcting and saving.
    const char* line = "파일을 읽는 중에 오류가 났습니다.";
    if (stage == TFailStage::stCorrecting) line = "보정하는 중에 오류가 났습니다.";
    if (stage == TFailStage::stSaving) line = "저장하는 중에 오류가 났습니다.";
    return line + ("\n" + reason);
}

// "변환한 파일을 1개는 /out/ 폴더에, 3개는 원본파일 자리에 나누어 저장했습니다." for a run split over
// places; empty for one place or none.
static std::string PlacesText(const std::vector<TSavePlace>& places) {
    // A single place means nothing was split, so no line is added.
    if (places.size() < 2) return {};
    std::string text = "변환한 파일을 ";
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TSavePlace& place = places[i];
        if (i > 0) text += ", ";
        // An empty folder stands for the originals' own places.
        text += std::to_string(place.Files) + "개는 " +
                (place.Folder.empty() ? std::string("원본파일 자리에") : place.Folder + " 폴더에");
    }
    return text + " 나누어 저장했습니다.";
}

// What the file at a refused output is, for the end message.
static const char* OtherFileLabel(const TFileProblem& p) {
    if (!p.OtherOriginal) return ", 먼저 저장한 파일: ";
    return p.OtherConverted ? ", 이번 작업에서 변환한 목록의 파일: " : ", 아직 변환하지 않은 원본파일: ";
}

std::string EndMessage(const std::vector<TFileProblem>& problems, const std::vector<TSavePlace>& places) {
    // Five headings, in the order of EndSectionOf's numbers.
    constexpr const char* kHeadings[] = {"찾지 못했거나 읽지 못한 파일", "읽기 오류로 변환하지 못한 파일",
                                         "보정 중 오류로 변환하지 못한 파일", "저장 오류로 저장하지 못한 파일",
                                         "저장 위치가 다른 파일과 겹쳐 저장하지 않은 파일"};
    // "All done" only when every listed file was done: one passed over was not.
    std::string text = problems.empty() ? "변환작업을 모두 마쳤습니다." : "변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.";
    // The split line follows the first line only when files went to two places or more.
    if (const std::string split = PlacesText(places); !split.empty()) text += "\n" + split;
    // Each section scans all problems, so problems come out grouped by section and in recorded
    // order within one. For example, two missing files and one save failure give heading 0 with 2
    // and heading 3 with 1.
    for (std::size_t section = 0; section < std::size(kHeadings); ++section) {
        std::string lines;
        int count = 0;
        for (const TFileProblem& p : problems) {
            if (EndSectionOf(p) != section) continue;
            ++count;
            lines += "\n" + p.Path + " (";
            switch (p.Kind) {
                case TFileProblemKind::fpNotFound: lines += "없음"; break;
                case TFileProblemKind::fpNotReadable: lines += "읽을 수 없음"; break;
                case TFileProblemKind::fpFailed: lines += "오류: " + p.Message; break;
                case TFileProblemKind::fpOutputTaken:
                    lines += "저장 위치: " + p.Output + OtherFileLabel(p) + p.OtherInput;
                    break;
            }
            lines += ")";
        }
        // A section with no problem prints no heading.
        if (count > 0) text += "\n\n" + std::string(kHeadings[section]) + ": " + std::to_string(count) + "개" + lines;
    }
    return text;
}

void TFAutoTrans::ReportMissingSaveFolder(const std::string& folder) const {
    MsgBox(MissingSaveFolderText(folder), mkError);
}

void TFAutoTrans::ShowIdle() {
    // Restores the exit caption and the controls but not the height: the form stays collapsed
    // until the list button opens it.
    StopExitButton->setText(QStringLiteral("종 료"));
    EnableControls(true);
}

void TFAutoTrans::BitBtn2Click() {
    // During a run this only clears the engine's flag. Without a run, it closes the window, which
    // goes through FormCloseQuery.
    if (engine_->Running)
        engine_->Running = false;
    else
        close();
}

void TFAutoTrans::BitBtn3Click() {
    // The comparison is against the exact full frame height; any other height expands to full.
    if (FormHeight() == kFullHeight)
        SetFormHeight(CollapsedHeight());
    else
        SetFormHeight(kFullHeight);
}

void TFAutoTrans::EnableControls(bool enable) {
    // Only these five are switched; the step buttons, the other two combos, the save box and the
    // toolbar keep their state.
    for (QWidget* w : {static_cast<QWidget*>(StartButton), static_cast<QWidget*>(ListButton), static_cast<QWidget*>(OptionsButton),
                       static_cast<QWidget*>(RotationCombo), static_cast<QWidget*>(BorderCombo)})
        w->setEnabled(enable);
    // Disabling collapses the form; enabling does not expand it again.
    if (!enable) SetFormHeight(CollapsedHeight());
}

void TFAutoTrans::ToolButton2Click() {
    // The source folder's sub-folders are made again below the save folder only when a folder was
    // chosen and the list is a folder list.
    if (AskSaveFolder() && ListMode == lmFolder) MirrorFolders(SourceFolder, SaveFolder);
}

bool TFAutoTrans::AskSaveFolder() {
    QString folder;
    SelectFolder(Q(SaveFolder), QStringLiteral("변환한 파일을 저장할 폴더 선택"), this, folder);
    // Apply decides, given the paused run's places, whether the chosen folder is taken. When it
    // refuses, no notice is sent and the caller mirrors nothing.
    if (!saveFolderChoice_.Apply(S(folder), SaveFolder, PausedRunPlacesText())) return false;
    SendSaveFolderNotice(SourceFolder, SaveFolder);
    return true;
}

std::string TFAutoTrans::PausedRunPlacesText() const {
    // Only a paused run has earlier places worth naming.
    if (engine_->Place.Empty()) return {};
    int files = 0;
    std::string folders;
    for (const TSavePlace& place : engine_->Places()) {
        // Files that went over their originals are not counted; only files in a save folder are.
        if (place.Folder.empty()) continue;
        files += place.Files;
        folders += (folders.empty() ? "" : ", ") + place.Folder;
    }
    // Nothing went into a save folder, so there is nothing to tell.
    if (files == 0) return {};
    return "앞서 변환한 " + std::to_string(files) + "개는 " + folders +
           " 폴더에 저장했고, 예를 누르면 남은 파일은 원본파일 자리에 저장합니다.";
}

bool TFAutoTrans::OutputAllowed() const {
    return saveFolderChoice_.OutputAllowed(SaveFolder);
}

void TFAutoTrans::ReportNoOutput() const {
    if (SaveFolder.empty())
        MsgBox("저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.", mkWarning);
    else
        ReportMissingSaveFolder(SaveFolder);
}

bool TFAutoTrans::FormCloseQuery() {
    if (FolderMonitor) {
        // A close during a watch only ends the watch; a second close then closes the window.
        EndWatch();
        return false;
    }
    // A run under way refuses the close, and the position is not saved.
    if (Busy()) return false;
    // The client area's corner: what the window manager puts back exactly when the form is moved there.
    const QPoint corner = geometry().topLeft();
    // Saved as the client corner, the same kind of point FormShow restores with setGeometry.
    SaveFormPos("FAutoTrans", TPoint{corner.x(), corner.y()});
    return true;
}

void TFAutoTrans::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// --- file list ---------------------------------------------------------------------------------------

void TFAutoTrans::ToolButton1Click() {
    // Starts in the source folder; an empty result is a cancel and adds nothing.
    const QStringList files = ChooseFiles(Q(SourceFolder));
    if (files.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(S(f));
    AddFileEntries(paths);
    // With no save folder on disk, the operator is asked for one right away.
    if (!DirectoryExists(SaveFolder)) ToolButton2Click();
    // Files added to a folder list leave it one: its files keep their sub-folders below the save
    // folder, and an added file from outside the source folder goes into the save folder itself.
    if (ListMode != lmFolder) ListMode = lmFiles;
    // Once files are added, no folder can be added; ResetList enables the button again.
    AddFolderButton->setEnabled(false);
}

void TFAutoTrans::ToolButton4Click() {
    QString folder;
    // The dialog starts in the save folder, and its answer becomes the source folder even when
    // empty.
    SelectFolder(Q(SaveFolder), QStringLiteral("변환할 파일이 있는 폴더 선택"), this, folder);
    SourceFolder = S(folder);
    if (SourceFolder.empty()) return;
    SourceFolder = IncludeTrailingPathDelimiter(SourceFolder);
    std::vector<std::string> found;
    ListImageFiles(found, SourceFolder, true);
    AddFileEntries(found);
    // If the list is still empty, the mode and the buttons stay as they were.
    if (FileListBox->count() == 0) return;
    // Folder mode greys both add buttons, then asks for the save folder and mirrors the source's
    // sub-folders into it.
    ListMode = lmFolder;
    AddFilesButton->setEnabled(false);
    AddFolderButton->setEnabled(false);
    ToolButton2Click();
}

void TFAutoTrans::ToolButton3Click() {
    // While a run is paused the list cannot shrink, because the engine finds its place again among
    // the list's entries.
    if (!engine_->Place.Empty()) {
        MsgBox("작업을 일시 중단했으므로 삭제할 수 없습니다.", mkInfo);
        return;
    }
    // Walking from the end keeps the rows not yet visited at their numbers while items are taken
    // out.
    for (int i = FileListBox->count() - 1; i >= 0; --i)
        if (FileListBox->item(i)->isSelected()) delete FileListBox->takeItem(i);
    // An emptied list forgets its save folder and mode and enables both add buttons.
    if (FileListBox->count() == 0) ResetList();
}

void TFAutoTrans::ToolButton5Click() { RemoveMenu->popup(RemoveMenuButton->mapToGlobal(RemoveMenuButton->rect().bottomLeft())); }

void TFAutoTrans::N79Click(QAction* item) {
    if (!engine_->Place.Empty()) {
        MsgBox("작업을 일시 중단했으므로 삭제할 수 없습니다.", mkInfo);
        return;
    }
    const int tag = item->data().toInt();
    for (int i = FileListBox->count() - 1; i >= 0; --i) {
        // Rows count from 0, so tag 10 removes rows 0, 2, 4 and so on, the odd places counting
        // from one. With five files it leaves the second and the fourth.
        const bool remove = tag == 30 || (tag == 10 && i % 2 == 0) || (tag == 20 && i % 2 == 1);
        if (remove) delete FileListBox->takeItem(i);
    }
    // ResetList clears the folder and the mode. Both are put back when entries remain, while the
    // add buttons stay enabled either way.
    const std::string saveFolder = SaveFolder;
    const int listMode = ListMode;
    ResetList();
    if (FileListBox->count() > 0) {
        SaveFolder = saveFolder;
        ListMode = listMode;
    }
}

void TFAutoTrans::ResetList() {
    SaveFolder.clear();
    ListMode = lmNone;
    AddFilesButton->setEnabled(true);
    AddFolderButton->setEnabled(true);
}

// --- options -------------------------------------------------------------------------------------------

void TFAutoTrans::BitBtn4Click() {
    // The dialog is filled from Settings and, on OK, read back and saved; Cancel leaves Settings
    // as they were.
    WithOptionsDialog(this, options_, [this](TFOptions& dialog) {
        FillBatchOptions(dialog, Settings);
        if (dialog.exec() != QDialog::Accepted) return;
        try {
            // Throws before Settings are written, so the return in the handler also skips saving.
            ReadBatchOptions(dialog, Settings);
        } catch (const std::invalid_argument& e) {
            MsgBox(std::string("회전각도가 숫자가 아니어서 설정을 바꾸지 않았습니다.\n") + e.what(), mkError);
            return;
        }
        // Saving happens only after a read that did not throw.
        SaveEnvSettings(Settings);
    });
}

// --- keys and other events -----------------------------------------------------------------------------

bool TFAutoTrans::AppMessage(QObject* receiver, QKeyEvent* key) {
    // Only keys typed in this window: not in the options dialog, a name input or a message box.
    auto* widget = qobject_cast<QWidget*>(receiver);
    // A key whose receiver is no widget, or lies in another top-level window, is left alone.
    if (!widget || widget->window() != this) return false;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
        case Qt::Key_E: BitBtn2Click(); return true;
        case Qt::Key_H: BitBtn4Click(); return true;
        // K removes the selected entries; Ctrl+K opens the removal menu.
        case Qt::Key_K: ctrl ? ToolButton5Click() : ToolButton3Click(); return true;
        case Qt::Key_L: BitBtn3Click(); return true;
        case Qt::Key_O:
            // Each adds nothing while its button is greyed: a folder or files added here already set the
            // list's layout, which another folder would change under the files listed.
            if (ctrl) {
                if (AddFolderButton->isEnabled()) ToolButton4Click();
            } else if (AddFilesButton->isEnabled()) {
                ToolButton1Click();
            }
            return true;
        case Qt::Key_P:
        // P and S both open the save folder choice.
        case Qt::Key_S: ToolButton2Click(); return true;
        case Qt::Key_R:
            // Plain R is no command and goes on to the control.
            if (!ctrl) return false;
            ToolButton6Click();
            return true;
        default: return false;
    }
}

bool TFAutoTrans::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FileListBox->viewport() && e->type() == QEvent::MouseMove) {
        QListWidgetItem* item = FileListBox->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        // -2 stands for no row, the same value lastHintItem_ starts with.
        const int index = item ? FileListBox->row(item) : -2;
        // The tip is reset only when the pointer reaches another row; passing over empty space
        // keeps the last row remembered.
        if (item && index != lastHintItem_) {
            QToolTip::hideText();
            FileListBox->setToolTip(item->text());
            lastHintItem_ = index;
        }
    }
    if (e->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched)) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // A single printable character other than a digit or "." is swallowed. Keys with no text
        // or with control text, such as arrows, reach the combo.
        if (text.size() == 1 && text[0].isPrint() && !text[0].isDigit() && text[0] != QLatin1Char('.')) return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Whenever the engine calls this, queued events run in the middle of its work, a Stop click among
// them.
void TFAutoTrans::ProcessMessages() { QCoreApplication::processEvents(); }

void TFAutoTrans::FileStarted(int index, int count) {
    // The index is 0-based: index 2 of 5 shows "3/5" and fills the bar to 3 of 5.
    CountLabel->setText(QStringLiteral("%1/%2").arg(index + 1).arg(count));
    FileProgress->setMaximum(count);
    FileProgress->setValue(index + 1);
}

void TFAutoTrans::PageStarted(const std::string& label) { FileLabel->setText(Q(label)); }

// Sets the bar to 10 of whatever maximum it has at the time.
void TFAutoTrans::WatchStepStarted() { FileProgress->setValue(10); }

// --- the options dialog as Lumirun uses it ---------------------------------------------------------


void FillBatchOptions(TFOptions& d, const TEnvSettings& s) {
    FillOptionsDialog(d, s);
    // The view options belong to Lumidoc.
    for (QCheckBox* view : {d.CheckBox1, d.CheckBox4, d.CheckBox2, d.CheckBox3}) view->setEnabled(false);
}

void ReadBatchOptions(const TFOptions& d, TEnvSettings& s) {
    // s is assigned only after ReadOptionsDialog returns, so an exception leaves it as it was.
    s = ReadOptionsDialog(d, s, TOptionsDefaults{3, 4});
}

}  // namespace lumi
