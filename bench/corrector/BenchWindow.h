#pragma once
// The main window of the corrector benchmarks: an A4 page file (a text page turned by 1.5 degrees, black
// and white as Group 4 or true colour as LZW) in a temporary folder, opened in a shown window on the
// offscreen platform, with the page kept to put it back before each timed key.

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <string>

#include "correction/BilevelOps.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/view/ImageScrollBox.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"
#include "tests/TempDir.h"
#include "tests/core/SyntheticPage.h"

namespace lumi::bench {

// A4 at Dpi: 2480 x 3508 at 300, 4960 x 7016 at 600.
inline int A4Width(int dpi) { return dpi * 2480 / 300; }
inline int A4Height(int dpi) { return dpi * 3508 / 300; }

// One page file in a temporary folder (and its copy in the save folder "out").
struct TPageFile {
    test::TTempDir Dir;
    std::filesystem::path Root = Dir.Path();
    std::string File;
    TPageFile(bool colour, int dpi) {
        std::filesystem::create_directory(Root / "out");
        const int width = A4Width(dpi), height = A4Height(dpi);
        TTiffGraphic text, turned;
        test::MakeTextPage(text, width, height, dpi, 11);
        RotateBWAngleWhite(text, turned, false, 15.0, 1.5);
        TTiffGraphic page;
        if (colour) {
            page.NewImage(width, height, pxRgb24, nullptr, static_cast<std::uint16_t>(dpi),
                          static_cast<std::uint16_t>(dpi));
            page.Canvas().BitBlt(0, 0, width, height, turned, 0, 0);
            page.SetCompression(tcLzw);
        } else {
            page.Assign(&turned);
            page.SetCompression(tcGroup4);
        }
        File = (Root / "page.tif").string();
        page.SaveToFile(File);
        page.SaveToFile((Root / "out" / "page.tif").string());
    }
};

// The window with the page open in its left pane (the active one).
struct TWindow {
    TPageFile Page;
    std::unique_ptr<TFViewTrans> Window;
    TMsgBoxHook Previous;
    TDibGraphic Original;
    explicit TWindow(bool colour, int dpi = 300) : Page(colour, dpi) {
        Previous = SetMsgBoxHook([](const std::string&, TMsgKind) { return idOk; });
        Window = std::make_unique<TFViewTrans>();
        Window->resize(1270, 854);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        for (int i = 0; i < 100 && !(Window->windowHandle() && Window->windowHandle()->isExposed()); ++i)
            QApplication::processEvents();
        SourceFolder = Page.Root.string() + "/";
        SaveFolder = (Page.Root / "out").string() + "/";
        Window->List.Add({Page.File});
        Window->List.SetMode(lmFiles);
        Window->GoToFile(0);
        QApplication::processEvents();
        Original.Assign(&Window->ImageScrollBox1->Graphic());
    }
    ~TWindow() {
        Window.reset();
        SetMsgBoxHook(Previous);
    }
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    void Restore() {
        Window->ImageScrollBox1->AssignGraphic(Original);
        QApplication::processEvents();
    }
    void Press(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Window->ListBox1, &press);
    }
};

}  // namespace lumi::bench
