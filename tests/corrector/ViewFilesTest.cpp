// The document view's page files: loading one or all pages, a failed load, the EXIF resolution of a
// JPEG, and saves that never lose the file on disk.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "core/JpegTestSupport.h"
#include "corrector/view/ImageScrollBox.h"
#include "image/Errors.h"
#include "image/JpegGraphic.h"
#include "image/TiffGraphic.h"

namespace lumi {
namespace {

using test::MessageOf;
using test::ReadBytes;
using test::TTempDir;

std::unique_ptr<TImageScrollBox> MakeView() {
    auto view = std::make_unique<TImageScrollBox>();
    view->resize(300, 300);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->SetZoomMode(zmFitToPage);
    return view;
}

// A TIFF of Count 1-bit pages, page i being 100 + i pixels wide.
void WriteTiffPages(const std::string& name, int count) {
    for (int i = 1; i <= count; ++i) {
        TTiffGraphic page;
        page.NewImage(100 + i, 80, pxBilevel, nullptr, 300, 300);
        page.Fill(kWhite);
        if (i == 1)
            page.SaveToFile(name);
        else
            page.AppendToFile(name);
    }
}

TEST(ViewFiles, LoadsOneOrAllPages) {
    TTempDir dir;
    const std::string three = dir.File("three.tif");
    const std::string one = dir.File("one.tif");
    WriteTiffPages(three, 3);
    WriteTiffPages(one, 1);
    auto view = MakeView();
    int newGraphics = 0;
    view->OnNewGraphic = [&newGraphics](TDibGraphic&) { ++newGraphics; };

    view->LoadFile(three);
    EXPECT_EQ(view->PageCount(), 3);
    EXPECT_EQ(view->PageIndex(), 1);
    EXPECT_EQ(view->Graphic().Width(), 101);
    EXPECT_EQ(view->FileName(), three);
    EXPECT_FALSE(view->DisplayGraphic().IsEmpty());
    view->SetPageIndex(3);
    EXPECT_EQ(view->Graphic().Width(), 103);
    EXPECT_EQ(view->Pages(2).Width(), 102);

    view->LoadFile(one);
    EXPECT_EQ(view->PageCount(), 0);  // one image, no frames
    view->LoadFile(three, 2);
    EXPECT_EQ(view->PageCount(), 0);
    EXPECT_EQ(view->Graphic().Width(), 102);
    EXPECT_EQ(newGraphics, 3);
}

TEST(ViewFiles, FailedLoadLeavesAnEmptyViewOnScreen) {
    TTempDir dir;
    const std::string good = dir.File("good.tif");
    WriteTiffPages(good, 1);
    std::vector<std::uint8_t> bytes = ReadBytes(good);
    bytes.resize(bytes.size() / 2);
    const std::string cut = dir.File("cut.tif");
    test::WriteBytes(cut, bytes);

    for (const std::string& bad : {cut, dir.File("missing.tif")}) {
        SCOPED_TRACE(bad);
        auto view = MakeView();
        view->LoadFile(good);
        ASSERT_FALSE(view->DisplayGraphic().IsEmpty());
        bool told = false;
        view->OnNewGraphic = [&told](TDibGraphic& g) { told = g.IsEmpty(); };
        EXPECT_ANY_THROW(view->LoadFile(bad));
        EXPECT_TRUE(view->Graphic().IsEmpty());
        EXPECT_TRUE(view->DisplayGraphic().IsEmpty());  // not the previous page
        EXPECT_FALSE(view->HorzScrollBarVisible());
        EXPECT_TRUE(told);
        EXPECT_EQ(view->FileName(), good);
    }
}

TEST(ViewFiles, JpegTakesTheExifResolutionWithinItsRange) {
    if (test::FindTool("exiftool").empty()) GTEST_SKIP() << "exiftool not installed";
    TTempDir dir;
    struct TCase {
        const char* name;
        int exif;
        int xDpi, yDpi;
    };
    for (const TCase& c : {TCase{"EXIF 200 over 72 x 300", 200, 200, 300},
                           TCase{"EXIF beyond 65535 is ignored", 70000, 72, 300}}) {
        SCOPED_TRACE(c.name);
        TJpegGraphic jpeg;
        jpeg.NewImage(64, 48, pxGray256, nullptr, 72, 300);
        jpeg.Fill(kWhite);
        jpeg.SetXDpi(72);
        jpeg.SetYDpi(300);
        const std::string name = dir.File(std::to_string(c.exif) + ".jpg");
        jpeg.SaveToFile(name);
        const std::string res = std::to_string(c.exif);
        ASSERT_TRUE(test::RunTool({"exiftool", "-q", "-overwrite_original", "-EXIF:XResolution=" + res,
                                   "-EXIF:YResolution=" + res, name}));
        auto view = MakeView();
        view->LoadFile(name);
        EXPECT_EQ(view->Graphic().XDpi(), c.xDpi);
        EXPECT_EQ(view->Graphic().YDpi(), c.yDpi);
    }
}

TEST(ViewFiles, SaveWritesThePageWithItsAnnotationText) {
    TTempDir dir;
    auto view = MakeView();
    TDibGraphic page;
    page.NewImage(40, 30, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    view->AssignGraphic(page);
    view->SetAnnotationText("note");
    std::string tag;
    view->OnBeforeSave = [&tag](TImageScrollBox*, TDibGraphic& writer) {
        tag = dynamic_cast<TTiffGraphic&>(writer).GetUserTag1();
    };
    const std::string name = dir.File("out.tif");
    view->SaveToFile(name);
    EXPECT_EQ(tag, "note");
    EXPECT_EQ(view->FileName(), name);
    TTiffGraphic back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Width(), 40);
}

TEST(ViewFiles, FailedSaveLeavesTheFileByteForByte) {
    TTempDir dir;
    auto view = MakeView();
    TDibGraphic page;
    page.NewImage(40, 30, pxRgb24, nullptr, 300, 300);
    page.Fill(kWhite);
    view->AssignGraphic(page);
    const std::string name = dir.File("kept.tif");
    WriteTiffPages(name, 2);
    const std::vector<std::uint8_t> before = ReadBytes(name);

    view->OnBeforeSave = [](TImageScrollBox*, TDibGraphic&) { throw EVadodovaError("refused"); };
    EXPECT_EQ(MessageOf([&] { view->SaveToFile(name); }), "refused");
    view->OnBeforeSave = [](TImageScrollBox*, TDibGraphic& writer) {
        dynamic_cast<TTiffGraphic&>(writer).SetCompression(tcGroup4);  // not for a colour page
    };
    EXPECT_THROW(view->SaveToFile(name), EVadodovaError);
    EXPECT_EQ(MessageOf([&] { view->SaveAllPagesToFile(name); }), "Frame 1 does not exist");
    EXPECT_EQ(ReadBytes(name), before);
    EXPECT_EQ(view->FileName(), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left

    EXPECT_EQ(MessageOf([&] { view->SaveToFile(dir.File("page.xyz")); }),
              "Graphic files of .xyz format are not supported or not registered");
    EXPECT_FALSE(std::filesystem::exists(dir.File("page.xyz")));
}

TEST(ViewFiles, SaveAllPagesWritesEveryPage) {
    TTempDir dir;
    const std::string source = dir.File("three.tif");
    WriteTiffPages(source, 3);
    auto view = MakeView();
    view->LoadFile(source);
    const std::string out = dir.File("copy.tif");
    view->SaveAllPagesToFile(out);
    EXPECT_EQ(view->FileName(), source);
    view->LoadFile(out);
    EXPECT_EQ(view->PageCount(), 3);
    EXPECT_EQ(view->Pages(3).Width(), 103);
    if (!test::FindTool("tiffinfo").empty()) {
        const auto info = test::RunTool({"tiffinfo", out});
        ASSERT_TRUE(info);
        std::size_t directories = 0;
        for (std::size_t p = info->find("TIFF Directory"); p != std::string::npos;
             p = info->find("TIFF Directory", p + 1))
            ++directories;
        EXPECT_EQ(directories, 3u);
    }
}

TEST(ViewFiles, ShowsARealScanAtFitToPage) {
    LUMI_REQUIRE_CORPUS();
    auto view = MakeView();
    view->LoadFile((test::CorpusDir() / "scans" / "feyn.tif").string());
    const TDibGraphic& g = view->Graphic();
    ASSERT_FALSE(g.IsEmpty());
    EXPECT_LE(view->DisplayWidth(), view->viewport()->width());
    EXPECT_LE(view->DisplayHeight(), view->viewport()->height());
    // One side fills its direction; the zoom's rounding may leave the last pixel of it.
    EXPECT_TRUE(view->viewport()->width() - view->DisplayWidth() <= 1 ||
                view->viewport()->height() - view->DisplayHeight() <= 1);
    int dark = 0;
    const TDibGraphic& d = view->DisplayGraphic();
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) dark += ToUInt(d.GetPixel(x, y)) == 0;
    EXPECT_GT(dark, 100);  // the text shows
}

}  // namespace
}  // namespace lumi
