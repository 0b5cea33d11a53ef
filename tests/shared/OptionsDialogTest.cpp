#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "shared/F_Options.h"

using namespace lumi;

TEST(OptionsDialog, ControlsStayConsistent) {
    TFOptions d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("환경 설정"));
    EXPECT_EQ(d.size(), QSize(580, 500));
    EXPECT_EQ(d.ComboBox1->count(), 7);
    EXPECT_EQ(d.ComboBox2->itemText(5), QStringLiteral("사용자 정의(pixel)"));

    d.ComboBox2->setCurrentIndex(2);  // B4 preset
    d.Edit13->setText("100");
    d.show();  // the handlers run once on show
    EXPECT_EQ(d.Edit13->text(), "257");
    EXPECT_EQ(d.Edit14->text(), "364");
    EXPECT_FALSE(d.Edit13->isEnabled());
    d.ComboBox2->setCurrentIndex(5);
    EXPECT_TRUE(d.Edit13->isEnabled());
    EXPECT_EQ(d.Label16->text(), QStringLiteral("가로크기(pixel)"));
    EXPECT_EQ(d.Label17->text(), QStringLiteral("세로크기(pixel)"));
    EXPECT_EQ(d.Edit13->text(), "257") << "a user size keeps the texts";

    d.ComboBox3->setCurrentIndex(1);
    d.Edit17->setText("12");
    EXPECT_TRUE(d.Edit17->isEnabled());
    d.ComboBox3->setCurrentIndex(3);
    EXPECT_FALSE(d.Edit17->isEnabled());
    EXPECT_TRUE(d.Edit17->text().isEmpty()) << "cleared whenever disabled";

    d.CheckBox3->setChecked(true);
    EXPECT_TRUE(d.Edit20->isEnabled());
    d.CheckBox3->setChecked(false);
    EXPECT_FALSE(d.Edit21->isEnabled());

    d.TrackBar1->setValue(149);
    EXPECT_EQ(d.Label28->text(), "149");
    EXPECT_TRUE(d.Label28->styleSheet().contains("yellow"));
    d.TrackBar1->setValue(150);
    EXPECT_TRUE(d.Label28->styleSheet().contains("blue"));

    TFOptions::SetSwatchColor(d.Label9, 0x0000FF);  // red in the platform's order
    EXPECT_EQ(TFOptions::SwatchColor(d.Label9), 0x0000FF);
}

TEST(OptionsDialog, KeyFiltersDropAllButDigits) {
    TFOptions d;
    d.show();
    QTest::keyClicks(d.Edit12, "09a.5");
    EXPECT_EQ(d.Edit12->text(), ".");  // one character at most; 0, 9 and a dropped
    QTest::keyClicks(d.Edit1, "1x2.");
    EXPECT_EQ(d.Edit1->text(), "12.");
    EXPECT_TRUE(OptionsKeyAllowed(QChar(8), true));
    EXPECT_FALSE(OptionsKeyAllowed(QChar('9'), true));
}
