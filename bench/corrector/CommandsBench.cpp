// Every correction key of the main window, from the key press to the rebuilt display of the left pane, on
// a 300 dpi A4 page turned by 1.5 degrees: black and white (Group 4) and true colour. The page is put
// back (untimed) before each press.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "correction/BilevelOps.h"
#include "corrector/F_ViewTrans.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"
#include "tests/TempDir.h"
#include "tests/core/SyntheticPage.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

// One page file in a temporary folder: a text page turned by 1.5 degrees, 1-bit or true colour.
struct TPageFile {
    test::TTempDir Dir;
    fs::path Root = Dir.Path();
    std::string File;
    explicit TPageFile(bool colour) {
        fs::create_directory(Root / "out");
        TTiffGraphic text, turned;
        test::MakeTextPage(text, 2480, 3508, 300, 11);
        RotateBWAngleWhite(text, turned, false, 15.0, 1.5);
        TTiffGraphic page;
        if (colour) {
            page.NewImage(2480, 3508, pxRgb24, nullptr, 300, 300);
            page.Canvas().BitBlt(0, 0, 2480, 3508, turned, 0, 0);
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

struct TWindow {
    TPageFile Page;
    std::unique_ptr<TFViewTrans> Window;
    TMsgBoxHook Previous;
    TDibGraphic Original;
    explicit TWindow(bool colour) : Page(colour) {
        Previous = SetMsgBoxHook([](const std::string&, TMsgKind) { return idOk; });
        Window = std::make_unique<TFViewTrans>();
        Window->resize(1270, 854);
        Window->show();
        QApplication::setActiveWindow(Window.get());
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
    void Restore() {
        Window->ImageScrollBox1->AssignGraphic(Original);
        QApplication::processEvents();
    }
    void Press(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Window->ListBox1, &press);
    }
};

void BM_CommandKey(benchmark::State& state, bool colour, int key) {
    TWindow w(colour);
    for (auto _ : state) {
        state.PauseTiming();
        w.Restore();
        state.ResumeTiming();
        w.Press(key);
    }
    const TDibGraphic& page = w.Window->ImageScrollBox1->Graphic();
    state.SetLabel(std::to_string(page.Width()) + "x" + std::to_string(page.Height()));
}

const struct TRegistration {
    TRegistration() {
        const std::pair<const char*, int> keys[] = {
            {"Z_deskew", Qt::Key_Z},      {"X_despeckle", Qt::Key_X}, {"F_darken", Qt::Key_F},
            {"L_lighten", Qt::Key_L},     {"C_centre", Qt::Key_C},    {"V_border", Qt::Key_V},
            {"Enter_crop", Qt::Key_Return}, {"G_fit", Qt::Key_G},     {"T_paper", Qt::Key_T},
            {"B_enlarge", Qt::Key_B},     {"N_shrink", Qt::Key_N},    {"1_turn270", Qt::Key_1},
            {"2_turn90", Qt::Key_2},      {"3_turn180", Qt::Key_3},   {"R_rotate", Qt::Key_R},
            {"E_rotate", Qt::Key_E},      {"Slash_grey", Qt::Key_Slash},
        };
        for (bool colour : {false, true})
            for (const auto& [name, key] : keys)
                benchmark::RegisterBenchmark(
                    (std::string("BM_CommandKey/") + (colour ? "colour/" : "bw/") + name).c_str(),
                    [colour, key = key](benchmark::State& s) { BM_CommandKey(s, colour, key); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
    }
} registration;

}  // namespace
}  // namespace lumi
