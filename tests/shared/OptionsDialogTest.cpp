/*
 * Builds the options dialog offscreen and works its widgets to check what the dialog's handlers
 * do. Paper presets fill and lock the size edits, combo and check box choices enable or clear
 * other edits, and the slider recolours its label. Key filters drop characters, and the layout
 * leaves every control its room inside the dialog without overlap. ReadOptionsDialog turns the
 * edits back into clamped settings. The handlers also run once on show(), so each test sets
 * controls before or after show() as its check needs.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <vector>

#include "shared/F_Options.h"
#include "tests/Waits.h"

using namespace lumi;

TEST(OptionsDialog, ControlsStayConsistent) {
    TFOptions d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("환경 설정"));
    EXPECT_GE(d.width(), 580);
    EXPECT_GE(d.height(), 500);
    // The combo item counts fix the indexes the tests rely on: in ComboBox2, 2 is a preset, 4 a
    // user size in millimetres and 5 a user size in pixels.
    EXPECT_EQ(d.ComboBox1->count(), 7);
    EXPECT_EQ(d.ComboBox2->itemText(5), QStringLiteral("사용자 정의(pixel)"));

    // The preset and the width 100 are both set before show(). The handlers that run on show then
    // overwrite the width with the preset's 257 by 364 and lock the edits.
    d.ComboBox2->setCurrentIndex(2);  // B4 preset
    d.Edit13->setText("100");
    d.show();  // the handlers run once on show
    EXPECT_EQ(d.Edit13->text(), "257");
    EXPECT_EQ(d.Edit14->text(), "364");
    EXPECT_FALSE(d.Edit13->isEnabled());
    // Index 5 unlocks the size edits and relabels them in pixels, but keeps the numbers the preset
    // wrote.
    d.ComboBox2->setCurrentIndex(5);
    EXPECT_TRUE(d.Edit13->isEnabled());
    EXPECT_EQ(d.Label16->text(), QStringLiteral("가로크기(pixel)"));
    EXPECT_EQ(d.Label17->text(), QStringLiteral("세로크기(pixel)"));
    EXPECT_EQ(d.Edit13->text(), "257") << "a user size keeps the texts";

    // ComboBox3 enables Edit17 at index 1 and disables it at index 3. The 12 typed while it was
    // enabled must be gone once it is disabled.
    d.ComboBox3->setCurrentIndex(1);
    d.Edit17->setText("12");
    EXPECT_TRUE(d.Edit17->isEnabled());
    d.ComboBox3->setCurrentIndex(3);
    EXPECT_FALSE(d.Edit17->isEnabled());
    EXPECT_TRUE(d.Edit17->text().isEmpty()) << "cleared whenever disabled";

    // CheckBox3 governs both grid edits: the test checks Edit20 after checking the box and Edit21
    // after clearing it.
    d.CheckBox3->setChecked(true);
    EXPECT_TRUE(d.Edit20->isEnabled());
    d.CheckBox3->setChecked(false);
    EXPECT_FALSE(d.Edit21->isEnabled());

    // 149 and 150 sit on either side of the value where the label's style switches from yellow to
    // blue. The label also shows the value as text.
    d.TrackBar1->setValue(149);
    EXPECT_EQ(d.Label28->text(), "149");
    EXPECT_TRUE(d.Label28->styleSheet().contains("yellow"));
    d.TrackBar1->setValue(150);
    EXPECT_TRUE(d.Label28->styleSheet().contains("blue"));

    // Both swatch calls are static, so the colour is kept on the label alone and read back from it
    // unchanged.
    TFOptions::SetSwatchColor(d.Label9, 0x0000FF);  // red in the platform's order
    EXPECT_EQ(TFOptions::SwatchColor(d.Label9), 0x0000FF);
}

TEST(OptionsDialog, KeyFiltersDropAllButDigits) {
    TFOptions d;
    d.show();
    QTest::keyClicks(d.Edit12, "09a.5");
    EXPECT_EQ(d.Edit12->text(), ".");  // one character at most; 0, 9 and a dropped
    // Edit1 drops the letter but keeps digits and the dot, so "1x2." becomes "12.".
    QTest::keyClicks(d.Edit1, "1x2.");
    EXPECT_EQ(d.Edit1->text(), "12.");
    // Code 8 is the backspace key. It passes in the mode where a digit is refused.
    EXPECT_TRUE(OptionsKeyAllowed(QChar(8), true));
    EXPECT_FALSE(OptionsKeyAllowed(QChar('9'), true));
}

// Every caption, edit, combo and check box gets at least the room its text needs at the platform's
// fonts, and no two of them overlap.
TEST(OptionsDialog, NothingIsClippedOrOverlaps) {
    TFOptions d;
    // The pixel captions are chosen before show() so the layout is checked with its longest size
    // captions in place.
    d.ComboBox2->setCurrentIndex(5);  // the longer size captions
    d.show();
    // Sizes and positions are final only once the window is exposed. Without this wait the checks
    // could read geometry from before layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, test::kHangMs));
    std::vector<QWidget*> controls;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        // Only widgets that show text or take input are checked. Containers are left out, since
        // they hold the others and would overlap them.
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractButton*>(w) || qobject_cast<QSlider*>(w);
        if (!control || !w->isVisible()) continue;
        controls.push_back(w);
        // Unnamed captions are traced by their text, so a failure still points at one widget.
        const QString name = w->objectName().isEmpty() ? w->property("text").toString() : w->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // horizontalAdvance is the width the caption's text needs in the label's own font. A
            // narrower label would cut off its text.
            EXPECT_GE(w->width(), label->fontMetrics().horizontalAdvance(label->text()));
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_GE(w->width(), combo->sizeHint().width());
        }
        // mapTo gives the widget's origin in dialog coordinates, so widgets inside nested
        // containers are compared in one frame.
        const QRect inDialog(w->mapTo(&d, QPoint(0, 0)), w->size());
        EXPECT_TRUE(d.rect().contains(inDialog));
    }
    // Each pair is compared once, with j starting after i, so 10 controls give 45 checks.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a(controls[i]->mapTo(&d, QPoint(0, 0)), controls[i]->size());
            const QRect b(controls[j]->mapTo(&d, QPoint(0, 0)), controls[j]->size());
            EXPECT_FALSE(a.intersects(b)) << controls[i]->objectName().toStdString() << " / "
                                          << controls[j]->objectName().toStdString();
        }
}

TEST(OptionsDialog, ReadBackIsHeldToSaneValues) {
    TFOptions d;
    // Index 4 leaves the size edits editable, so the width and height set below are the ones read
    // back.
    d.ComboBox2->setCurrentIndex(4);  // a user size in millimetres
    d.CheckBox3->setChecked(true);
    d.show();
    // Edit3 holds the rotation angle, which every case reads back as 1.5.
    d.Edit3->setText("1.5");
    struct TCase {
        const char* Quality;
        const char* Width;
        const char* Lines;
        int ExpectedQuality;
        int ExpectedWidth;
        int ExpectedHeight;
        int ExpectedLines;
    } cases[] = {
        {"0", "0", "0", 1, 1, 1, 1},
        {"250", "5", "3", 100, 5, 5, 3},
        {"", "", "", 80, 210, 297, 4},  // not numbers: the defaults
    };
    // Numbers out of range are clamped: 0 rises to 1 everywhere and quality 250 falls to 100.
    // Empty edits take the defaults: quality 80, size 210 by 297 and 4 grid lines.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Quality);
        d.Edit15->setText(c.Quality);
        d.Edit13->setText(c.Width);
        d.Edit14->setText(c.Width);
        d.Edit20->setText(c.Lines);
        d.Edit21->setText(c.Lines);
        // Fresh base settings and defaults on each call mean the result depends only on the edits
        // and the defaults.
        const TEnvSettings s = ReadOptionsDialog(d, TEnvSettings{}, TOptionsDefaults{});
        EXPECT_EQ(s.JpegQuality, c.ExpectedQuality);
        EXPECT_EQ(s.PaperWidth, c.ExpectedWidth);
        EXPECT_EQ(s.PaperHeight, c.ExpectedHeight);
        EXPECT_EQ(s.GridVertLines, c.ExpectedLines);
        EXPECT_EQ(s.GridHorzLines, c.ExpectedLines);
        EXPECT_FLOAT_EQ(s.RotateAngle, 1.5f);
    }
}
