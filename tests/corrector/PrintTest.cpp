// Printing: where a page lands on the sheet, and whole jobs printed to PDF files, checked with pdfinfo
// and by rendering them with pdftoppm.

#include "corrector/DibGraphicPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "corrector/F_ViewTrans.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

TEST(PrintPlacementTest, PhysicalSizeReducedToFitAtTheTopLeft) {
    const struct {
        int W, H, Dpi, PrinterDpi, AreaW, AreaH;
        TRect Expected;
        const char* Case;
    } cases[] = {
        {2480, 3508, 300, 600, 4800, 7000, Rect(0, 0, 4800, 6789), "A4 at 300 dpi on 600 dpi, area a little smaller"},
        {1200, 1500, 300, 600, 4800, 7000, Rect(0, 0, 2400, 3000), "small enough: physical size"},
        {2480, 3508, 100, 600, 4800, 7000, Rect(0, 0, 4800, 6789), "100 dpi: far larger, reduced in proportion"},
        {3000, 1000, 300, 300, 2000, 3000, Rect(0, 0, 2000, 666), "wider than the area"},
        {96, 96, 0, 600, 4800, 7000, Rect(0, 0, 600, 600), "no resolution: a screen picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(PrintPlacement(c.W, c.H, c.Dpi, c.Dpi, c.PrinterDpi, c.PrinterDpi, c.AreaW, c.AreaH), c.Expected);
    }
}

class PrintTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::string pdf = dir.File("printed.pdf");
    void SetUp() override {
        SetSelectFolderHook([this](const QString&, const QString&) { return QString::fromStdString(dir.Path().string() + "/out/"); });
        fs::create_directories(dir.Path() / "out");
    }
    void TearDown() override { SetSelectFolderHook(nullptr); }

    void Print(TFViewTrans& w, int range) {
        fs::remove(pdf);
        w.PrinterSetupHook = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            printer.setResolution(150);
            return true;
        };
        w.PrintRangeHook = [range] { return std::optional<int>(range); };
        w.RunCommand(TCommandId::cmdPrint);
    }
    // "Pages:" and "Title:" of pdfinfo.
    static std::string Info(const std::string& path, const std::string& key) {
        const auto out = test::RunTool({"pdfinfo", path});
        if (!out) return "?";
        const auto at = out->find(key + ":");
        if (at == std::string::npos) return "";
        auto value = out->substr(at + key.size() + 1, out->find('\n', at) - at - key.size() - 1);
        value.erase(0, value.find_first_not_of(' '));
        return value;
    }
};

TEST_F(PrintTest, RangesGiveOneSheetPerPage) {
    if (test::FindTool("pdfinfo").empty()) GTEST_SKIP() << "pdfinfo not installed";
    std::vector<std::string> files;
    for (int i = 1; i <= 5; ++i) {
        files.push_back(dir.File(std::to_string(i) + ".tif"));
        test::WriteTiff(files.back(), i == 3 ? 3 : 1, pxBilevel, i * 3);
    }
    TFViewTrans w;
    w.show();
    w.AddFiles(files);
    // Nothing shown: nothing happens, not even the dialogs.
    bool asked = false;
    w.PrinterSetupHook = [&](QPrinter&) { return asked = true; };
    w.LeftPane().Clear();
    w.RunCommand(TCommandId::cmdPrint);
    EXPECT_FALSE(asked);
    w.GoToFile(10);

    Print(w, 0);  // all files: 1 + 1 + 3 + 1 + 1
    EXPECT_EQ(Info(pdf, "Pages"), "7");
    EXPECT_EQ(w.List.Current(), 4) << "the last one printed stays current";

    w.List.SetChecked(0, true);
    w.List.SetChecked(2, true);
    Print(w, 1);  // checked: 1 + 3, no empty sheet at the end
    EXPECT_EQ(Info(pdf, "Pages"), "4");
    EXPECT_EQ(w.List.Current(), 2);

    Print(w, 2);  // the current file, as shown
    EXPECT_EQ(Info(pdf, "Pages"), "3");

    w.RunCommand(TCommandId::cmdNextFile);
    Print(w, 3);  // the current page alone, titled with the entry's path
    EXPECT_EQ(Info(pdf, "Pages"), "1");
    EXPECT_EQ(Info(pdf, "Title"), files[2]);

    // Either dialog cancelled: nothing printed.
    fs::remove(pdf);
    w.PrintRangeHook = [] { return std::nullopt; };
    w.RunCommand(TCommandId::cmdPrint);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{});  // a save folder was chosen: no box at all
}

TEST_F(PrintTest, CheckedFilesWithNoneCheckedPrintNothingAndSaySo) {
    test::WriteTiff(dir.File("a.tif"), 1);
    TFViewTrans w;
    w.show();
    w.AddFiles({dir.File("a.tif")});
    boxes.Texts.clear();
    Print(w, 1);
    EXPECT_FALSE(fs::exists(pdf)) << "no job, not even a blank sheet";
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"작업할 파일을 선택하세요."});
}

TEST_F(PrintTest, APrintedScanLooksLikeThePage) {
    LUMI_REQUIRE_CORPUS();
    if (test::FindTool("pdftoppm").empty() || test::FindTool("pdfinfo").empty()) GTEST_SKIP() << "poppler tools not installed";
    const std::string scan = dir.File("feyn.tif");  // 2528 x 3300 at 300 dpi
    fs::copy_file(test::CorpusDir() / "scans" / "feyn.tif", scan);
    TFViewTrans w;
    w.show();
    w.AddFiles({scan});
    Print(w, 3);
    ASSERT_EQ(Info(pdf, "Pages"), "1");

    // Rendered at 30 dpi, the page is the scan at a tenth of its size at the printable area's corner.
    ASSERT_TRUE(test::RunTool({"pdftoppm", "-r", "30", "-gray", "-singlefile", pdf, dir.File("sheet")}));
    QImage sheet(QString::fromStdString(dir.File("sheet.pgm")));
    ASSERT_FALSE(sheet.isNull());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(150);
    const QRect area = printer.pageLayout().paintRectPixels(150);
    TTiffGraphic source;
    source.LoadFromFile(scan);
    const int sw = source.Width(), sh = source.Height();
    const TRect placed = PrintPlacement(sw, sh, 300, 300, 150, 150, area.width(), area.height());
    const int left = area.left() / 5, top = area.top() / 5;  // 150 dpi to 30 dpi
    const int width = placed.Width() / 5, height = placed.Height() / 5;

    // The mean darkness of the scan under each sampled 3 x 3 block of the sheet; the sheet may sit a pixel or two
    // away from the computed corner (rounding of the margins), so the best of the small shifts counts.
    struct TSample {
        int X, Y, Grey;
    };
    std::vector<TSample> samples;
    for (int y = 3; y < height - 3; y += 3)
        for (int x = 3; x < width - 3; x += 3) {
            // 3 x 3 sheet pixels, so that the two ways of reducing the page agree on what they show.
            const int sx0 = (x - 1) * sw / width, sy0 = (y - 1) * sh / height;
            const int sx1 = (x + 2) * sw / width, sy1 = (y + 2) * sh / height;
            int black = 0, all = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++all) black += Luminance(source.GetPixel(sx, sy)) < 128;
            samples.push_back({x, y, 255 - 255 * black / std::max(1, all)});
        }
    ASSERT_GT(samples.size(), 1000u);
    // The mean difference at the best shift, against the same page moved by a line of text: a sheet
    // that showed another page, or this one elsewhere, would not come near.
    const auto meanDifference = [&](int dx, int dy) {
        long long sum = 0;
        for (const TSample& s : samples) {
            const int px = left + s.X + dx, py = top + s.Y + dy;
            int grey = 0;
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx)
                    grey += sheet.valid(px + nx, py + ny) ? qGray(sheet.pixel(px + nx, py + ny)) : 0;
            sum += std::abs(grey / 9 - s.Grey);
        }
        return static_cast<double>(sum) / static_cast<double>(samples.size());
    };
    double best = 255;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) best = std::min(best, meanDifference(dx, dy));
    const double shifted = meanDifference(0, 6);
    EXPECT_LT(best, 12.0) << shifted;
    EXPECT_GT(shifted, 2 * best) << best;
    // Below the picture the sheet is white.
    ASSERT_LT(top + height + 4, sheet.height());
    EXPECT_GT(qGray(sheet.pixel(left + width / 2, top + height + 4)), 250);
}

}  // namespace
}  // namespace lumi
