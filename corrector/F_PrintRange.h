#pragma once
// TFPrintRange: the small dialog that asks what to print.

#include <QDialog>

class QButtonGroup;

namespace lumi {

enum TPrintRange : int {
    prAllFiles = 0,      // "모든 파일"
    prCheckedFiles = 1,  // "선택(체크) 파일"
    prCurrentFile = 2,   // "현재 파일" (chosen at first)
    prCurrentPage = 3,   // "현재 페이지"
};

class TFPrintRange : public QDialog {
    Q_OBJECT
public:
    explicit TFPrintRange(QWidget* owner);
    QButtonGroup* RadioGroup1 = nullptr;  // "인쇄 범위"
    int ItemIndex() const;
};

}  // namespace lumi
