/*
 * Builds the print range dialog: four radio choices in one button group, whose ids are the
 * TPrintRange values. ItemIndex reads the checked id.
 */
#include "corrector/F_PrintRange.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumi {

TFPrintRange::TFPrintRange(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("인쇄 범위 설정"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("인쇄 범위"), this);
    auto* choices = new QVBoxLayout(box);
    RadioGroup1 = new QButtonGroup(this);
    const char* captions[] = {"모든 파일", "선택(체크) 파일", "현재 파일", "현재 페이지"};
    for (int i = 0; i < 4; ++i) {
        auto* choice = new QRadioButton(QString::fromUtf8(captions[i]), box);
        // The id is the caption's index, and the captions follow TPrintRange's order 0 to 3, so
        // checkedId gives the enum value directly.
        RadioGroup1->addButton(choice, i);
        choices->addWidget(choice);
    }
    // One choice is checked from the start, so ItemIndex has an answer even when the user changes
    // nothing.
    RadioGroup1->button(prCurrentFile)->setChecked(true);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    auto* BitBtn1 = new QPushButton(QStringLiteral("확 인"), this);
    auto* BitBtn2 = new QPushButton(QStringLiteral("취 소"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's preferred size.
    setFixedSize(sizeHint());
}

int TFPrintRange::ItemIndex() const { return RadioGroup1->checkedId(); }

}  // namespace lumi
