/*
 * Builds the fixed-size name dialog and runs it modally. The confirm button and Enter in the edit
 * both go through Button1Click, which accepts only when the text is not empty; cancel rejects.
 * InputText puts the caller's text in the edit and selects it, so typing replaces it, and copies
 * the edit back only when the dialog was accepted.
 */
#include "shared/F_UserInput.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace lumi {

TFUserInput::TFUserInput(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("폴더 이름"));
    setFixedSize(171, 68);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(30);
    Edit1->setGeometry(8, 8, 155, 21);
    // Hangul input is the input method's business; a plain-text hint lets it pick its own mode.
    Edit1->setInputMethodHints(Qt::ImhNoPredictiveText);
    Edit1->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("확 인"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 38, 75, 23);
    // Neither button is auto-default, so neither becomes the dialog's default button on focus;
    // Enter is handled by the edit's filter below, which keeps the empty-text check.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("취 소"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(88, 38, 75, 23);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFUserInput::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFUserInput::Button1Click() {
    // With an empty text the dialog simply stays open, with no message.
    if (!Edit1->text().isEmpty()) accept();
}

bool TFUserInput::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the edit is consumed and acts as the confirm button.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool InputText(int /*mode*/, QString& text) {
    TFUserInput dialog;
    dialog.Edit1->setText(text);
    dialog.Edit1->selectAll();
    // Any other ending, whether cancel or closing the window, returns false and leaves Text as the
    // caller gave it.
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.Edit1->text();
    return true;
}

}  // namespace lumi
