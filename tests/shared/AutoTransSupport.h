#pragma once
// Helpers of the batch window's tests: message boxes and folder dialogs answered, fixtures, waits.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <functional>
#include <string>
#include <vector>

#include "image/Canvas.h"
#include "image/Stream.h"
#include "image/TiffGraphic.h"
#include "shared/SelectDir.h"
#include "shared/Utils.h"
#include "tests/TiffPages.h"

namespace lumi::test {

// Records every message box; answers questions with QuestionAnswer (No unless set) and every other
// box with OK. Restores the previous hook when it goes.
class TMessages {
public:
    TMessages() {
        previous_ = SetMsgBoxHook([this](const std::string& text, TMsgKind kind) {
            Shown.push_back(text);
            return kind == mkYesNo || kind == mkYesNoCancel ? QuestionAnswer : idOk;
        });
    }
    ~TMessages() { SetMsgBoxHook(previous_); }
    TMessages(const TMessages&) = delete;
    TMessages& operator=(const TMessages&) = delete;
    std::vector<std::string> Shown;
    int QuestionAnswer = idNo;

private:
    TMsgBoxHook previous_;
};

// Answers every folder dialog with Folder.
class TFolderAnswer {
public:
    explicit TFolderAnswer(const std::string& folder) {
        SetSelectFolderHook([folder](const QString&, const QString&) { return QString::fromStdString(folder); });
    }
    ~TFolderAnswer() { SetSelectFolderHook(nullptr); }
    TFolderAnswer(const TFolderAnswer&) = delete;
    TFolderAnswer& operator=(const TFolderAnswer&) = delete;
};

// A TIFF of Pages white 1-bit pages of 120 x 90.
inline void WriteBilevelTiff(const std::string& path, int pages) {
    WriteTiffPages(path, pages, [](int, TTiffGraphic& page) {
        page.NewImage(120, 90, pxBilevel, nullptr, 300, 300);
        page.Canvas().FillRect({0, 0, 120, 90});  // white
    });
}

// Lets events run until Done holds or Ms milliseconds have passed; returns Done.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace lumi::test
