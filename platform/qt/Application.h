#pragma once
// TLumiApplication: the application object of both programs. It is the one place where every event
// is dispatched, so it carries the application-wide key handler and the default exception handler:
// an exception thrown by any handler is shown to the operator and the program goes on; none ever
// escapes into Qt.

#include <QApplication>
#include <functional>

class QKeyEvent;
class QTranslator;

namespace lumi {

class TLumiApplication : public QApplication {
    Q_OBJECT
public:
    TLumiApplication(int& argc, char** argv);

    // Called once per key press and once per key release (QKeyEvent::type tells which), before the
    // widget with the focus gets it. Return True to consume it.
    using TKeyHook = std::function<bool(QObject* receiver, QKeyEvent* event)>;
    void SetKeyHook(TKeyHook hook) { keyHook_ = std::move(hook); }

    // Shows an error's message; the default writes it to standard error.
    using TErrorHook = std::function<void(const QString& message)>;
    void SetErrorHook(TErrorHook hook) { errorHook_ = std::move(hook); }

    bool notify(QObject* receiver, QEvent* event) override;

    // Loads Qt's own Korean texts (file dialogs, the buttons of message boxes) from the system's Qt
    // translations; the interface is Korean whatever the locale. False when they are not installed.
    bool InstallKoreanTranslations();

    // The default exception handler: shows the message of the exception in flight.
    void HandleException() noexcept;

private:
    QTranslator* qtTranslator_ = nullptr;
    TKeyHook keyHook_;
    TErrorHook errorHook_;
};

}  // namespace lumi
