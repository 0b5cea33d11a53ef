/*
 * Maps a message kind onto a QMessageBox icon and button set, runs it modally and turns the
 * pressed button into the numeric result codes. The caption comes from a stored title, or the
 * display name while none is set.
 */
#include "platform/qt/QtMsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace lumi {

namespace {
QString& Title() {
    static QString title;
    return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title().isEmpty() ? QApplication::applicationDisplayName() : Title(); }

int QtMessageBox(const std::string& text, int kind) {
    // Without a QApplication (none, or only a core application) no box can be shown.
    if (kind < 0 || kind > 4 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
        case 1: icon = QMessageBox::Warning; break;
        case 2: icon = QMessageBox::Critical; break;
        case 3:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case 4:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        default: break;
    }
    // Over the topmost modal window (a full-screen editor stays on top of the others), else the active one.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(icon, ApplicationTitle(), QString::fromStdString(text), buttons, owner);
    switch (box.exec()) {
        case QMessageBox::Ok: return 1;
        case QMessageBox::Cancel: return 2;
        case QMessageBox::Yes: return 6;
        case QMessageBox::No: return 7;
        // Any other result falls back to the least committal answer of the kind: Cancel for kind
        // 4, No for kind 3, OK otherwise.
        default: return kind == 4 ? 2 : (kind == 3 ? 7 : 1);
    }
}

}  // namespace lumi
