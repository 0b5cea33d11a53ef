/*
 * Dispatches every event through notify, offering widget key events to the key hook first and
 * turning any exception into a message for the error hook or standard error. The Korean translator
 * is installed at most once.
 */
#include "platform/qt/Application.h"

#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <exception>

namespace lumi {

TLumiApplication::TLumiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TLumiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // Key presses and releases pass here once (Qt walks the parent chain inside the dispatch).
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && keyHook_ &&
            receiver->isWidgetType()) {
            // A consumed key skips QApplication::notify, so no widget receives it.
            if (keyHook_(receiver, static_cast<QKeyEvent*>(event))) return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return false;
    }
}

bool TLumiApplication::InstallKoreanTranslations() {
    if (qtTranslator_) return true;
    auto* translator = new QTranslator(this);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load leaves qtTranslator_ null, so a later call tries again.
        delete translator;
        return false;
    }
    installTranslator(translator);
    qtTranslator_ = translator;
    return true;
}

void TLumiApplication::HandleException() noexcept {
    QString message;
    try {
        // Must run inside a catch block: the rethrow picks the message by the exception's type.
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        if (errorHook_)
            errorHook_(message);
        else
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    } catch (...) {
        // A throwing error hook still gets the message printed.
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
}

}  // namespace lumi
