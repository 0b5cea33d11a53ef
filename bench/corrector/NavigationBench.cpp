// Moving through the main window's list: the next file (a 300 dpi A4 Group 4 page loaded into both panes,
// both displays built at fit-to-page), and a Group 4 save of the page followed by the move to the next.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corrector/F_ViewTrans.h"
#include "corrector/Pane.h"
#include "shared/SaveRules.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"
#include "tests/TempDir.h"
#include "tests/core/SyntheticPage.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 40;
// (BM_ReadPage and BM_WritePageGroup4 make the same folder; only its first page is used.)

// A folder of A4 pages at 300 dpi in Group 4, each with its output already in the save folder.
struct TFolder {
    test::TTempDir Dir;
    fs::path Root = Dir.Path();
    std::vector<std::string> Files;
    TFolder() {
        fs::create_directory(Root / "out");
        TTiffGraphic page;
        test::MakeTextPage(page, 2480, 3508, 300, 7);
        page.SetCompression(tcGroup4);
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "page" + std::to_string(100 + i) + ".tif";
            page.SaveToFile((Root / name).string());
            page.SaveToFile((Root / "out" / name).string());
            Files.push_back((Root / name).string());
        }
    }
};

// The window with the folder's files listed and the save folder set.
struct TWindow {
    TFolder Folder;
    std::unique_ptr<TFViewTrans> Window;
    TMsgBoxHook Previous;
    TWindow() {
        Previous = SetMsgBoxHook([](const std::string&, TMsgKind) { return idOk; });
        Window = std::make_unique<TFViewTrans>();
        Window->resize(1270, 854);
        Window->show();
        SourceFolder = Folder.Root.string() + "/";
        SaveFolder = (Folder.Root / "out").string() + "/";
        Window->List.Add(Folder.Files);
        Window->List.SetMode(lmFiles);
        Window->GoToFile(0);
    }
    ~TWindow() {
        Window.reset();
        SetMsgBoxHook(Previous);
    }
    // Back to the first entry (untimed) before the list runs out.
    void Rewind(benchmark::State& state) {
        if (Window->List.Current() < kEntries - 1) return;
        state.PauseTiming();
        Window->GoToFile(-9);
        state.ResumeTiming();
    }
};

void BM_NextFile(benchmark::State& state) {
    TWindow w;
    for (auto _ : state) {
        w.Rewind(state);
        w.Window->GoToFile(+1);
        QCoreApplication::processEvents();
    }
    if (w.Window->ImageScrollBox2->DisplayGraphic().IsEmpty()) state.SkipWithError("right pane shows nothing");
}
BENCHMARK(BM_NextFile)->Unit(benchmark::kMillisecond);

void BM_SaveAndNext(benchmark::State& state) {
    TWindow w;
    w.Window->RunCommand(TCommandId::cmdSaveGroup4);  // the compression chosen (this saves once, untimed)
    for (auto _ : state) {
        w.Rewind(state);
        w.Window->RunCommand(TCommandId::cmdSave);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SaveAndNext)->Unit(benchmark::kMillisecond);

// The parts without a window: one page read (as each pane reads it) and one Group 4 write.
void BM_ReadPage(benchmark::State& state) {
    TFolder folder;
    TGraphicPane pane;
    for (auto _ : state) pane.LoadFile(folder.Files.front());
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);

void BM_WritePageGroup4(benchmark::State& state) {
    TFolder folder;
    TGraphicPane pane;
    pane.LoadFile(folder.Files.front());
    TSaveSettings settings;
    settings.TiffCompression = 30;
    pane.OnBeforeSave = [&settings](TDibGraphic& image) { PrepareImageForSave(image, settings); };
    const std::string target = (folder.Root / "out" / "written.tif").string();
    for (auto _ : state) pane.SaveToFile(target);
}
BENCHMARK(BM_WritePageGroup4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi
