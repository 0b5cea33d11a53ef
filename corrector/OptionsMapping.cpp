#include "corrector/OptionsMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <stdexcept>

#include "shared/F_Options.h"

namespace lumi {

namespace {

int IntOf(const QLineEdit* edit, int fallback) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

void SetInt(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

}  // namespace

void FillViewTransOptions(TFOptions& d, const TEnvSettings& s) {
    // The controls only; the dialog's own handlers run when it shows.
    const QSignalBlocker blockers[] = {QSignalBlocker(d.ComboBox2), QSignalBlocker(d.ComboBox3),
                                       QSignalBlocker(d.ComboBox4), QSignalBlocker(d.CheckBox3),
                                       QSignalBlocker(d.CheckBox6), QSignalBlocker(d.TrackBar1)};
    SetInt(d.Edit1, s.SpotWidth);
    SetInt(d.Edit2, s.SpotHeight);
    d.Edit3->setText(QString::number(static_cast<double>(s.RotateAngle), 'f', 2));
    SetInt(d.Edit4, s.MoveDistance);
    SetInt(d.Edit5, s.MarginLeft);
    SetInt(d.Edit6, s.MarginTop);
    SetInt(d.Edit7, s.MarginRight);
    SetInt(d.Edit8, s.MarginBottom);
    SetInt(d.Edit9, s.ScalePercent);
    SetInt(d.Edit10, s.CenterHorzLine);
    SetInt(d.Edit11, s.CenterVertLine);
    SetInt(d.Edit12, s.BoldLevel);
    SetInt(d.Edit13, s.PaperWidth);
    SetInt(d.Edit14, s.PaperHeight);
    SetInt(d.Edit15, s.JpegQuality);
    d.Edit17->setText(s.HorzAlignOffset > 0 ? QString::number(s.HorzAlignOffset) : QString());
    d.Edit18->setText(s.VertAlignOffset > 0 ? QString::number(s.VertAlignOffset) : QString());
    SetInt(d.Edit20, s.GridVertLines);
    SetInt(d.Edit21, s.GridHorzLines);
    d.ComboBox3->setCurrentIndex(s.HorzAlign);
    d.ComboBox4->setCurrentIndex(s.VertAlign);
    d.cbxResize->setCurrentIndex(s.SkewSizeMode / 10 - 1);
    d.cbxDirection->setCurrentIndex(s.WritingDirection / 100 - 1);
    d.ComboBox1->setCurrentIndex(s.TiffCompression / 10 - 1);
    d.ComboBox2->setCurrentIndex(s.PaperKind / 10 - 1);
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
    d.TrackBar1->setValue(s.WhiteThreshold);
}

TEnvSettings ReadViewTransOptions(const TFOptions& d, const TEnvSettings& current) {
    TEnvSettings s = current;
    s.SpotWidth = IntOf(d.Edit1, 9);
    s.SpotHeight = IntOf(d.Edit2, 9);
    bool ok = false;
    const double angle = d.Edit3->text().trimmed().toDouble(&ok);
    if (!ok) throw std::invalid_argument("'" + d.Edit3->text().toStdString() + "' is not a valid floating point value");
    s.RotateAngle = static_cast<float>(angle);
    s.MoveDistance = IntOf(d.Edit4, 20);
    s.MarginLeft = IntOf(d.Edit5, 30);
    s.MarginTop = IntOf(d.Edit6, 30);
    s.MarginRight = IntOf(d.Edit7, 20);
    s.MarginBottom = IntOf(d.Edit8, 20);
    s.ScalePercent = IntOf(d.Edit9, 2);
    s.CenterHorzLine = IntOf(d.Edit10, 10);
    s.CenterVertLine = IntOf(d.Edit11, 10);
    s.HorzAlign = d.ComboBox3->currentIndex();
    s.VertAlign = d.ComboBox4->currentIndex();
    s.HorzAlignOffset = IntOf(d.Edit17, 0);
    s.VertAlignOffset = IntOf(d.Edit18, 0);
    s.JpegQuality = std::clamp(IntOf(d.Edit15, 80), 1, 100);
    s.BoldLevel = IntOf(d.Edit12, 4);
    s.PaperWidth = std::max(IntOf(d.Edit13, 210), 1);
    s.PaperHeight = std::max(IntOf(d.Edit14, 297), 1);
    s.ScaleToPaper = d.CheckBox5->isChecked() ? 1 : 0;
    s.GridVertLines = std::max(IntOf(d.Edit20, 4), 1);
    s.GridHorzLines = std::max(IntOf(d.Edit21, 4), 1);
    s.GridColor = TFOptions::SwatchColor(d.Label26);
    s.OutlineColor = TFOptions::SwatchColor(d.Label9);
    s.FixedAreaColor = TFOptions::SwatchColor(d.Label19);
    s.SkewSizeMode = (d.cbxResize->currentIndex() + 1) * 10;
    s.WritingDirection = (d.cbxDirection->currentIndex() + 1) * 100;
    s.TiffCompression = (d.ComboBox1->currentIndex() + 1) * 10;
    s.PaperKind = (d.ComboBox2->currentIndex() + 1) * 10;
    s.Invert = d.CheckBox1->isChecked() ? 1 : 0;
    s.AntiAliased = d.CheckBox4->isChecked() ? 1 : 0;
    s.CrossLine = d.CheckBox2->isChecked() ? 1 : 0;
    s.ShowGrid = d.CheckBox3->isChecked() ? 1 : 0;
    s.ShowOutline = d.CheckBox6->isChecked() ? 1 : 0;
    s.ShowFixed = d.CheckBox7->isChecked() ? 1 : 0;
    s.WhiteThreshold = d.TrackBar1->value();
    return s;
}

}  // namespace lumi

namespace lumi {

bool StoreParam(TEnvSettings& s, int tag, int intValue, float floatValue) {
    switch (tag) {
        case ptSpotWidth: s.SpotWidth = intValue; return false;
        case ptSpotHeight: s.SpotHeight = intValue; return false;
        case ptMarginLeft: s.MarginLeft = std::max(intValue, 1); return true;
        case ptMarginTop: s.MarginTop = std::max(intValue, 1); return true;
        case ptMarginRight: s.MarginRight = std::max(intValue, 1); return true;
        case ptMarginBottom: s.MarginBottom = std::max(intValue, 1); return true;
        case ptRotateAngle: s.RotateAngle = floatValue; return false;
        case ptMoveDistance: s.MoveDistance = intValue; return false;
        default: return false;
    }
}

bool ParamKeyAllowed(char32_t c, int tag) {
    if ((c >= U'0' && c <= U'9') || c == 8 || c == 13) return true;
    return c == U'.' && tag == ptRotateAngle;
}

void ClampMargins(TEnvSettings& s) {
    for (int* margin : {&s.MarginLeft, &s.MarginTop, &s.MarginRight, &s.MarginBottom}) *margin = std::max(*margin, 1);
}

}  // namespace lumi
