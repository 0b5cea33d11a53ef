// PDF pages coded as JPEG: grey and colour pages written through the JPEG writer, DCT pages read back.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "image/PdfGraphic.h"

using namespace lumi;
using namespace lumi::pdftest;

TEST(PdfJpegPages, WrittenGreyAndColourPagesPassTheReferenceTools) {
    if (!HaveTool("qpdf") || !HaveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages not installed";
    CheckWrittenPage(pxGray16, "jpeg", "gray", 200);
    CheckWrittenPage(pxGray256, "jpeg", "gray", 150);
    CheckWrittenPage(pxColor16, "jpeg", "rgb", 100);
    CheckWrittenPage(pxColor256, "jpeg", "rgb", 300);
    CheckWrittenPage(pxRgb24, "jpeg", "rgb", 72);
}

TEST(PdfJpegPages, MixedPagesReadBackInTheirFormats) {
    lumi::test::TTempDir dir;
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    for (TImageFormat f : {pxBilevel, pxGray256, pxRgb24, pxColor16}) {
        pages.push_back(std::make_unique<TDibGraphic>());
        RandomPage(*pages.back(), 150, 80, f, 5);
    }
    TPdfGraphic vehicle;
    vehicle.SaveMultiPage(dir.File("mixed.pdf"), 4,
                          [&](void*, int index) { return pages[static_cast<std::size_t>(index)].get(); }, nullptr);
    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool("qpdf --check " + Quote(dir.File("mixed.pdf"))), 0);
    }
    TPdfGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(dir.File("mixed.pdf"));
    ASSERT_EQ(back.GetFrameCount(), 4);
    EXPECT_TRUE(SamePixels(back.GetFrame(1), *pages[0]));
    const TImageFormat expected[] = {pxBilevel, pxGray256, pxRgb24, pxRgb24};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetFrame(i + 1).ImageFormat(), expected[i]) << "page " << i + 1;
        EXPECT_EQ(back.GetFrame(i + 1).Width(), 150);
        EXPECT_EQ(back.GetFrame(i + 1).XDpi(), 300);
    }
    // JPEG at quality 80 keeps a smooth grey ramp close.
    const TDibGraphic& grey = back.GetFrame(2);
    for (int x = 0; x < 150; x += 17) EXPECT_NEAR(grey.ScanLine(40)[x], pages[1]->ScanLine(40)[x], 12);

    // Appending a grey page to the file re-codes the old pages and adds the new one last.
    TPdfGraphic extra;
    RandomPage(extra, 50, 60, pxGray256, 9);
    extra.AppendToFile(dir.File("mixed.pdf"));
    TPdfGraphic five;
    five.SetLoadAllFrames(true);
    five.LoadFromFile(dir.File("mixed.pdf"));
    ASSERT_EQ(five.GetFrameCount(), 5);
    EXPECT_TRUE(SamePixels(five.GetFrame(1), *pages[0]));
    EXPECT_EQ(five.GetFrame(5).Height(), 60);
}
