/*
 * Tests two hooks of the application object. An exception thrown from an event handler goes to the
 * error hook as its message, whether the event is sent or posted, and the run goes on. The key
 * hook is called once for each key press and release sent to a widget, and returning true keeps
 * the key from the widget. Each test clears its hook at the end.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>

#include "platform/qt/Application.h"

using namespace lumi;

namespace {

class TThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("disk full");
        return QObject::event(e);
    }
};

// This relies on the one TLumiApplication that main creates for the whole run.
TLumiApplication& App() { return *static_cast<TLumiApplication*>(QCoreApplication::instance()); }

}  // namespace

TEST(Application, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    QStringList shown;
    App().SetErrorHook([&](const QString& m) { shown << m; });
    TThrowingObject obj;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&obj, &e);
    // The posted copy is delivered by processEvents, so the queued path reaches the error hook as
    // well.
    QCoreApplication::postEvent(&obj, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    App().SetErrorHook(nullptr);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("disk full"), QStringLiteral("disk full")}));
}

TEST(Application, KeyHookSeesEachKeyPressAndReleaseOnceAndMayConsumeIt) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    layout->addWidget(edit);
    int calls = 0;
    App().SetKeyHook([&](QObject*, QKeyEvent* k) {
        ++calls;
        return k->key() == Qt::Key_E;
    });
    QKeyEvent unhandled(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);  // the edit ignores it: goes to parents
    QCoreApplication::sendEvent(edit, &unhandled);
    QKeyEvent consumed(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    QCoreApplication::sendEvent(edit, &consumed);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier);  // releases pass the hook too
    QCoreApplication::sendEvent(edit, &release);
    App().SetKeyHook(nullptr);
    EXPECT_EQ(calls, 3);
    // The consumed E press never reached the edit, so no text was typed.
    EXPECT_TRUE(edit->text().isEmpty()) << "a consumed key does not reach the widget";
}
