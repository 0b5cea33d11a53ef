// The thumbnail strip: its geometry, thumbnails of real scans, the tabs and a click on the strip.

#include "corrector/Thumbnails.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "shared/SelectDir.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailStripTest, Geometry) {
    const TThumbnailStrip strip(170);
    EXPECT_EQ(strip.StripHeight(3), 3 * 170 + 18);
    EXPECT_EQ(strip.Origin(2), (TPoint{9, 18 + 2 * 170}));
    EXPECT_EQ(strip.ThumbnailSize(2480, 3508), (TPoint{107, 152}));
    EXPECT_EQ(strip.ThumbnailSize(3508, 2480), (TPoint{152, 107}));
    EXPECT_EQ(strip.ThumbnailSize(10000, 1), (TPoint{152, 1}));

    const struct {
        int Y;
        std::optional<int> Entry;
        const char* Where;
    } clicks[] = {
        {0, std::nullopt, "above the first thumbnail"},
        {18, 0, "top row of thumbnail 0"},
        {18 + 151, 0, "bottom row of thumbnail 0, inside slot 1"},
        {170 + 17, 0, "the gap above thumbnail 1"},
        {170 + 18, 1, "top row of thumbnail 1"},
        {2 * 170 + 17, 1, "the gap above thumbnail 2"},
        {3 * 170 + 17, 2, "the last rows of the strip"},
        {3 * 170 + 18, std::nullopt, "below the strip"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.Where);
        EXPECT_EQ(strip.EntryAt(c.Y, 3), c.Entry);
    }
}

// Whether anything but black lies in a rectangle of the strip.
bool AnyLight(const TDibGraphic& strip, const TRect& r) {
    for (int y = std::max(0, r.Top); y < std::min(strip.Height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left) * 3; x < std::min(strip.Width(), r.Right) * 3; ++x)
            if (strip.ScanLine(y)[x] > 40) return true;
    return false;
}

TEST(ThumbnailStripTest, ScansAreReducedIntoTheirSlots) {
    LUMI_REQUIRE_CORPUS();
    const TThumbnailStrip strip(170);
    TTiffGraphic page;
    page.NewImage(1, 1, pxRgb24, nullptr, 0, 0);
    strip.Prepare(page, 2);
    EXPECT_EQ(page.Width(), 170);
    EXPECT_EQ(page.Height(), 2 * 170 + 18);
    EXPECT_FALSE(AnyLight(page, Rect(0, 0, 170, 358))) << "a new strip is black";
    const auto thumbnail = strip.MakeThumbnail((test::CorpusDir() / "scans" / "feyn.tif").string());  // 2528 x 3300
    EXPECT_EQ(thumbnail->Width(), 116);
    EXPECT_EQ(thumbnail->Height(), 152);
    EXPECT_EQ(thumbnail->ImageFormat(), pxGray256) << "a 1-bit page becomes grey";
    const TRect drawn = strip.Draw(page, 1, *thumbnail);
    EXPECT_EQ(drawn, Rect(9, 188, 125, 340));
    EXPECT_TRUE(AnyLight(page, drawn));
    EXPECT_FALSE(AnyLight(page, Rect(0, 0, 170, 188)));
    EXPECT_FALSE(AnyLight(page, Rect(125, 188, 170, 358)));
}

class ThumbnailsWindowTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::string out = dir.File("out") + "/";
    void SetUp() override {
        fs::create_directories(out);
        SetSelectFolderHook([this](const QString&, const QString&) { return QString::fromStdString(out); });
    }
    void TearDown() override { SetSelectFolderHook(nullptr); }

    static void Click(TFViewTrans& w, int stripY) {
        TImageScrollBox& view = *w.ImageScrollBox3;
        view.SetVertScrollPos(std::max(0, stripY - 20));
        const QPoint at(40, stripY + view.PictureTop());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The entry pictured in each slot, told by whether the slot is lit.
    static std::vector<bool> LitSlots(TFViewTrans& w) {
        const TDibGraphic& strip = w.ImageScrollBox3->Graphic();
        const TThumbnailStrip geometry(strip.Width());
        std::vector<bool> lit;
        for (int i = 0; i * geometry.SlotSize() + 18 < strip.Height(); ++i)
            lit.push_back(AnyLight(strip, Rect(9, geometry.Origin(i).Y, strip.Width(), geometry.Origin(i).Y + 20)));
        return lit;
    }
};

TEST_F(ThumbnailsWindowTest, TabsDrawTheOriginalsAndOutputsAndAClickOpensTheEntryPictured) {
    LUMI_REQUIRE_CORPUS();
    const std::string scans = dir.File("scans") + "/";
    fs::create_directories(scans);
    for (const char* name : {"bois-2.tif", "feyn.tif", "pageseg1.tif", "scots-frag.tif"})
        fs::copy_file(test::CorpusDir() / "scans" / name, scans + name);
    fs::copy_file(test::CorpusDir() / "scans" / "feyn.tif", out + "feyn.tif");  // the one output there is
    TFViewTrans w;
    w.show();
    w.AddFolder(scans);
    ASSERT_EQ(w.List.Count(), 4);

    w.ThumbnailTabs()->setCurrentIndex(2);  // the outputs: only feyn's
    EXPECT_EQ(w.ThumbState, 2);
    EXPECT_EQ(LitSlots(w), (std::vector<bool>{false, true, false, false}));
    w.ThumbnailTabs()->setCurrentIndex(1);  // the originals, over the same strip
    EXPECT_EQ(w.ThumbState, 1);
    EXPECT_EQ(LitSlots(w), (std::vector<bool>{true, true, true, true}));
    const int w3 = w.ImageScrollBox3->Graphic().Width();
    EXPECT_EQ(w.ImageScrollBox3->Graphic().Height(), 4 * w3 + 18);

    Click(w, 2 * w3 + 30);  // on the third thumbnail
    EXPECT_EQ(w.List.Current(), 2);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "pageseg1.tif");
    Click(w, 4 * w3 + 18 + 5);  // under the last slot is not on the strip; its last rows are
    EXPECT_EQ(w.List.Current(), 2);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "pageseg1.tif");
    Click(w, 4 * w3 + 18 - 1);
    EXPECT_EQ(w.List.Current(), 3);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "scots-frag.tif");
    Click(w, 1 * w3 + 5);       // the gap above the second thumbnail belongs to the first
    EXPECT_EQ(w.List.Current(), 0);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "bois-2.tif");

    // Back and forth without a change of the list draws nothing again: the strip is kept.
    const TDibGraphic* before = &w.ImageScrollBox3->Graphic();
    w.ThumbnailTabs()->setCurrentIndex(0);
    EXPECT_TRUE(w.ListBox1->isVisible());
    w.ThumbnailTabs()->setCurrentIndex(1);
    EXPECT_EQ(&w.ImageScrollBox3->Graphic(), before);
    EXPECT_EQ(w.ThumbState, 1);
}

TEST_F(ThumbnailsWindowTest, AListChangeMakesTheStripAgainSoAClickOpensThePicturedFile) {
    const std::string scans = dir.File("scans") + "/";
    fs::create_directories(scans);
    test::WriteTiff(scans + "b.tif", 1);
    test::WriteTiff(scans + "d.tif", 1);
    TFViewTrans w;
    w.show();
    w.AddFiles({scans + "b.tif", scans + "d.tif"});
    w.ThumbnailTabs()->setCurrentIndex(1);
    const int slot = w.ImageScrollBox3->Graphic().Width();
    ASSERT_EQ(w.ImageScrollBox3->Graphic().Height(), 2 * slot + 18);

    // A file that sorts first joins (as a watched folder adds one): the strip is made for three.
    test::WriteTiff(scans + "a.tif", 1);
    w.List.Add({scans + "a.tif"});
    ASSERT_TRUE(test::WaitUntil([&] { return w.ImageScrollBox3->Graphic().Height() == 3 * slot + 18; }));
    EXPECT_EQ(w.ThumbState, 1);
    Click(w, 18 + 5);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "a.tif");

    // A removal while a pass is drawing ends that pass; the new strip pictures the new list.
    w.ThumbnailTabs()->setCurrentIndex(0);
    w.List.Add({scans + "c.tif"});  // no such file: its slot stays black
    bool removed = false;
    QTimer::singleShot(0, &w, [&] {
        w.RunCommand(TCommandId::cmdRemoveCurrent);  // a.tif, after the pass has drawn its first thumbnail
        removed = true;
    });
    w.ThumbnailTabs()->setCurrentIndex(1);
    EXPECT_TRUE(removed);
    ASSERT_TRUE(test::WaitUntil([&] { return w.ImageScrollBox3->Graphic().Height() == 3 * slot + 18; }));
    ASSERT_TRUE(test::WaitUntil([&] { return w.ThumbState == 1; }));
    EXPECT_EQ(LitSlots(w), (std::vector<bool>{true, false, true}));  // b, c (missing), d
    Click(w, 2 * slot + 30);
    EXPECT_EQ(w.LeftPane().FileName(), scans + "d.tif");
}

}  // namespace
}  // namespace lumi
