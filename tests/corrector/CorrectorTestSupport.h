#pragma once
// Helpers of the main window's tests: message boxes recorded instead of shown, and small TIFF files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "image/Colors.h"
#include "image/TiffGraphic.h"
#include "shared/SaveRules.h"
#include "shared/SelectDir.h"
#include "shared/Utils.h"

namespace lumi::test {

// Records every MsgBox text for its lifetime and answers OK, and QuestionAnswer to a yes/no question.
class TMsgBoxRecorder {
public:
    TMsgBoxRecorder() {
        previous_ = SetMsgBoxHook([this](const std::string& text, TMsgKind kind) {
            Texts.push_back(text);
            if (OnShow) OnShow();
            return kind == mkYesNo || kind == mkYesNoCancel ? QuestionAnswer : idOk;
        });
    }
    ~TMsgBoxRecorder() { SetMsgBoxHook(previous_); }
    TMsgBoxRecorder(const TMsgBoxRecorder&) = delete;
    TMsgBoxRecorder& operator=(const TMsgBoxRecorder&) = delete;
    std::vector<std::string> Texts;
    std::function<void()> OnShow;
    int QuestionAnswer = idYes;

private:
    TMsgBoxHook previous_;
};

// The folders of the save rules, restored when the object goes.
class TFoldersScope {
public:
    TFoldersScope(const std::string& source, const std::string& save)
        : source_(SourceFolder), save_(SaveFolder) {
        SourceFolder = source;
        SaveFolder = save;
    }
    ~TFoldersScope() {
        SourceFolder = source_;
        SaveFolder = save_;
    }

private:
    std::string source_, save_;
};

// A page whose rows carry its number, so pages can be told apart.
inline std::unique_ptr<TTiffGraphic> NumberedPage(int number, TImageFormat format = pxBilevel, int width = 64,
                                                  int height = 48) {
    auto page = std::make_unique<TTiffGraphic>();
    page->NewImage(width, height, format, nullptr, 200, 200);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = page->ScanLine(y);
        for (int x = 0; x < page->BytesPerScanLine(); ++x)
            row[x] = static_cast<std::uint8_t>((x * 7 + y + number * 31) & 0xFF);
    }
    return page;
}

// Writes a TIFF of Count numbered pages (one page: a single-image file).
inline void WriteTiff(const std::string& path, int count, TImageFormat format = pxBilevel, int firstNumber = 1) {
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    for (int i = 0; i < count; ++i) pages.push_back(NumberedPage(firstNumber + i, format));
    TSaveSettings settings;
    SaveTiffPages(count, [&](int i) -> TDibGraphic& { return *pages[i]; }, path, settings);
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number the rows of a numbered page carry.
inline int PageNumberOf(const TDibGraphic& page) {
    return ((page.ScanLine(0)[0] + 256) % 256) / 31;  // x = 0, y = 0: number * 31 mod 256
}

// The smallest rectangle holding every black pixel of a page, right and bottom exclusive (empty for none).
inline TRect BlackBox(const TDibGraphic& page) {
    TRect box{page.Width(), page.Height(), 0, 0};
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (page.GetPixel(x, y) == kBlack)
                box = TRect{std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                            std::max(box.Bottom, y + 1)};
    return box.IsEmpty() ? TRect{} : box;
}

// Pages equal in size and in every pixel's colour.
inline bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.GetPixel(x, y) == b.GetPixel(x, y))) return false;
    return true;
}

// Lets posted events (deferred paints, queued slots, focus changes) run.
inline void SettleEvents() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

// A key as the operator presses it in the active window, then the events it posts.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, key, mods);
    SettleEvents();
}

// A test of the main window: a settings store holding only empty folders (a window starts without a save
// folder), the save rules' folders restored, message boxes recorded, and the folder chooser answering
// saveFolder.
class TWindowTest : public ::testing::Test {
protected:
    TTempDir dir;
    TFoldersScope folders{"", ""};
    TMsgBoxRecorder boxes;
    std::string saveFolder;  // what the folder chooser answers

    void SetUp() override {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        std::filesystem::remove_all(std::filesystem::path(config.toStdString()) / "Norvale");
        SaveFolders();
        SetSelectFolderHook([this](const QString&, const QString&) { return QString::fromStdString(saveFolder); });
    }
    void TearDown() override { SetSelectFolderHook(nullptr); }
};

}  // namespace lumi::test
