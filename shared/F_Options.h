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

    QPushButton* BitBtn1 = nullptr;  // "확 인"
    QPushButton* BitBtn2 = nullptr;  // "취 소"
    QComboBox* cbxResize = nullptr;
    QComboBox* cbxDirection = nullptr;
    QLineEdit* Edit1 = nullptr;  // spot width
    QLineEdit* Edit2 = nullptr;  // spot height
    QLineEdit* Edit12 = nullptr;  // bold level
    QLineEdit* Edit10 = nullptr;  // centre: horizontal line
    QLineEdit* Edit11 = nullptr;  // centre: vertical line
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* Edit17 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QCheckBox* CheckBox6 = nullptr;  // outline
    QLabel* Label9 = nullptr;        // outline colour
    QLineEdit* Edit5 = nullptr;      // margins: left, top, right, bottom
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit3 = nullptr;  // rotate angle
    QLineEdit* Edit4 = nullptr;  // move distance
    QLineEdit* Edit9 = nullptr;  // scale percent
    QComboBox* ComboBox1 = nullptr;  // TIFF compression
    QLineEdit* Edit15 = nullptr;     // JPEG quality
    QComboBox* ComboBox2 = nullptr;  // paper kind
    QCheckBox* CheckBox5 = nullptr;  // scale to paper
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* Edit13 = nullptr;  // paper width
    QLineEdit* Edit14 = nullptr;  // paper height
    QCheckBox* CheckBox7 = nullptr;  // fixed areas
    QLabel* Label19 = nullptr;       // fixed-area colour
    QCheckBox* CheckBox1 = nullptr;  // invert
    QCheckBox* CheckBox4 = nullptr;  // anti-aliased
    QCheckBox* CheckBox2 = nullptr;  // cross line
    QCheckBox* CheckBox3 = nullptr;  // grid
    QLineEdit* Edit20 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLabel* Label26 = nullptr;  // grid colour
    QSlider* TrackBar1 = nullptr;
    QLabel* Label28 = nullptr;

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
