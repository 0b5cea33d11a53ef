#pragma once
// TFOptions: the dialog in which the correction and view settings are edited ("환경 설정"). It only
// shows controls and keeps them consistent with each other; the caller fills it, shows it modally and
// reads it back on confirmation.

#include <QDialog>

#include "shared/Utils.h"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace lumi {

class TFOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFOptions(QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // "확 인"
    QPushButton* BitBtn2;  // "취 소"
    QComboBox* cbxResize;
    QComboBox* cbxDirection;
    QLineEdit* Edit1;  // spot width
    QLineEdit* Edit2;  // spot height
    QLineEdit* Edit12;  // bold level
    QLineEdit* Edit10;  // centre: horizontal line
    QLineEdit* Edit11;  // centre: vertical line
    QComboBox* ComboBox3;
    QLineEdit* Edit17;
    QComboBox* ComboBox4;
    QLineEdit* Edit18;
    QCheckBox* CheckBox6;  // outline
    QLabel* Label9;        // outline colour
    QLineEdit* Edit5;      // margins: left, top, right, bottom
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit3;  // rotate angle
    QLineEdit* Edit4;  // move distance
    QLineEdit* Edit9;  // scale percent
    QComboBox* ComboBox1;  // TIFF compression
    QLineEdit* Edit15;     // JPEG quality
    QComboBox* ComboBox2;  // paper kind
    QCheckBox* CheckBox5;  // scale to paper
    QLabel* Label16;
    QLabel* Label17;
    QLineEdit* Edit13;  // paper width
    QLineEdit* Edit14;  // paper height
    QCheckBox* CheckBox7;  // fixed areas
    QLabel* Label19;       // fixed-area colour
    QCheckBox* CheckBox1;  // invert
    QCheckBox* CheckBox4;  // anti-aliased
    QCheckBox* CheckBox2;  // cross line
    QCheckBox* CheckBox3;  // grid
    QLineEdit* Edit20;
    QLineEdit* Edit21;
    QLabel* Label26;  // grid colour
    QSlider* TrackBar1;
    QLabel* Label28;

    // A swatch's colour in the platform's order (red in the low byte), as the settings hold it.
    static int SwatchColor(const QLabel* swatch);
    static void SetSwatchColor(QLabel* swatch, int color);

    // The consistency handlers; each also runs once when the dialog is shown.
    void GridClick();
    void PaperChange();
    void TrackBarChange();
    void AlignChange();
    // Opens the colour dialog for a swatch (the colour changes when the choice is confirmed).
    void SwatchClick(QLabel* swatch);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The defaults of the two centring edits differ between the programs.
struct TOptionsDefaults {
    int CenterHorzLine = 10;
    int CenterVertLine = 10;
};

// The dialog's controls set from the settings, the view check boxes included (a program that does not
// show them disables them after). Only the controls: the dialog's handlers run when it shows.
void FillOptionsDialog(TFOptions& dialog, const TEnvSettings& settings);

// The dialog's values read back at once into a copy of Current, which the caller takes whole or not
// at all: an angle (Edit3) that is not a number raises std::invalid_argument before anything is read,
// so no value is half applied or stored. Every other edit that is not a decimal integer takes its
// default; JPEG quality is held to 1..100, the paper width and height to at least 1 and the grid line
// counts to at least 1. The view check boxes are read only while enabled (the other program disables
// them); the settings the dialog does not hold keep Current's values.
TEnvSettings ReadOptionsDialog(const TFOptions& dialog, const TEnvSettings& current, const TOptionsDefaults& defaults);

// Whether a typed character passes the dialog's key filters: backspace, tab, form feed, "." and the
// digits (1 to 8 only for the bold level).
bool OptionsKeyAllowed(QChar c, bool boldLevel);

// A window's one options dialog: when none is open (Open is null), makes one over Parent and runs Use
// with it, Open pointing at it meanwhile and null again after, however Use ends. When one is already
// open, does nothing (a second H while the dialog is up opens no second dialog).
template <class Use>
void WithOptionsDialog(QWidget* parent, TFOptions*& open, Use&& use) {
    if (open) return;
    TFOptions dialog(parent);
    struct TClear {
        TFOptions*& slot;
        ~TClear() { slot = nullptr; }
    } clear{open};
    open = &dialog;
    use(dialog);
}

}  // namespace lumi
