// GoToFile over the list model and two panes without a window: pages and entries, the boundary
// messages, the output copies of multi-page entries, the busy flag and the error box; ShowStatus.

#include "corrector/Navigation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "CorrectorTestSupport.h"
#include "core/PdfTestSupport.h"
#include "TestSupport.h"
#include "image/JpegGraphic.h"
#include "image/TiffGraphic.h"
#include "platform/BusyCursor.h"

namespace lumi {
namespace {

using test::TMsgBoxRecorder;
namespace fs = std::filesystem;

// Records what the navigator asks of its host: Drops counts DropSelectionAndUndo calls, and Status
// keeps the last text per pane, with slot 0 for kLeftPane and slot 1 for any other pane.
struct THost : INavigationHost {
    std::string Status[2];
    int Drops = 0;
    void DropSelectionAndUndo() override { ++Drops; }
    void ShowPaneStatus(int pane, const std::string& text) override { Status[pane == kLeftPane ? 0 : 1] = text; }
};

// Members are built in declaration order, so nav is built after the list, panes and host it is
// given and destroyed before them.
class NavigationTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    TFileList list;
    TGraphicPane left, right;
    THost host;
    TNavigator nav{list, left, right, host};
    TMsgBoxRecorder boxes;

    // Points SourceFolder at the temp directory, with the closing "/" the folder strings carry,
    // sets SaveFolder to Save and switches the list's mode.
    void Use(const std::string& save, TListMode mode) {
        SourceFolder = dir.Path().string() + "/";
        SaveFolder = save;
        list.SetMode(mode);
    }
    // Reads back the page number test::PageNumberOf finds drawn in the pane's current graphic.
    int LeftNumber() { return test::PageNumberOf(left.Graphic()); }
    int RightNumber() { return test::PageNumberOf(right.Graphic()); }
};

// GoToFile(0) loads the only entry at page 1 of 2, and each step below then moves by its delta
// from there.
TEST_F(NavigationTest, PagesThenBoundaryMessages) {
    test::WriteTiff(dir.File("two.tif"), 2);
    list.Add({dir.File("two.tif")});
    nav.GoToFile(0);
    ASSERT_EQ(left.PageCount(), 2);
    EXPECT_EQ(left.PageIndex(), 1);

    struct TStep {
        int delta;
        int page;
        std::vector<std::string> messages;
    };
    // boxes.Texts accumulates, so each row lists every box shown so far: +1 reaches page 2
    // quietly, a second +1 stays on page 2 and shows the last-image box, -1 returns to page 1
    // quietly, and a second -1 stays on page 1 and adds the first-image box.
    const TStep steps[] = {
        {+1, 2, {}},
        {+1, 2, {"마지막 이미지입니다."}},
        {-1, 1, {"마지막 이미지입니다."}},
        {-1, 1, {"마지막 이미지입니다.", "처음 이미지입니다."}},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.delta);
        nav.GoToFile(s.delta);
        EXPECT_EQ(left.PageIndex(), s.page);
        EXPECT_EQ(right.PageIndex(), s.page) << "overwrite mode: the right pane shows the source too";
        EXPECT_EQ(LeftNumber(), s.page);
        EXPECT_EQ(boxes.Texts, s.messages);
    }
    // The busy flag is cleared once each call returns, boundary boxes included.
    EXPECT_FALSE(TNavigator::Busy());
}

// The list keeps its entries sorted, so index 0 is a.tif (3 pages) and index 1 is b.tif (1 page),
// whatever order Add got.
TEST_F(NavigationTest, PreviousEntryIsEnteredAtItsLastPage) {
    test::WriteTiff(dir.File("a.tif"), 3);
    test::WriteTiff(dir.File("b.tif"), 1);
    Use("", lmFiles);
    list.Add({dir.File("b.tif"), dir.File("a.tif")});
    list.SetCurrent(1);
    nav.GoToFile(10);
    // A one-page entry reports PageCount 0, not 1.
    EXPECT_EQ(left.PageCount(), 0);
    nav.GoToFile(-1);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(left.PageIndex(), 3);
    EXPECT_EQ(right.PageIndex(), 3);
    EXPECT_EQ(LeftNumber(), 3);
    EXPECT_EQ(RightNumber(), 3);
    nav.GoToFile(+1);  // page 3 is the last: on to b
    EXPECT_EQ(list.Current(), 1);
    // Unlike -1, this larger backward jump lands a.tif on its page 1.
    nav.GoToFile(-9);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(left.PageIndex(), 1);
    nav.GoToFile(+9);
    EXPECT_EQ(list.Current(), 1);
    EXPECT_TRUE(boxes.Texts.empty());
    // Each GoToFile call here may drop the selection and undo; at least five of the six must.
    EXPECT_GE(host.Drops, 5);
}

// Both outputs already exist with two pages: single.tif's source has one page and is left alone,
// while three.tif's source has three and its output is replaced by a byte copy of the source.
TEST_F(NavigationTest, MultiPageOutputsAreCopiesOfTheirSource) {
    const std::string out = dir.File("out") + "/";
    fs::create_directory(out);
    Use(out, lmFiles);
    test::WriteTiff(dir.File("three.tif"), 3);
    test::WriteTiff(dir.File("single.tif"), 1);
    test::WriteTiff(out + "single.tif", 2, pxBilevel, 5);  // a multi-page output of a single-page source
    test::WriteTiff(out + "three.tif", 2, pxBilevel, 5);   // another page count: replaced
    const std::string keptOutput = test::ReadAll(out + "single.tif");
    list.Add({dir.File("three.tif"), dir.File("single.tif")});

    // SetCurrent(1) picks three.tif.
    list.SetCurrent(1);  // three.tif sorts after single.tif
    nav.GoToFile(0);
    EXPECT_TRUE(test::ReadAll(out + "three.tif") == test::ReadAll(dir.File("three.tif")));
    EXPECT_EQ(right.PageCount(), 3);
    EXPECT_EQ(right.FileName(), out + "three.tif");

    fs::remove(out + "three.tif");  // a missing output is made again on the next load
    // With three.tif current, GoToFile(10) reloads it, and the reload copies the removed output
    // again.
    nav.GoToFile(10);
    EXPECT_TRUE(test::ReadAll(out + "three.tif") == test::ReadAll(dir.File("three.tif")));

    list.SetCurrent(0);
    nav.GoToFile(10);
    EXPECT_TRUE(test::ReadAll(out + "single.tif") == keptOutput) << "viewing a single page never replaces an output";
    EXPECT_EQ(right.PageCount(), 2);
    // Only the two outputs remain, so whatever the copy wrote along the way was renamed or
    // removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator{}), 2) << "no temporary left";
}

// The right pane opens the source itself, and the unchanged write time shows nothing was written
// to it.
TEST_F(NavigationTest, OverwriteModeShowsTheSourceTwiceWithoutCopying) {
    test::WriteTiff(dir.File("three.tif"), 3);
    const auto before = fs::last_write_time(dir.File("three.tif"));
    Use("", lmFiles);
    list.Add({dir.File("three.tif")});
    nav.GoToFile(0);
    EXPECT_EQ(right.FileName(), dir.File("three.tif"));
    EXPECT_EQ(right.PageCount(), 3);
    EXPECT_EQ(fs::last_write_time(dir.File("three.tif")), before);
}

// A missing entry empties both panes without a box or status text, and an empty list leaves the
// left pane empty.
TEST_F(NavigationTest, MissingFileEmptiesBothPanesQuietly) {
    test::WriteTiff(dir.File("a.tif"), 1);
    list.Add({dir.File("a.tif"), dir.File("gone.tif")});
    nav.GoToFile(0);
    EXPECT_FALSE(left.IsEmpty());
    nav.GoToFile(+1);
    EXPECT_TRUE(left.IsEmpty());
    EXPECT_TRUE(right.IsEmpty());
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(host.Status[0], "");

    list.RemoveAll();
    nav.GoToFile(0);
    EXPECT_TRUE(left.IsEmpty());
}

// A pane whose load fails, or asks for another navigation while it loads.
struct TTrickPane : TGraphicPane {
    // Runs before the base load, so a call made inside it meets the navigator while it is busy.
    std::function<void()> DuringLoad;
    void LoadFile(const std::string& path) override {
        if (DuringLoad) DuringLoad();
        TGraphicPane::LoadFile(path);
    }
};

// Trace: GoToFile(0) loads a.tif and GoToFile(+1) loads b.tif, each firing DuringLoad once, so
// nested is 2; both nested +1 calls are ignored, so Current stays 1.
TEST(NavigationGuard, ReentryIsIgnoredAndErrorsNameBothPaths) {
    test::TTempDir dir;
    test::TFoldersScope folders("", "");
    test::WriteTiff(dir.File("a.tif"), 1);
    test::WriteTiff(dir.File("b.tif"), 1);
    { std::ofstream(dir.File("bad.tif")) << "not a tiff"; }
    TFileList list;
    TTrickPane left;
    TGraphicPane right;
    THost host;
    TNavigator nav(list, left, right, host);
    TMsgBoxRecorder boxes;
    list.Add({dir.File("a.tif"), dir.File("b.tif"), dir.File("bad.tif")});

    int nested = 0;
    left.DuringLoad = [&] {
        ++nested;
        nav.GoToFile(+1);
    };
    nav.GoToFile(0);
    nav.GoToFile(+1);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(list.Current(), 1) << "the nested calls moved nothing";

    left.DuringLoad = nullptr;
    nav.GoToFile(+1);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    // rfind with start 0 only matches at position 0, so this checks that the box begins with the
    // head line, a blank line, the path and a newline.
    EXPECT_EQ(boxes.Texts[0].rfind("파일 열기중 문제가 발생했습니다. 아래 파일을 확인하세요.\n\n" + dir.File("bad.tif") + "\n", 0),
              0u)
        << boxes.Texts[0];
    // After the error both the busy flag and the busy-cursor count are back to zero, so the next
    // call is not refused.
    EXPECT_FALSE(TNavigator::Busy());
    EXPECT_EQ(TBusyCursor::Count(), 0);
    nav.GoToFile(-1);
    EXPECT_EQ(list.Current(), 1) << "navigation works again after the error";
}

// Whichever reader fails, the box keeps its head line and the file's name, and ends with the error of
// that reader: a JPEG cut short, a PDF whose image length is a loop of references, a damaged fax page.
TEST(NavigationGuard, ReadersErrorsKeepTheHeadLineAndTheFileName) {
    test::TTempDir dir;
    test::TFoldersScope folders("", "");
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
    };
    test::WriteTiff(dir.File("a.tif"), 1);
    TJpegGraphic photo;
    photo.NewImage(120, 90, pxRgb24, nullptr, 300, 300);
    for (int y = 0; y < 90; ++y)
        for (int i = 0; i < photo.BytesPerScanLine(); ++i) photo.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 2 + i);
    TMemoryStream jpeg;
    photo.SaveToStream(jpeg);
    // Keeps only the first two thirds of the encoded bytes, so the JPEG reader runs out of input.
    write("cut.jpg", std::string(jpeg.Data().begin(), jpeg.Data().begin() + jpeg.Size() * 2 / 3));
    {
        pdftest::TPdfBuilder b = pdftest::OnePage("", "");
        // Sixteen 0x80 bytes fill the 8 x 2 one-byte grey image that object 5 declares.
        const std::string data = pdftest::Deflate(std::string(16, '\x80'));
        b.Objects[5] = "<< /Type /XObject /Subtype /Image /Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                       "/Filter /FlateDecode /Length 6 0 R >>\nstream\n" + data + "\nendstream";
        // Object 5's /Length points to 6, which points to 7, which points back to 6, so the length
        // never resolves to a number.
        b.Objects[6] = "7 0 R";
        b.Objects[7] = "6 0 R";
        write("loop.pdf", b.Classic());
    }
    TTiffGraphic fax;
    fax.NewImage(1200, 900, pxBilevel, nullptr, 300, 300);
    // A fixed seed gives the same fax page and the same damage on every run.
    std::mt19937 rng(5);
    for (int y = 0; y < fax.Height(); ++y)
        for (int i = 0; i < fax.BytesPerScanLine(); ++i)
            fax.ScanLine(y)[i] = (y / 12) % 2 == 0 && i % 20 < 15 ? static_cast<std::uint8_t>(rng() | 0x81) : 0xFF;
    TMemoryStream g4;
    fax.SaveToStream(g4);
    std::string damaged(g4.Data().begin(), g4.Data().end());
    // Overwrites 32 bytes in the middle of the file, inside the compressed strip data, so the fax
    // decoder rather than the header parser fails.
    for (std::size_t i = 0; i < 32; ++i) damaged[damaged.size() / 2 + i] = static_cast<char>(rng() & 0xFF);
    write("damaged.tif", damaged);

    // The TIFF error is only a prefix, because the decoder's message goes on past it.
    for (const auto& [name, error] : {std::pair{"cut.jpg", "as JPEG: Premature end of input file"},
                                      std::pair{"loop.pdf", "as PDF: PDF page 1 holds no image that can be read"},
                                      std::pair{"damaged.tif", "as TIFF: TIFFReadEncodedStrip: Fax4Decode: "}}) {
        SCOPED_TRACE(name);
        // Each case gets its own list, panes, navigator and box recorder, so exactly one box is
        // expected per file.
        TFileList list;
        TGraphicPane left, right;
        THost host;
        TNavigator nav(list, left, right, host);
        TMsgBoxRecorder boxes;
        list.Add({dir.File("a.tif"), dir.File(name)});
        nav.GoToFile(0);
        nav.GoToFile(+1);
        ASSERT_EQ(boxes.Texts.size(), 1u);
        const std::string& box = boxes.Texts[0];
        EXPECT_TRUE(box.starts_with("파일 열기중 문제가 발생했습니다. 아래 파일을 확인하세요.\n\n" + dir.File(name) + "\n")) << box;
        EXPECT_NE(box.find("\n\nCannot load \"" + dir.File(name) + "\" " + error), std::string::npos) << box;
    }
}

// At 11811 pels per metre, 1181 px is 1181 * 1000 / 11811 = 99.99 mm, shown as 99; the page's 2480
// x 3508 px give 209.97 and 297.01, shown as 209 x 297; only the file's base name is shown.
TEST(ShowStatus, MillimetresAreTruncatedAndCountersTaken) {
    TDibGraphic page;
    page.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    page.SetXPelsPerMeter(11811);
    page.SetYPelsPerMeter(11811);
    EXPECT_EQ(StatusText(page, "/scans/page one.tif", 1181, 0, {1, 1, 1, 1}),
              "(X:99 Y:0)mm (X:1181 Y:0)px page one.tif(1/1, 1/1) 크기: 209 x 297");
    TDibGraphic noResolution;
    noResolution.NewImage(10, 10, pxBilevel, nullptr, 0, 0);
    noResolution.SetXPelsPerMeter(0);
    noResolution.SetYPelsPerMeter(0);
    // With zero resolution every millimetre value comes out 0, and the counters {2, 3, 4, 5} are
    // shown as "(2/3, 4/5)".
    EXPECT_EQ(StatusText(noResolution, "a.tif", 5, 5, {2, 3, 4, 5}), "(X:0 Y:0)mm (X:5 Y:5)px a.tif(2/3, 4/5) 크기: 0 x 0");
}

}  // namespace
}  // namespace lumi
