/*
 * Builds and runs the page-number dialog: a fixed-width panel of font, style, position, pattern
 * and numbering controls beside a preview of one page. The constructor copies the caller's page
 * into page_ and wires the controls. The first non-spontaneous show fills the font list and loads
 * the stored "ipn" value through Settings, ParseIpn and ApplySettings. Preview and Run both read
 * the controls through Settings and check the pattern first: Preview stamps a copy of page_, and
 * Run hands a TStampJob to TStampEngine. running_ and closeAfterRun_ let reject turn a close
 * during a run into a stop request, with the close carried out once Run returns.
 */
#include "corrector/tools/F_InsPageNum.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "corrector/tools/RunInputs.h"
#include "corrector/tools/StampText.h"
#include "corrector/tools/ToolRunError.h"
#include "corrector/view/ImageScrollBox.h"
#include "platform/BusyCursor.h"
#include "platform/Platform.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// Style and alignment buttons stay down when pressed; the alignment buttons are made exclusive by
// the button groups built in the constructor.
QToolButton* ToggleButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setMinimumSize(28, 26);
    return button;
}

// The validator and the two-character limit hold typed values to whole numbers from 0 to 99.
QLineEdit* PercentEdit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(2);
    edit->setValidator(new QIntValidator(0, 99, edit));
    edit->setMaximumWidth(48);
    return edit;
}

}  // namespace

TFInsPageNum::TFInsPageNum(const TInsPageNumInput& input, QWidget* parent)
    : QDialog(parent),
      input_(input),
      page_(std::make_unique<TDibGraphic>()),
      fontCombo_(new QComboBox(this)),
      sizeCombo_(new QComboBox(this)),
      boldButton_(ToggleButton(QStringLiteral("B"), this)),
      italicButton_(ToggleButton(QStringLiteral("I"), this)),
      underlineButton_(ToggleButton(QStringLiteral("U"), this)),
      strikeButton_(ToggleButton(QStringLiteral("S"), this)),
      leftButton_(ToggleButton(QStringLiteral("좌"), this)),
      centerButton_(ToggleButton(QStringLiteral("중"), this)),
      rightButton_(ToggleButton(QStringLiteral("우"), this)),
      topButton_(ToggleButton(QStringLiteral("상"), this)),
      bottomButton_(ToggleButton(QStringLiteral("하"), this)),
      patternEdit_(new QLineEdit(QStringLiteral("- {P} -"), this)),
      firstEdit_(new QLineEdit(QStringLiteral("1"), this)),
      stepEdit_(new QLineEdit(QStringLiteral("1"), this)),
      xEdit_(PercentEdit(QStringLiteral("50"), this)),
      yEdit_(PercentEdit(QStringLiteral("90"), this)),
      fromFirst_(new QRadioButton(QStringLiteral("처음"), this)),
      fromCurrent_(new QRadioButton(QStringLiteral("현재"), this)),
      preview_(new TImageScrollBox(this)),
      runButton_(new QPushButton(QStringLiteral("실행"), this)),
      previewButton_(new QPushButton(QStringLiteral("보기"), this)),
      progressBar_(new QProgressBar(this)),
      progress_(progressBar_) {
    setWindowTitle(QStringLiteral("페이지 번호 넣기"));
    resize(885, 640);
    // With no page from the caller, page_ stays an empty graphic. Font then passes 0 as the page's
    // dpi, and the preview shows that empty graphic.
    if (input_.Page) page_->Assign(input_.Page);
    input_.Page = nullptr;  // the dialog works on its own copy

    fontCombo_->setMaxVisibleItems(30);
    // Editable, so any size can be typed. Settings stores the text exactly as it stands.
    sizeCombo_->setEditable(true);
    for (const char* size : {"5", "8", "10", "15", "20", "25", "30", "35", "40", "45", "50"})
        sizeCombo_->addItem(QString::fromLatin1(size));
    sizeCombo_->setCurrentText(QStringLiteral("10"));
    // The defaults are centre and bottom, matching the X 50 and Y 90 the percent fields start
    // with, and numbering from the first entry.
    centerButton_->setChecked(true);
    bottomButton_->setChecked(true);
    fromFirst_->setChecked(true);
    // QButtonGroup is exclusive by default, so only one of left, centre and right, and one of top
    // and bottom, is down at a time.
    auto* horz = new QButtonGroup(this);
    for (QToolButton* b : {leftButton_, centerButton_, rightButton_}) horz->addButton(b);
    auto* vert = new QButtonGroup(this);
    for (QToolButton* b : {topButton_, bottomButton_}) vert->addButton(b);
    // An alignment button puts its anchor (10, 50 or 90 percent) into the X or Y field.
    const auto anchor = [](QLineEdit* edit, const char* value) { edit->setText(QString::fromLatin1(value)); };
    // Only a click writes the anchor. Typing into X or Y leaves the buttons as they are, so the
    // fields can differ from the button shown down.
    connect(leftButton_, &QToolButton::clicked, this, [=, this] { anchor(xEdit_, "10"); });
    connect(centerButton_, &QToolButton::clicked, this, [=, this] { anchor(xEdit_, "50"); });
    connect(rightButton_, &QToolButton::clicked, this, [=, this] { anchor(xEdit_, "90"); });
    connect(topButton_, &QToolButton::clicked, this, [=, this] { anchor(yEdit_, "10"); });
    connect(bottomButton_, &QToolButton::clicked, this, [=, this] { anchor(yEdit_, "90"); });
    // Style and font changes restyle the pattern field at once, so it shows the chosen face.
    for (QToolButton* b : {boldButton_, italicButton_, underlineButton_, strikeButton_})
        connect(b, &QToolButton::toggled, this, [this] { UpdatePatternFont(); });
    connect(fontCombo_, &QComboBox::currentTextChanged, this, [this] { UpdatePatternFont(); });

    // The controls' panel (Panel1) beside the preview.
    auto* panel = new QWidget(this);
    auto* form = new QGridLayout(panel);
    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("글꼴"), panel), row, 0);
    form->addWidget(fontCombo_, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("크기"), panel), row, 0);
    form->addWidget(sizeCombo_, row++, 1);
    auto* styles = new QHBoxLayout;
    for (QToolButton* b : {boldButton_, italicButton_, underlineButton_, strikeButton_}) styles->addWidget(b);
    styles->addStretch();
    form->addLayout(styles, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("위치"), panel), row, 0);
    auto* places = new QHBoxLayout;
    for (QToolButton* b : {leftButton_, centerButton_, rightButton_}) places->addWidget(b);
    places->addSpacing(12);
    for (QToolButton* b : {topButton_, bottomButton_}) places->addWidget(b);
    places->addStretch();
    form->addLayout(places, row++, 1, 1, 3);
    auto* anchors = new QHBoxLayout;
    anchors->addWidget(new QLabel(QStringLiteral("X(%)"), panel));
    anchors->addWidget(xEdit_);
    anchors->addWidget(new QLabel(QStringLiteral("Y(%)"), panel));
    anchors->addWidget(yEdit_);
    anchors->addStretch();
    form->addLayout(anchors, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("표시문자열"), panel), row, 0);
    form->addWidget(patternEdit_, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("시작"), panel), row, 0);
    form->addWidget(firstEdit_, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("증가"), panel), row, 0);
    form->addWidget(stepEdit_, row++, 1);
    auto* start = new QGroupBox(QStringLiteral("시작이미지"), panel);
    auto* startRow = new QHBoxLayout(start);
    startRow->addWidget(fromFirst_);
    startRow->addWidget(fromCurrent_);
    form->addWidget(start, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton_);
    buttons->addWidget(runButton_);
    form->addLayout(buttons, row++, 0, 1, 4);
    form->addWidget(progressBar_, row++, 0, 1, 4);
    form->setRowStretch(row, 1);
    // The fixed width means resizing the dialog only grows the preview, which is added with
    // stretch 1.
    panel->setFixedWidth(300);
    // The bar is shown only from the start of Run on.
    progressBar_->hide();

    preview_->SetZoomMode(zmFitToPage);
    preview_->SetCentered(true);
    preview_->SetAntiAliased(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(preview_, 1);

    // Without autoDefault, Enter in a field presses neither Preview nor Run.
    previewButton_->setAutoDefault(false);
    runButton_->setAutoDefault(false);
    connect(previewButton_, &QPushButton::clicked, this, [this] { Preview(); });
    connect(runButton_, &QPushButton::clicked, this, [this] { Run(); });
    preview_->setFocus();
}

TFInsPageNum::~TFInsPageNum() = default;

void TFInsPageNum::Execute(const TInsPageNumInput& input, QWidget* parent) {
    {
        // The inner scope destroys the dialog before the opener is activated.
        TFInsPageNum dialog(input, parent);
        dialog.exec();
    }
    if (parent) parent->activateWindow();  // as after the other tools: the opener has the keyboard again
}

// Every field is copied as its text. Numbers are parsed only in Preview and Run, so a field that
// does not parse is still stored exactly as typed.
TPageNumberSettings TFInsPageNum::Settings() const {
    TPageNumberSettings s;
    s.FontName = fontCombo_->currentText().toStdString();
    s.Size = sizeCombo_->currentText().toStdString();
    s.Bold = boldButton_->isChecked();
    s.Italic = italicButton_->isChecked();
    s.Underline = underlineButton_->isChecked();
    s.StrikeOut = strikeButton_->isChecked();
    s.Left = leftButton_->isChecked();
    s.Center = centerButton_->isChecked();
    s.Right = rightButton_->isChecked();
    s.Top = topButton_->isChecked();
    s.Bottom = bottomButton_->isChecked();
    s.XPercent = xEdit_->text().toStdString();
    s.YPercent = yEdit_->text().toStdString();
    s.Pattern = patternEdit_->text().toStdString();
    s.First = firstEdit_->text().toStdString();
    s.Step = stepEdit_->text().toStdString();
    // Start is 1 for the current entry and 0 for the first; ApplySettings and Run read it the same
    // way.
    s.Start = fromCurrent_->isChecked() ? 1 : 0;
    return s;
}

void TFInsPageNum::ApplySettings(const TPageNumberSettings& s) {
    // A stored font this machine lacks leaves the index unchanged (-1 after showEvent's fill),
    // which triggers showEvent's fallback.
    const int font = fontCombo_->findText(QString::fromStdString(s.FontName));
    if (font >= 0) fontCombo_->setCurrentIndex(font);
    sizeCombo_->setCurrentText(QString::fromStdString(s.Size));
    boldButton_->setChecked(s.Bold);
    italicButton_->setChecked(s.Italic);
    underlineButton_->setChecked(s.Underline);
    strikeButton_->setChecked(s.StrikeOut);
    // The buttons of a group are exclusive: a stored "all up" leaves the one that was down.
    for (auto [button, down] : {std::pair{leftButton_, s.Left}, {centerButton_, s.Center}, {rightButton_, s.Right},
                                {topButton_, s.Top}, {bottomButton_, s.Bottom}})
        if (down) button->setChecked(true);
    xEdit_->setText(QString::fromStdString(s.XPercent));
    yEdit_->setText(QString::fromStdString(s.YPercent));
    patternEdit_->setText(QString::fromStdString(s.Pattern));
    firstEdit_->setText(QString::fromStdString(s.First));
    stepEdit_->setText(QString::fromStdString(s.Step));
    (s.Start == 1 ? fromCurrent_ : fromFirst_)->setChecked(true);
}

void TFInsPageNum::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show raised by the program, as by exec, reloads the fonts and "ipn". A spontaneous
    // show, such as the window system restoring the window, keeps what the user has set.
    if (event->spontaneous()) return;
    // Blocked so that filling and selecting fonts does not call UpdatePatternFont on each change;
    // it runs once near the end.
    const QSignalBlocker block(fontCombo_);
    fontCombo_->clear();
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@'))) families << family;
    families.sort();
    fontCombo_->addItems(families);
    // No selection yet, so an index still below zero after loading means no stored font was found.
    fontCombo_->setCurrentIndex(-1);
    if (const auto stored = LoadIpn()) {
        // The current controls are ParseIpn's starting values.
        TPageNumberSettings settings = Settings();
        ParseIpn(*stored, settings);
        ApplySettings(settings);
    }
    if (fontCombo_->currentIndex() < 0) {
        // No stored font the machine has: the pattern field's own font.
        const int own = fontCombo_->findText(QFontInfo(patternEdit_->font()).family());
        fontCombo_->setCurrentIndex(own >= 0 ? own : 0);
    }
    UpdatePatternFont();
    // The preview starts with the unstamped page; Preview later replaces it with a stamped copy.
    preview_->AssignGraphic(*page_);
}

// Esc and the window's close come here (QDialog's close handling calls it); the controls are kept in "ipn".
void TFInsPageNum::reject() {
    // Closing mid-run only asks the engine to stop. Run calls close once it returns, which comes
    // back here with running_ false and saves the controls then.
    if (running_) {
        closeAfterRun_ = true;
        progress_.RequestStop();
        return;
    }
    // Saved before the base class closes the dialog, so the next opening shows the same controls.
    SaveIpn(IpnValue(Settings()));
    QDialog::reject();
}

void TFInsPageNum::UpdatePatternFont() {
    // Starts from the field's own font, so its point size never changes; only the family and
    // styles follow the controls. An empty combo text, as while the list is being filled, keeps
    // the current family.
    QFont font = patternEdit_->font();
    if (!fontCombo_->currentText().isEmpty()) font.setFamily(fontCombo_->currentText());
    font.setBold(boldButton_->isChecked());
    font.setItalic(italicButton_->isChecked());
    font.setUnderline(underlineButton_->isChecked());
    font.setStrikeOut(strikeButton_->isChecked());
    patternEdit_->setFont(font);
}

TStampFont TFInsPageNum::Font() const {
    // An empty page gives 0 as its horizontal dpi; otherwise the page's XDpi goes to StampFontOf
    // with the screen's vertical logical dpi.
    return StampFontOf(Settings(), page_->IsEmpty() ? 0 : page_->XDpi(), Platform().ScreenLogicalDpiY());
}

void TFInsPageNum::Preview() {
    const TPageNumberSettings s = Settings();
    // Both Preview and Run stop on a pattern that CheckPattern rejects.
    if (!CheckPattern(s.Pattern)) return;
    // The stamp goes on a fresh copy, so page_ stays clean and repeated previews never pile
    // numbers on one another.
    TDibGraphic copy;
    copy.Assign(page_.get());
    // Only the first number is drawn: the First field read through IntOr with 1 as its fallback,
    // formatted by the pattern.
    DrawPageNumber(copy, PageNumberText(s.Pattern, IntOr(s.First, 1)), Font(), PlacementOf(s), TQtStampRenderer());
    preview_->AssignGraphic(copy);
}

void TFInsPageNum::Run() {
    // A Run reached while one is already under way returns at once.
    if (running_) return;
    const TPageNumberSettings s = Settings();
    if (!CheckPattern(s.Pattern)) return;
    TStampJob job;
    job.Files = input_.Files;
    // When starting from the current entry, -1 (no current entry) becomes 0. For example,
    // CurrentEntry 4 starts at entry 4, and CurrentEntry -1 starts at the first entry.
    job.StartEntry = s.Start == 1 ? std::max(input_.CurrentEntry, 0) : 0;
    job.ListMode = input_.ListMode;
    job.SourceFolder = input_.SourceFolder;
    job.SaveFolder = input_.SaveFolder;
    job.Save = input_.Save;
    job.Pattern = s.Pattern;
    job.First = IntOr(s.First, 1);
    job.Step = IntOr(s.Step, 1);
    job.Font = Font();
    job.Placement = PlacementOf(s);
    // Checked before anything on screen changes, so a missing save folder leaves the dialog as it
    // was.
    if (!HasSaveFolder(job)) {
        MsgBox("저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.", mkWarning);
        return;
    }

    // From here until the flags are reset, reject only requests a stop, and both buttons are
    // disabled so neither can start more work.
    running_ = true;
    runButton_->setEnabled(false);
    previewButton_->setEnabled(false);
    // Clears any stop request left from an earlier run before this one begins.
    progress_.ClearStop();
    progressBar_->show();
    bool finished = false;
    TStampResult result;
    {
        // The busy cursor lasts for the engine run and any error box it raises.
        TBusyCursorScope busy;
        try {
            const TQtStampRenderer renderer;
            result = TStampEngine(progress_, renderer).Run(job);
            // finished is set only when the engine returns normally. After an error box, the bar
            // stays shown and no skipped list appears.
            finished = true;
        } catch (const EToolRunError& e) {
            MsgBox(ToolErrorText("", e), mkError);
        } catch (const std::exception& e) {
            MsgBox(e.what(), mkError);
        }
    }
    running_ = false;
    runButton_->setEnabled(true);
    previewButton_->setEnabled(true);
    if (finished) {
        progressBar_->hide();
        // result.Skipped names the entries the engine left unstamped; WarnSkipped lists them under
        // the message.
        WarnSkipped("다른 파일의 입력이나 출력을 덮어쓰게 되므로 다음 파일에는 번호를 넣지 않았습니다.", result.Skipped);
    }
    // A close requested mid-run is carried out now. It goes through reject with running_ false, so
    // the controls are saved then.
    if (closeAfterRun_) close();
}

}  // namespace lumi
