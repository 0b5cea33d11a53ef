/*
 * Tests how TDibGraphic loads either one page or every page of a multi-page stream into numbered
 * frames, using TFakePages, whose whole file is one page-count byte. Loading all frames fills a
 * frame list, and SetCurrentFrame copies a frame from that list into the shown image. A failing
 * page keeps the frames read before it. Animation steps through the frames on a headless timer,
 * which a reload pauses and then restores. The other tests cover the extension registry,
 * AppendToFile, TSafeFileWriter and PNM round trips.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "TestSupport.h"
#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"
#include "platform/Platform.h"

using namespace lumi;
using lumi::test::MessageOf;

namespace {

// A multi-page format whose stream is one byte holding the page count; page I is a 1 x 1 grey
// image of value I. A page number listed in FailPage raises instead.
class TFakePages : public TDibGraphic {
public:
    // Shared by every TFakePages. The default of 0 fails no page, because pages are numbered from
    // 1. The test that sets it puts it back to 0.
    static inline int FailPage = 0;
    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TFakePages>(); }
    const char* ClassName() const override { return "TFakePages"; }
    // Reads the count byte at the stream's current position, so each call needs the stream placed
    // at the start of the one-byte file.
    int ImageCount(TStream& stream) override {
        std::uint8_t n = 0;
        stream.ReadBuffer(&n, 1);
        return n;
    }
    void LoadImage(TStream& stream, int index) override {
        // With a count of 0 even page 1 raises here, which gives the empty-file test its message.
        if (index > ImageCount(stream)) throw EVadodovaError("no such page");
        if (index == FailPage) throw EVadodovaError("damaged page");
        NewImage(1, 1, pxGray256, nullptr, 300, 300);
        // The pixel holds the page number cast to a byte, so a test can tell which page is shown.
        SetPixelIndex(0, 0, static_cast<std::uint8_t>(index));
    }
};

TMemoryStream Pages(int count) {
    // Counts above 255 wrap in this cast; for example, 256 becomes 0.
    const std::uint8_t n = static_cast<std::uint8_t>(count);
    return TMemoryStream(&n, 1);
}

}  // namespace

TEST(Frames, LoadOnePageOrAllPages) {
    TFakePages g;
    TMemoryStream three = Pages(3);
    g.ImageToLoad = 2;
    g.LoadFromStream(three);
    EXPECT_EQ(g.GetPixelIndex(0, 0), 2);
    // A single-page load keeps no frame list.
    EXPECT_EQ(g.GetFrameCount(), 0);

    g.ImageToLoad = 1;
    g.SetLoadAllFrames(true);
    // The previous load read past the count byte, so the stream is rewound for the reader to see
    // it again.
    three.SetPosition(0);
    g.LoadFromStream(three);
    EXPECT_EQ(g.GetFrameCount(), 3);
    // With all frames loaded, ImageToLoad picks the frame shown first.
    EXPECT_EQ(g.CurrentFrame(), 1);
    EXPECT_EQ(g.GetPixelIndex(0, 0), 1);
    g.SetCurrentFrame(3);
    EXPECT_EQ(g.GetPixelIndex(0, 0), 3);
    g.SetPixelIndex(0, 0, 99);
    g.SetCurrentFrame(3);
    EXPECT_EQ(g.GetPixelIndex(0, 0), 99) << "choosing the current frame again does nothing";
    EXPECT_EQ(g.GetFrame(3).GetPixelIndex(0, 0), 3) << "changing the image leaves the frame as it was";
    // Frames are numbered 1 to GetFrameCount, so 4 and 0 both fall outside.
    EXPECT_EQ(MessageOf([&] { g.SetCurrentFrame(4); }), "Frame 4 does not exist");
    EXPECT_EQ(MessageOf([&] { g.GetFrame(0); }), "Frame 0 does not exist");

    // A one-page file afterwards leaves no frames and clears LoadAllFrames.
    TMemoryStream one = Pages(1);
    // ImageToLoad is still 1 here, which is the only page of this file.
    g.LoadFromStream(one);
    EXPECT_EQ(g.GetFrameCount(), 0);
    EXPECT_FALSE(g.LoadAllFrames());
    EXPECT_EQ(g.GetPixelIndex(0, 0), 1);
}

TEST(Frames, EmptyFileAndFailingPage) {
    TFakePages g;
    g.SetLoadAllFrames(true);
    TMemoryStream none = Pages(0);
    // No page counted: the reader's own reason for page 1, not the frame list's.
    EXPECT_EQ(MessageOf([&] { g.LoadFromStream(none); }), "no such page");
    EXPECT_EQ(g.GetFrameCount(), 0);

    // Pages 1 and 2 load before page 3 raises, and the reader's message reaches the caller
    // unchanged.
    TFakePages::FailPage = 3;
    TMemoryStream four = Pages(4);
    EXPECT_EQ(MessageOf([&] { g.LoadFromStream(four); }), "damaged page");
    // Reset right away so that no later test meets a damaged page.
    TFakePages::FailPage = 0;
    EXPECT_EQ(g.GetFrameCount(), 2) << "the pages read before the failure stay";
}

TEST(Frames, AnimationCyclesAndIsSuspendedDuringLoads) {
    TFakePages g;
    g.SetLoadAllFrames(true);
    TMemoryStream three = Pages(3);
    g.LoadFromStream(three);
    g.FrameInterval = 40;  // after the load: showing a frame copies the frame's interval
    g.SetAnimate(true);
    // The cast throws std::bad_cast unless the timer is a THeadlessTimer. Fire runs one tick by
    // hand.
    auto& timer = dynamic_cast<THeadlessTimer&>(g.FrameTimer());
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 40);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        timer.Fire();
        shown.push_back(g.CurrentFrame());
    }
    // Starting at frame 1, each tick shows the next frame and wraps after the last: 2, 3, then 1,
    // then 2.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
    three.SetPosition(0);
    // This load happens with animation on; the timer must be running again once it returns.
    g.LoadFromStream(three);
    EXPECT_TRUE(g.Animate()) << "animation restored after the load";
    EXPECT_TRUE(timer.Enabled());
    g.SetAnimate(false);
    EXPECT_FALSE(timer.Enabled());
}

TEST(Registry, FindsClassesByExtension) {
    // Extension matching ignores case, so .PBM finds the PNM class.
    EXPECT_EQ(FindDibGraphicClass("/scans/page.PBM"), &TPnmGraphic::Class());
    EXPECT_EQ(FindDibGraphicClass("ppm"), &TPnmGraphic::Class()) << "a bare extension";
    EXPECT_EQ(FindDibGraphicClass("/scans.pgm/page"), nullptr) << "the only dot is in a folder name";
    EXPECT_NE(dynamic_cast<TPnmGraphic*>(CreateDibGraphicFromFileName("a.Pgm").get()), nullptr);
    EXPECT_EQ(MessageOf([] { CreateDibGraphicFromFileName("/x/a.bmp"); }),
              "Graphic files of .bmp format are not supported or not registered");
    // With no extension the name in the message is empty, which leaves two spaces between "of" and
    // "format".
    EXPECT_EQ(MessageOf([] { CreateDibGraphicFromFileName("/x/noext"); }),
              "Graphic files of  format are not supported or not registered");
}

TEST(Registry, AppendToFileNeedsAMultiImageFormatAndAnExistingFile) {
    test::TTempDir dir;
    TPnmGraphic g;
    g.NewImage(2, 2, pxGray256, nullptr, 0, 0);
    // A missing file raises EFOpenError before the format is checked for multi-image support.
    EXPECT_THROW(g.AppendToFile(dir.File("missing.pgm")), EFOpenError);
    g.SaveToFile(dir.File("a.pgm"));
    EXPECT_EQ(MessageOf([&] { g.AppendToFile(dir.File("a.pgm")); }),
              "The TPnmGraphic format does not support multiple images");
}

TEST(SafeFileWriter, FailedSaveLeavesTheOriginalAndNoTemporaryFile) {
    test::TTempDir dir;
    // Known content is written to the target so the test can check that it survives a failed save.
    const std::string target = dir.File("page.pgm");
    { std::ofstream(target) << "original"; }
    TPnmGraphic empty;  // saving an empty image fails half-way
    EXPECT_THROW(empty.SaveToFile(target), EVadodovaError);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "original");
    int files = 0;
    // Counts the regular files in the folder; only the target should remain.
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "the temporary file is removed";
    // A writer aimed at a folder that does not exist fails at construction.
    EXPECT_THROW(TSafeFileWriter(dir.File("no/such/folder/x.pgm")), EFOpenError);
}

TEST(Pnm, RoundTripsEachKindAndRejectsDamage) {
    test::TTempDir dir;
    struct Case {
        TImageFormat format;
        const char* name;
    };
    // Thirteen columns are not a multiple of 8, so packed bilevel rows end part-way through a
    // byte.
    for (const Case c : {Case{pxBilevel, "a.pbm"}, Case{pxGray256, "a.pgm"}, Case{pxRgb24, "a.ppm"}}) {
        TPnmGraphic g;
        g.NewImage(13, 3, c.format, nullptr, 0, 0);
        // A colour set on a bilevel or grey image is whatever that format keeps, so the check
        // compares against g's own pixels, not the colours asked for.
        g.SetPixel(12, 2, kWhite);
        g.SetPixel(0, 0, MakeRgbQuad(200, 100, 50));
        g.SaveToFile(dir.File(c.name));
        // A bare file name is enough for the registry to pick the class by its extension.
        auto back = CreateDibGraphicFromFileName(c.name);
        back->LoadFromFile(dir.File(c.name));
        EXPECT_EQ(back->ImageFormat(), c.format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 13; ++x) EXPECT_EQ(back->GetPixel(x, y), g.GetPixel(x, y)) << c.name;
    }
    // Each header is broken: a 3 x 3 P5 image with 2 of its 9 data bytes, an unknown P9 kind, a
    // width of 99999999, and a maximum sample value of 0.
    for (const char* bad : {"P5\n3 3\n255\nab", "P9\n", "P2 99999999 1 255", "P3\n1 1\n0\n0 0 0"}) {
        TMemoryStream s(bad, std::strlen(bad));
        TPnmGraphic g;
        EXPECT_THROW(g.LoadFromStream(s), EVadodovaError) << bad;
    }
}
