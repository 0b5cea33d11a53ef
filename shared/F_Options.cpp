/*
 * Builds the options dialog TFOptions and moves settings between its controls and TEnvSettings.
 * The constructor creates grouped edits, combos and check boxes, three colour swatches and a
 * white-level slider. It sizes these from their fonts, lays them out in two columns, and connects
 * handlers that keep dependent controls enabled. An event filter opens a colour dialog on a swatch
 * click and drops characters a numeric edit does not accept. FillOptionsDialog writes settings
 * into the controls with their signals blocked, and showEvent then runs every handler once so
 * enabled states and captions match. ReadOptionsDialog turns the controls back into a copy of the
 * current settings, using fallbacks for unreadable numbers and coded values for the combos.
 */
#include "correction/PageMargins.h"
#include "shared/F_Options.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <stdexcept>

namespace lumi {

namespace {

void SetEditInt(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

// Parented to its group box; maxLength also sets the edit's width in SizeEdit.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const char* item : items) c->addItem(QString::fromUtf8(item));
    return c;
}

// No parent here: adding the label to a group's grid reparents it into that group.
QLabel* Caption(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// A group box laid out as a grid; the groups are placed by the dialog's layout, so that every caption,
// combo and edit gets the room its font needs.
QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setObjectName(QLatin1String(name));
    // The layout installs itself on g, where Grid reads it back.
    new QGridLayout(g);
    return g;
}

// Valid only for boxes made by Group, whose layout is a QGridLayout.
QGridLayout* Grid(QGroupBox* g) { return static_cast<QGridLayout*>(g->layout()); }

// An edit wide enough for MaxLength digits (and never narrower than a few), not stretched wider.
void SizeEdit(QLineEdit* e) {
    // For maxLength 4: the width of five zeros plus 12 pixels; a maxLength of 1 or 2 is treated as
    // 3, giving four zeros.
    const int digits = std::max(e->maxLength(), 3);
    const int width = e->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) + 12;
    e->setMinimumWidth(width);
    e->setMaximumWidth(2 * width);
}

// A colour swatch: its caption on the colour, with room around it.
void SizeSwatch(QLabel* swatch) {
    swatch->setAlignment(Qt::AlignCenter);
    // 16 pixels wider and 6 taller than the caption.
    swatch->setMinimumSize(swatch->fontMetrics().horizontalAdvance(swatch->text()) + 16,
                           swatch->fontMetrics().height() + 6);
}

}  // namespace

// Code values 8, 9 and 12 and the dot always pass; the bold-level edit takes only the digits 1 to
// 8, every other edit any decimal digit.
bool OptionsKeyAllowed(QChar c, bool boldLevel) {
    const ushort u = c.unicode();
    if (u == 8 || u == 9 || u == 12 || c == QLatin1Char('.')) return true;
    if (boldLevel) return u >= '1' && u <= '8';
    return u >= '0' && u <= '9';
}

// The colour lives in a dynamic property on the label; a label never given one reads 0.
int TFOptions::SwatchColor(const QLabel* swatch) { return swatch->property("SwatchColor").toInt(); }

void TFOptions::SetSwatchColor(QLabel* swatch, int color) {
    swatch->setProperty("SwatchColor", color);
    // Red in the low byte, green in the next, blue in the third: 0x0000FF is red and 0xFF0000 is
    // blue.
    const QColor c(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

// Every child is parented to the dialog or one of its group boxes, so Qt deletes them with the
// dialog.
TFOptions::TFOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FOptions"));
    setWindowTitle(QStringLiteral("환경 설정"));

    auto* g1 = Group(this, "GroupBox1", "[ 기울기 보정 ]");
    cbxResize = MakeCombo(g1, "cbxResize", {"크기 고정", "크기 증가"});
    cbxDirection = MakeCombo(g1, "cbxDirection", {"가로 쓰기", "세로 쓰기"});
    Grid(g1)->addWidget(Caption("회전후 문서크기"), 0, 0);
    Grid(g1)->addWidget(cbxResize, 1, 0);
    Grid(g1)->addWidget(Caption("문서 형태"), 2, 0);
    Grid(g1)->addWidget(cbxDirection, 3, 0);

    auto* g2 = Group(this, "GroupBox2", "[ 잡티제거 ]");
    Edit1 = MakeEdit(g2, "Edit1", 4);
    Edit2 = MakeEdit(g2, "Edit2", 4);
    Grid(g2)->addWidget(Caption("가로크기(pixel)"), 0, 0);
    Grid(g2)->addWidget(Caption("세로크기(pixel)"), 0, 1);
    Grid(g2)->addWidget(Edit1, 1, 0);
    Grid(g2)->addWidget(Edit2, 1, 1);

    auto* g3 = Group(this, "GroupBox3", "[ 진하게 하기 ]");
    Edit12 = MakeEdit(g3, "Edit12", 1);
    Grid(g3)->addWidget(Caption("진하기 정도(1~8)"), 0, 0);
    Grid(g3)->addWidget(Edit12, 0, 1);

    auto* g4 = Group(this, "GroupBox4", "[ 가운데 정렬 ]");
    Edit10 = MakeEdit(g4, "Edit10", 4);
    Edit11 = MakeEdit(g4, "Edit11", 4);
    ComboBox3 = MakeCombo(g4, "ComboBox3", {"가운데정렬", "왼쪽기준", "오른쪽기준", "정렬안함"});
    ComboBox4 = MakeCombo(g4, "ComboBox4", {"가운데정렬", "위쪽기준", "아래쪽기준", "정렬안함"});
    Edit17 = MakeEdit(g4, "Edit17", 4);
    Edit18 = MakeEdit(g4, "Edit18", 4);
    Grid(g4)->addWidget(Caption("가로선 검정색(px)"), 0, 0);
    Grid(g4)->addWidget(Caption("세로선 검정색(px)"), 0, 1, 1, 2);
    Grid(g4)->addWidget(Edit10, 1, 0);
    Grid(g4)->addWidget(Edit11, 1, 1, 1, 2);
    Grid(g4)->addWidget(Caption("정렬"), 2, 0);
    Grid(g4)->addWidget(ComboBox3, 2, 1);
    Grid(g4)->addWidget(Edit17, 3, 0);
    Grid(g4)->addWidget(Caption("pixel"), 3, 1);
    Grid(g4)->addWidget(Caption("기준"), 4, 0);
    Grid(g4)->addWidget(ComboBox4, 4, 1);
    Grid(g4)->addWidget(Edit18, 5, 0);
    Grid(g4)->addWidget(Caption("pixel"), 5, 1);

    auto* g5 = Group(this, "GroupBox5", "[ 여백(테두리) ]");
    CheckBox6 = new QCheckBox(QStringLiteral("테두리선 보기"), g5);
    CheckBox6->setObjectName(QStringLiteral("CheckBox6"));
    Label9 = new QLabel(QStringLiteral("선색"), g5);
    Label9->setObjectName(QStringLiteral("Label9"));
    Edit5 = MakeEdit(g5, "Edit5", 3);
    Edit6 = MakeEdit(g5, "Edit6", 3);
    Edit7 = MakeEdit(g5, "Edit7", 3);
    Edit8 = MakeEdit(g5, "Edit8", 3);
    Grid(g5)->addWidget(CheckBox6, 0, 0, 1, 2);
    Grid(g5)->addWidget(Label9, 0, 2);
    const char* marginCaptions[] = {"좌(mm)", "상(mm)", "우(mm)", "하(mm)"};
    QLineEdit* margins[] = {Edit5, Edit6, Edit7, Edit8};
    for (int i = 0; i < 4; ++i) {
        Grid(g5)->addWidget(Caption(marginCaptions[i]), 1, i);
        Grid(g5)->addWidget(margins[i], 2, i);
    }

    auto* g6 = Group(this, "GroupBox6", "[ 이미지 회전/이동/크기 ]");
    Edit3 = MakeEdit(g6, "Edit3", 5);
    Edit4 = MakeEdit(g6, "Edit4", 3);
    Edit9 = MakeEdit(g6, "Edit9", 3);
    Grid(g6)->addWidget(Caption("회전각도"), 0, 0);
    Grid(g6)->addWidget(Caption("이동(mm)"), 0, 1);
    Grid(g6)->addWidget(Caption("확대/축소(%)"), 0, 2);
    Grid(g6)->addWidget(Edit3, 1, 0);
    Grid(g6)->addWidget(Edit4, 1, 1);
    Grid(g6)->addWidget(Edit9, 1, 2);

    auto* g10 = Group(this, "GroupBox10", "[ 저장 압축 방식 ]");
    ComboBox1 = MakeCombo(g10, "ComboBox1", {"원본과 같게", "Group3", "Group4", "Deflate", "JPEG", "Packbits", "LZW"});
    Edit15 = MakeEdit(g10, "Edit15", 3);
    Grid(g10)->addWidget(Caption("TIF 압축"), 0, 0);
    Grid(g10)->addWidget(ComboBox1, 1, 0);
    Grid(g10)->addWidget(Caption("JPG압축(1-100)"), 2, 0);
    Grid(g10)->addWidget(Edit15, 3, 0);

    auto* g9 = Group(this, "GroupBox9", "[ 문서(용지) 크기 ]");
    ComboBox2 = MakeCombo(g9, "ComboBox2",
                          {"A4  210-297(mm)", "A5  148-210(mm)", "B4  257-364(mm)", "B5  182-257(mm)",
                           "사용자 정의(mm)", "사용자 정의(pixel)"});
    CheckBox5 = new QCheckBox(QStringLiteral("이미지크기 변경"), g9);
    CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
    Label16 = new QLabel(g9);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label17 = new QLabel(g9);
    Label17->setObjectName(QStringLiteral("Label17"));
    Edit13 = MakeEdit(g9, "Edit13", 5);
    Edit14 = MakeEdit(g9, "Edit14", 5);
    Grid(g9)->addWidget(Caption("용지종류"), 0, 0);
    Grid(g9)->addWidget(ComboBox2, 1, 0);
    Grid(g9)->addWidget(CheckBox5, 2, 0);
    Grid(g9)->addWidget(Label16, 0, 1);
    Grid(g9)->addWidget(Edit13, 1, 1);
    Grid(g9)->addWidget(Label17, 0, 2);
    Grid(g9)->addWidget(Edit14, 1, 2);

    auto* g11 = Group(this, "GroupBox11", "[ 기타 옵션 ]");
    CheckBox7 = new QCheckBox(QStringLiteral("설정된 고정영역 보이기"), g11);
    CheckBox7->setObjectName(QStringLiteral("CheckBox7"));
    Label19 = new QLabel(QStringLiteral("선색"), g11);
    Label19->setObjectName(QStringLiteral("Label19"));
    CheckBox1 = new QCheckBox(QStringLiteral("반전된 이미지로 보기"), g11);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox4 = new QCheckBox(QStringLiteral("부드럽게 보기(AntiAlised)"), g11);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox2 = new QCheckBox(QStringLiteral("십자선 보기"), g11);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("격자 보기(Grid)"), g11);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Edit20 = MakeEdit(g11, "Edit20", 2);
    Edit21 = MakeEdit(g11, "Edit21", 2);
    Label26 = new QLabel(QStringLiteral("선색"), g11);
    Label26->setObjectName(QStringLiteral("Label26"));
    Grid(g11)->addWidget(CheckBox7, 0, 0, 1, 2);
    Grid(g11)->addWidget(Label19, 0, 2);
    Grid(g11)->addWidget(CheckBox1, 1, 0, 1, 3);
    Grid(g11)->addWidget(CheckBox4, 2, 0, 1, 3);
    Grid(g11)->addWidget(CheckBox2, 3, 0, 1, 3);
    Grid(g11)->addWidget(CheckBox3, 4, 0, 1, 3);
    Grid(g11)->addWidget(Caption("세로선수"), 5, 0);
    Grid(g11)->addWidget(Caption("가로선수"), 5, 1);
    Grid(g11)->addWidget(Edit20, 6, 0);
    Grid(g11)->addWidget(Edit21, 6, 1);
    Grid(g11)->addWidget(Label26, 6, 2);

    auto* g8 = Group(this, "GroupBox8", "[ 회색(칼러) 흰색처리 ]");
    Label28 = new QLabel(g8);
    Label28->setObjectName(QStringLiteral("Label28"));
    Label28->setAlignment(Qt::AlignCenter);
    Label28->setAutoFillBackground(true);
    TrackBar1 = new QSlider(Qt::Horizontal, g8);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 255);
    TrackBar1->setPageStep(10);
    Grid(g8)->addWidget(Label28, 0, 0);
    Grid(g8)->addWidget(TrackBar1, 1, 0);

    BitBtn1 = new QPushButton(QStringLiteral("확 인"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("취 소"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Run after every edit exists, so each one gets its width from its maxLength.
    for (QLineEdit* e : findChildren<QLineEdit*>()) SizeEdit(e);
    for (QLabel* swatch : {Label9, Label19, Label26}) SizeSwatch(swatch);
    // Inside the groups every control keeps to the left of its cell; the white level's bar and value fill theirs.
    for (QGroupBox* g : findChildren<QGroupBox*>()) {
        for (int i = 0; i < g->layout()->count(); ++i) {
            QLayoutItem* item = g->layout()->itemAt(i);
            // TrackBar1 and Label28 keep their default alignment, so they fill their cells.
            if (item->widget() != TrackBar1 && item->widget() != Label28) item->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The size captions change with the paper kind: room for the longer one.
    for (QLabel* size : {Label16, Label17})
        size->setMinimumWidth(size->fontMetrics().horizontalAdvance(QStringLiteral("세로크기(pixel)")) + 4);

    // Left: the skew, spot and darken groups side by side, then the margin, rotation, paper and white
    // groups; right: centring, compression and the other options; the buttons under both.
    auto* top = new QHBoxLayout;
    top->addWidget(g1);
    auto* spotAndBold = new QVBoxLayout;
    spotAndBold->addWidget(g2);
    spotAndBold->addWidget(g3);
    top->addLayout(spotAndBold);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    // The left column stacks the margin, rotation, paper and white-level groups under the top row,
    // with a stretch below.
    for (QGroupBox* g : {g5, g6, g9, g8}) left->addWidget(g);
    left->addStretch();
    auto* right = new QVBoxLayout;
    for (QGroupBox* g : {g4, g10, g11}) right->addWidget(g);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    // Stretch factors 2:1, so the left column takes two thirds of any extra width.
    columns->addLayout(left, 2);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    // Installed on the dialog as its top-level layout.
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns);
    whole->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    connect(CheckBox3, &QCheckBox::toggled, this, &TFOptions::GridClick);
    connect(CheckBox6, &QCheckBox::toggled, this, &TFOptions::GridClick);
    // Changing the paper kind refills the paper size edits and their captions.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TFOptions::PaperChange);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFOptions::TrackBarChange);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &TFOptions::AlignChange);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TFOptions::AlignChange);
    for (QLabel* swatch : {Label9, Label19, Label26}) {
        SetSwatchColor(swatch, 0);
        // Mouse releases on the swatches are caught by eventFilter to open the colour dialog.
        swatch->installEventFilter(this);
    }
    // Key presses on every edit go through eventFilter's digit check.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
    // A fixed-size dialog, at least 580 x 500 and as large as the platform's fonts need.
    setFixedSize(sizeHint().expandedTo(QSize(580, 500)));
}

// Runs after the base show so enabled states and captions match the values FillOptionsDialog set
// with signals blocked.
void TFOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    GridClick();
    PaperChange();
    AlignChange();
    TrackBarChange();
}

void TFOptions::GridClick() {
    // The grid line counts can be edited only while the grid box is checked.
    Edit20->setEnabled(CheckBox3->isChecked());
    Edit21->setEnabled(CheckBox3->isChecked());
}

void TFOptions::PaperChange() {
    const int index = ComboBox2->currentIndex();
    // Indices 0 to 3 take their sizes from kPaperPresets and lock the edits; any other index
    // unlocks them and keeps their text.
    const bool preset = index >= 0 && index <= 3;
    Edit13->setEnabled(!preset);
    Edit14->setEnabled(!preset);
    if (preset) {
        Edit13->setText(QString::number(kPaperPresets[index].Width));
        Edit14->setText(QString::number(kPaperPresets[index].Height));
    }
    // Index 5 switches both captions to pixels; every other index shows millimetres.
    const QString unit = index == 5 ? QStringLiteral("pixel") : QStringLiteral("mm");
    Label16->setText(QStringLiteral("가로크기(%1)").arg(unit));
    Label17->setText(QStringLiteral("세로크기(%1)").arg(unit));
}

void TFOptions::TrackBarChange() {
    const int level = TrackBar1->value();
    Label28->setText(QString::number(level));
    // The caption shows the level on a grey of that level, in blue from 150 up and in yellow
    // below.
    Label28->setStyleSheet(QStringLiteral("background-color: rgb(%1,%1,%1); color: %2;")
                               .arg(level)
                               .arg(level >= 150 ? QStringLiteral("blue") : QStringLiteral("yellow")));
}

void TFOptions::AlignChange() {
    // The offset edit is active only for combo index 1 or 2; otherwise it is disabled and cleared,
    // so ReadOptionsDialog reads it as 0.
    const auto follow = [](QComboBox* combo, QLineEdit* edit) {
        const bool on = combo->currentIndex() == 1 || combo->currentIndex() == 2;
        edit->setEnabled(on);
        if (!on) edit->clear();
    };
    follow(ComboBox3, Edit17);
    follow(ComboBox4, Edit18);
}

void TFOptions::SwatchClick(QLabel* swatch) {
    const int c = SwatchColor(swatch);
    // Opens on the current colour; a cancelled dialog returns an invalid colour and the swatch
    // stays unchanged.
    const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
    // Packed back as red, green and blue in the low three bytes.
    if (chosen.isValid()) SetSwatchColor(swatch, chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

bool TFOptions::eventFilter(QObject* watched, QEvent* event) {
    // A release on a swatch is consumed after the colour dialog closes; releases elsewhere go on
    // to the base filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QLabel* swatch : {Label9, Label19, Label26})
            if (watched == swatch) {
                SwatchClick(swatch);
                return true;
            }
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only a single printable character is checked, so keys without text or with control text
        // pass; Edit12 uses the 1-to-8 rule, and returning true drops the key.
        if (text.size() == 1 && text[0].isPrint() && !OptionsKeyAllowed(text[0], watched == Edit12)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// The edit's text as a decimal integer, or Fallback when it is not one.
int IntOf(const QLineEdit* edit, int fallback) {
    bool ok = false;
    // Surrounding spaces are ignored; empty or non-numeric text gives the fallback.
    const int value = edit->text().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

// Bounds ReadOptionsDialog clamps the JPEG quality, paper sizes and grid line counts to.
constexpr int kMinJpegQuality = 1;
constexpr int kMaxJpegQuality = 100;
constexpr int kMinPaperSize = 1;
constexpr int kMinGridLines = 1;

}  // namespace

// Blocking keeps PaperChange from overwriting the paper edits with preset sizes while they are
// filled, and keeps the other handlers from running midway; the blockers release when the function
// returns.
void FillOptionsDialog(TFOptions& d, const TEnvSettings& s) {
    // The controls only; the dialog's own handlers run when it shows.
    const QSignalBlocker blockers[] = {QSignalBlocker(d.ComboBox2), QSignalBlocker(d.ComboBox3),
                                       QSignalBlocker(d.ComboBox4), QSignalBlocker(d.CheckBox3),
                                       QSignalBlocker(d.CheckBox6), QSignalBlocker(d.TrackBar1)};
    SetEditInt(d.Edit1, s.SpotWidth);
    SetEditInt(d.Edit2, s.SpotHeight);
    // Two decimals, so 1.5 shows as 1.50.
    d.Edit3->setText(QString::number(static_cast<double>(s.RotateAngle), 'f', 2));
    SetEditInt(d.Edit4, s.MoveDistance);
    SetEditInt(d.Edit5, s.MarginLeft);
    SetEditInt(d.Edit6, s.MarginTop);
    SetEditInt(d.Edit7, s.MarginRight);
    SetEditInt(d.Edit8, s.MarginBottom);
    SetEditInt(d.Edit9, s.ScalePercent);
    SetEditInt(d.Edit10, s.CenterHorzLine);
    SetEditInt(d.Edit11, s.CenterVertLine);
    SetEditInt(d.Edit12, s.BoldLevel);
    SetEditInt(d.Edit13, s.PaperWidth);
    SetEditInt(d.Edit14, s.PaperHeight);
    SetEditInt(d.Edit15, s.JpegQuality);
    // A zero or negative offset shows as an empty edit.
    d.Edit17->setText(s.HorzAlignOffset > 0 ? QString::number(s.HorzAlignOffset) : QString());
    d.Edit18->setText(s.VertAlignOffset > 0 ? QString::number(s.VertAlignOffset) : QString());
    SetEditInt(d.Edit20, s.GridVertLines);
    SetEditInt(d.Edit21, s.GridHorzLines);
    d.ComboBox3->setCurrentIndex(s.HorzAlign);
    d.ComboBox4->setCurrentIndex(s.VertAlign);
    // Combo codes are stored as multiples: SkewSizeMode 10 or 20 selects index 0 or 1,
    // WritingDirection 100 or 200 likewise, and TiffCompression and PaperKind step by 10 from 10.
    d.cbxResize->setCurrentIndex(s.SkewSizeMode / 10 - 1);
    d.cbxDirection->setCurrentIndex(s.WritingDirection / 100 - 1);
    d.ComboBox1->setCurrentIndex(s.TiffCompression / 10 - 1);
    d.ComboBox2->setCurrentIndex(s.PaperKind / 10 - 1);
    // Each box is checked only for a stored 1.
    d.CheckBox5->setChecked(s.ScaleToPaper == 1);
    d.CheckBox1->setChecked(s.Invert == 1);
    d.CheckBox4->setChecked(s.AntiAliased == 1);
    d.CheckBox2->setChecked(s.CrossLine == 1);
    d.CheckBox3->setChecked(s.ShowGrid == 1);
    d.CheckBox6->setChecked(s.ShowOutline == 1);
    d.CheckBox7->setChecked(s.ShowFixed == 1);
    TFOptions::SetSwatchColor(d.Label26, s.GridColor);
    TFOptions::SetSwatchColor(d.Label9, s.OutlineColor);
    TFOptions::SetSwatchColor(d.Label19, s.FixedAreaColor);
    // QSlider clamps the value to its 0 to 255 range.
    d.TrackBar1->setValue(s.WhiteThreshold);
}


// Starts from Current, so settings the dialog does not show keep their values.
TEnvSettings ReadOptionsDialog(const TFOptions& d, const TEnvSettings& current, const TOptionsDefaults& defaults) {
    bool ok = false;
    const double angle = d.Edit3->text().trimmed().toDouble(&ok);
    if (!ok) throw std::invalid_argument("'" + d.Edit3->text().toStdString() + "' is not a valid floating point value");
    TEnvSettings s = current;
    s.SpotWidth = IntOf(d.Edit1, 9);
    s.SpotHeight = IntOf(d.Edit2, 9);
    s.RotateAngle = static_cast<float>(angle);
    s.MoveDistance = IntOf(d.Edit4, 20);
    s.MarginLeft = IntOf(d.Edit5, 30);
    s.MarginTop = IntOf(d.Edit6, 30);
    s.MarginRight = IntOf(d.Edit7, 20);
    s.MarginBottom = IntOf(d.Edit8, 20);
    s.ScalePercent = IntOf(d.Edit9, 2);
    s.CenterHorzLine = IntOf(d.Edit10, defaults.CenterHorzLine);
    s.CenterVertLine = IntOf(d.Edit11, defaults.CenterVertLine);
    s.HorzAlign = d.ComboBox3->currentIndex();
    s.VertAlign = d.ComboBox4->currentIndex();
    // A cleared or disabled offset edit reads as 0.
    s.HorzAlignOffset = IntOf(d.Edit17, 0);
    s.VertAlignOffset = IntOf(d.Edit18, 0);
    // Clamped to 1 to 100: 0 becomes 1 and 150 becomes 100.
    s.JpegQuality = std::clamp(IntOf(d.Edit15, 80), kMinJpegQuality, kMaxJpegQuality);
    s.BoldLevel = IntOf(d.Edit12, 4);
    // Paper sizes and grid line counts are at least 1; empty edits give 210 by 297 and 4 lines
    // each.
    s.PaperWidth = std::max(IntOf(d.Edit13, 210), kMinPaperSize);
    s.PaperHeight = std::max(IntOf(d.Edit14, 297), kMinPaperSize);
    s.ScaleToPaper = d.CheckBox5->isChecked() ? 1 : 0;
    s.GridVertLines = std::max(IntOf(d.Edit20, 4), kMinGridLines);
    s.GridHorzLines = std::max(IntOf(d.Edit21, 4), kMinGridLines);
    s.GridColor = TFOptions::SwatchColor(d.Label26);
    s.OutlineColor = TFOptions::SwatchColor(d.Label9);
    s.FixedAreaColor = TFOptions::SwatchColor(d.Label19);
    // Inverse of FillOptionsDialog's codes: index 0 gives 10 or 100, index 1 gives 20 or 200.
    s.SkewSizeMode = d.cbxResize->currentIndex() * 10 + 10;
    s.WritingDirection = d.cbxDirection->currentIndex() * 100 + 100;
    s.TiffCompression = d.ComboBox1->currentIndex() * 10 + 10;
    s.PaperKind = d.ComboBox2->currentIndex() * 10 + 10;
    s.ShowOutline = d.CheckBox6->isChecked() ? 1 : 0;
    s.ShowFixed = d.CheckBox7->isChecked() ? 1 : 0;
    s.WhiteThreshold = d.TrackBar1->value();
    // A view box is stored only while enabled; a disabled box leaves the current value in place.
    const auto view = [](const QCheckBox* box, int& setting) {
        if (box->isEnabled()) setting = box->isChecked() ? 1 : 0;
    };
    view(d.CheckBox1, s.Invert);
    view(d.CheckBox4, s.AntiAliased);
    view(d.CheckBox2, s.CrossLine);
    view(d.CheckBox3, s.ShowGrid);
    return s;
}

}  // namespace lumi
