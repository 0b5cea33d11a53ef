#pragma once
// Helpers of the batch window's tests: message boxes and folder dialogs answered, fixtures, waits, a
// shown window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "image/Canvas.h"
#include "image/Stream.h"
#include "image/TiffGraphic.h"
#include "shared/SelectDir.h"
#include "shared/Utils.h"
#include "tests/TiffPages.h"
#include "tests/Waits.h"

namespace lumi::test {

// Records every message box; answers questions with QuestionAnswer (No unless set) and every other
// box with OK. OnShown, when set, runs while the box is up. Restores the previous hook when it goes.
class TMessages {
public:
    TMessages() {
        previous_ = SetMsgBoxHook([this](const std::string& text, TMsgKind kind) {
            Shown.push_back(text);
            if (OnShown) OnShown(text);
            return kind == mkYesNo || kind == mkYesNoCancel ? QuestionAnswer : idOk;
        });
    }
    ~TMessages() { SetMsgBoxHook(previous_); }
    TMessages(const TMessages&) = delete;
    TMessages& operator=(const TMessages&) = delete;
    std::vector<std::string> Shown;
    int QuestionAnswer = idNo;
    std::function<void(const std::string& text)> OnShown;
    // The text of the last box, empty when none was shown.
    std::string Last() const { return Shown.empty() ? std::string() : Shown.back(); }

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

// The bytes of a file; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The width of a TIFF's first page and its number of pages; 0 when it cannot be read.
inline int FirstPageWidth(const std::string& path) {
    TTiffGraphic page;
    try {
        page.LoadFromFile(path);
    } catch (const std::exception&) {
        return 0;
    }
    return page.Width();
}
inline int PageCount(const std::string& path) {
    try {
        TTiffGraphic tiff;
        TFileStream s(path, TFileMode::fmOpenRead);
        return tiff.ImageCount(s);
    } catch (const std::exception&) {
        return 0;
    }
}

inline void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(target, &press);
}

// Runs Action once, as soon as the file named Name is being corrected by a run.
class TDuringFile {
public:
    TDuringFile(const TFAutoTrans& form, const char* name, std::function<void()> action) {
        QObject::connect(&poll_, &QTimer::timeout, [this, &form, name = QString::fromUtf8(name), action] {
            if (done_ || !form.Busy() || form.FileLabel->text() != name) return;
            done_ = true;
            action();
        });
        poll_.start(0);
    }

private:
    QTimer poll_;
    bool done_ = false;
};

// Answers each folder dialog by its caption: the folder to scan, the folder to watch, else the save folder.
class TFoldersByCaption {
public:
    TFoldersByCaption(const std::string& scan, const std::string& watch, const std::string& save) {
        SetSelectFolderHook([=](const QString&, const QString& caption) {
            if (caption == QStringLiteral("변환할 파일이 있는 폴더 선택")) return QString::fromStdString(scan);
            if (caption == QStringLiteral("감시할 폴더 선택")) return QString::fromStdString(watch);
            return QString::fromStdString(save);
        });
    }
    ~TFoldersByCaption() { SetSelectFolderHook(nullptr); }
    TFoldersByCaption(const TFoldersByCaption&) = delete;
    TFoldersByCaption& operator=(const TFoldersByCaption&) = delete;
};

// A shown batch window with one step (rotate by 90), its save folder "out" below a private folder, and
// the folders of the programs put back after.
struct TWindowFixture : ::testing::Test {
    TTempDir dir;
    TMessages messages;
    TFAutoTrans form;
    TWindowFixture() {
        std::filesystem::create_directory(dir.Path() / "out");
        SaveFolder = dir.File("out") + "/";
        form.show();
        form.StepButtons[9]->click();
    }
    ~TWindowFixture() override {
        SourceFolder.clear();
        SaveFolder.clear();
    }
    void List(const std::vector<std::string>& names) {
        for (const std::string& name : names) form.AddFileEntry(dir.File(name));
        form.ListMode = lmFiles;
    }
    bool Idle() const {
        return form.StartButton->isEnabled() && form.OptionsButton->isEnabled() &&
               form.StopExitButton->text().startsWith(QStringLiteral("종 료")) && !form.Busy();
    }
};

}  // namespace lumi::test
