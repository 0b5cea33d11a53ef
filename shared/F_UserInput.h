#pragma once
// TFUserInput: the small dialog that asks for a name ("폴더 이름").

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace lumi {

class TFUserInput : public QDialog {
    Q_OBJECT
public:
    explicit TFUserInput(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;  // "확 인": confirms when the text is not empty
    QPushButton* Button2 = nullptr;  // "취 소"

    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows TFUserInput modally with Text in its edit. True and Text = the edit's text when confirmed,
// else False and Text unchanged. Mode 72 is plain entry (the only mode the programs use).
bool InputText(int mode, QString& text);

}  // namespace lumi
