// Joining two pages: the pairing and grouping per format, the joined page with its trims, the outputs,
// and the runs that must write nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "PageToolFixtures.h"
#include "corrector/tools/TwoInOneEngine.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

// Worked numbers: PlacePair cuts 40 columns from the left page's right edge and 30 from the right
// page's left edge, so 960 + 970 = 1930 columns, and takes the taller page's 1400 rows. Canvas
// column 960 holds right-page column 30, column 1929 holds right-page column 999, and column 1000
// holds right-page column 1000 - 960 + 30 = 70.
TEST(TwoInOnePlacementTest, TrimsCutTheInnerEdges) {
    TTiffGraphic left, right;
    left.NewImage(1000, 1400, pxGray256, nullptr, 300, 300);
    right.NewImage(1000, 1300, pxGray256, nullptr, 300, 300);
    // Each source column gets a value from x % 251 (left) or 255 - x % 251 (right), so a checked
    // pixel shows which page and column landed there.
    for (int y = 0; y < 1400; ++y)
        for (int x = 0; x < 1000; ++x) {
            left.ScanLine(y)[x] = static_cast<std::uint8_t>(x % 251);
            if (y < 1300) right.ScanLine(y)[x] = static_cast<std::uint8_t>(255 - x % 251);
        }
    TTiffGraphic canvas;
    PlacePair(canvas, left, right, 40, 30);
    ASSERT_EQ(canvas.Width(), 1930);
    ASSERT_EQ(canvas.Height(), 1400);
    EXPECT_EQ(canvas.ScanLine(5)[959], 959 % 251);   // the left page's last column kept
    EXPECT_EQ(canvas.ScanLine(5)[960], 255 - 30);     // the right page from its column 30
    EXPECT_EQ(canvas.ScanLine(5)[1929], 255 - 999 % 251);
    EXPECT_EQ(canvas.ScanLine(1350)[1000], 255);     // below the lower right page: white
    EXPECT_EQ(canvas.ScanLine(1350)[1929], 255);
    EXPECT_EQ(canvas.ScanLine(1299)[1000], 255 - 70);  // the right page's last row kept (its column 70)
    // A grey canvas is expected to come out with PackBits compression.
    EXPECT_EQ(canvas.Compression(), tcPackbits);

    // A lone page gets the same width as a pair, 2 * 1000 - 40 - 30 = 1930; only its 960 trimmed
    // columns are copied and the rest stays white.
    PlaceLone(canvas, left, 2 * 1000 - 40 - 30, 40);
    EXPECT_EQ(canvas.Width(), 1930);
    EXPECT_EQ(canvas.ScanLine(1350)[959], 959 % 251);
    EXPECT_EQ(canvas.ScanLine(1350)[960], 255);  // white to the right edge

    // A trim as wide as the whole 1000-column page is refused with ETrimTooWide, on either side.
    EXPECT_THROW(PlacePair(canvas, left, right, 1000, 0), ETrimTooWide);
    EXPECT_THROW(PlacePair(canvas, left, right, 0, 1000), ETrimTooWide);
}

// The pixels of Page inside Box that are not white.
int NonWhiteIn(const TDibGraphic& page, const TRect& box) {
    // Counts pixels whose luminance is not 255 over the half-open box: Left to Right - 1, Top to
    // Bottom - 1.
    int count = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) count += Luminance(page.GetPixel(x, y)) != 255;
    return count;
}

// Right page 80 x 40, left 96 x 64, trims 6 and 10: 90 + 70 = 160 columns. The box {90, 40, 160,
// 64} is the area under the right page, which must stay white in every pixel format. Pixel (159,
// 39) is the right page's last pixel, black after Fill.
TEST(TwoInOnePlacementTest, BelowALowerRightPageIsWhiteInEveryFormat) {
    for (const TImageFormat format : {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(format));
        const auto left = NumberedPage(format, 1, 96, 64);
        const auto right = NumberedPage(format, 2, 80, 40);
        right->Fill(kBlack);  // the right page's last row is black up to the edge
        TTiffGraphic canvas;
        PlacePair(canvas, *left, *right, 6, 10);
        ASSERT_EQ(canvas.Width(), 90 + 70);
        EXPECT_EQ(NonWhiteIn(canvas, {90, 40, 160, 64}), 0);
        EXPECT_EQ(Luminance(canvas.GetPixel(159, 39)), 0);
        EXPECT_EQ(NumberOf(canvas), 1);  // the left page untouched
    }
}

// In creates the parent folder under both in/ and out/, so nested names such as "X/1.tif" have an
// output folder to land in. Outputs returns sorted relative paths, so the comparison does not
// depend on directory iteration order.
class TwoInOneRunTest : public ::testing::Test {
protected:
    TTempDir dir;
    TCountingProgress progress;
    TJoinJob job;

    void SetUp() override {
        fs::create_directories(dir.File("in"));
        job.SourceFolder = dir.File("in/");
        job.SaveFolder = dir.File("out/");
    }
    std::string In(const std::string& name) {
        fs::create_directories(fs::path(dir.File("in/" + name)).parent_path());
        fs::create_directories(fs::path(dir.File("out/" + name)).parent_path());
        return dir.File("in/" + name);
    }
    std::string Out(const std::string& name) { return dir.File("out/" + name); }
    std::vector<std::string> Outputs() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.File("out")))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir.File("out")).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TJoinResult Run() { return TJoinEngine(progress).Run(job); }
};

// The numbers on a joined page: the left page's bar at x 0, the right page's after the left page.
std::pair<int, int> JoinedNumbers(const TDibGraphic& page, int leftWidth) {
    // Walks row 2 from column leftWidth while pixels are dark; each 4 dark columns count as one in
    // the right page's number. The left page's number comes from NumberOf.
    int right = 0;
    while (leftWidth + right < page.Width() && Luminance(page.GetPixel(leftWidth + right, 2)) < 128) ++right;
    return {NumberOf(page), right / 4};
}

TEST_F(TwoInOneRunTest, PairsPerFormatAndFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // "<name>:<pages>"
        std::vector<std::string> outputs;
    };
    // Each output is named after the right file of its pair. JPEG case traced: X/1 + X/2 gives
    // X/2.jpg, X/3 + Y/1 gives Y/1.jpg, and Y/2 is left alone.
    const Case cases[] = {
        {"four pages of one folder", {"a1.tif:1", "a2.tif:1", "a3.tif:1", "a4.tif:1"}, {"a2.tif", "a4.tif"}},
        {"three pages: the last alone", {"a1.tif:1", "a2.tif:1", "a3.tif:1"}, {"a2.tif", "a3.tif"}},
        {"no pair across folders", {"X/1.tif:1", "X/2.tif:1", "Y/1.tif:1", "Y/2.tif:1"}, {"X/2.tif", "Y/2.tif"}},
        {"JPEG pairs cross folders", {"X/1.jpg:1", "X/2.jpg:1", "X/3.jpg:1", "Y/1.jpg:1", "Y/2.jpg:1"},
         {"X/2.jpg", "Y/1.jpg", "Y/2.jpg"}},
        {"a one-page file before a multi-page one stands alone", {"a.pdf:1", "b.pdf:3"}, {"a.pdf", "b.pdf"}},
        {"multi-page files join within", {"m.tif:5", "n.pdf:6"}, {"m.tif", "n.pdf"}},
        {"other files are passed over", {"notes.txt:0", "p.tif:1"}, {"p.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("in"));
        fs::remove_all(dir.File("out"));
        job.Files.clear();
        for (const std::string& entry : c.files) {
            // "a1.tif:1" splits into name "a1.tif" and 1 page; "notes.txt:0" gives 0 pages and is
            // written as plain text.
            const std::string name = entry.substr(0, entry.find(':'));
            const int pages = std::stoi(entry.substr(entry.find(':') + 1));
            const std::string path = In(name);
            std::vector<int> numbers;
            for (int k = 1; k <= pages; ++k) numbers.push_back(k);
            if (name.ends_with(".tif")) WriteTiff(path, pxBilevel, numbers, tcGroup4);
            else if (name.ends_with(".pdf")) WritePdf(path, pxBilevel, numbers);
            else if (name.ends_with(".jpg")) WriteJpeg(path, 1);
            else std::ofstream(path) << "text";
            job.Files.push_back(path);
        }
        Run();
        EXPECT_EQ(Outputs(), c.outputs);
    }
}

// Every entry is read by its own format's reader: pairs of one format are joined, a one-page pair of two
// formats is listed and left unwritten, and the walk goes on.
TEST_F(TwoInOneRunTest, PairsOfTwoFormatsAreListedAndTheOthersJoined) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> outputs;
        std::vector<std::pair<std::string, std::string>> notJoined;
    };
    // In the first three cases the first two files are listed as a mismatch and never written. The
    // walk then goes on from the third file, so only the third and fourth are joined, under the
    // fourth's name.
    const Case cases[] = {
        {"a TIFF before a JPEG", {"a.tif", "b.jpg", "c.tif", "d.tif"}, {"d.tif"}, {{"a.tif", "b.jpg"}}},
        {"a TIFF before a PDF", {"a.tif", "b.pdf", "c.tif", "d.tif"}, {"d.tif"}, {{"a.tif", "b.pdf"}}},
        {"a JPEG before a TIFF", {"a.jpg", "b.tif", "c.jpg", "d.jpg"}, {"d.jpg"}, {{"a.jpg", "b.tif"}}},
        {"a JPEG before a multi-page PDF", {"a.jpg", "m.pdf"}, {"a.jpg", "m.pdf"}, {}},
        {"a TIFF before a text file", {"a.tif", "b.txt"}, {"a.tif"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("in"));
        fs::remove_all(dir.File("out"));
        job.Files.clear();
        for (const std::string& name : c.files) {
            const std::string path = In(name);
            if (name.ends_with(".tif")) WriteTiff(path, pxBilevel, {1}, tcGroup4);
            else if (name == "m.pdf") WritePdf(path, pxBilevel, {1, 2, 3});
            else if (name.ends_with(".pdf")) WritePdf(path, pxBilevel, {1});
            else if (name.ends_with(".jpg")) WriteJpeg(path, 1);
            else std::ofstream(path) << "text";
            job.Files.push_back(path);
        }
        const TJoinResult result = Run();
        EXPECT_EQ(Outputs(), c.outputs);
        std::vector<TJoinMismatch> expected;
        // In is called again to rebuild the full source path that NotJoined reports; it only
        // recreates folders that already exist.
        for (const auto& [left, right] : c.notJoined) expected.push_back({In(left), In(right)});
        EXPECT_EQ(result.NotJoined, expected);
    }
}

// Pages written here are 96 columns wide, as the width checks show. a and b are a one-page pair of
// grey LZW TIFFs. five.tif yields pages (1,2), (3,4) and 5 alone, and odd.pdf yields (1,2) and 3
// alone.
TEST_F(TwoInOneRunTest, JoinedFilesHoldThePagesSideBySide) {
    const std::string five = In("five.tif"), odd = In("odd.pdf"), a = In("a.tif"), b = In("b.tif");
    WriteTiff(five, pxBilevel, {1, 2, 3, 4, 5}, tcGroup4);
    WritePdf(odd, pxBilevel, {1, 2, 3});
    WriteTiff(a, pxGray256, {6}, tcLzw);
    WriteTiff(b, pxGray256, {7}, tcLzw);
    job.Files = {a, b, five, odd};
    job.TrimLeft = 4;
    Run();

    const auto joined = ReadPages(Out("five.tif"));
    ASSERT_EQ(joined.size(), 3u);
    // With TrimLeft 4 the left page keeps 96 - 4 = 92 columns, so the right page's bar starts at
    // column 92.
    EXPECT_EQ(JoinedNumbers(*joined[0], 96 - 4), std::make_pair(1, 2));
    EXPECT_EQ(JoinedNumbers(*joined[1], 96 - 4), std::make_pair(3, 4));
    EXPECT_EQ(joined[0]->Width(), 2 * 96 - 4);
    // This check and the one on pdf[1] expect different widths for a lone last page: a TIFF's is
    // the full 2 * 96, while a PDF's is 2 * 96 - 4, less the trim.
    EXPECT_EQ(joined[2]->Width(), 2 * 96);  // the last page of a multi-page TIFF alone: twice its width
    const auto pdf = ReadPages(Out("odd.pdf"));
    ASSERT_EQ(pdf.size(), 2u);
    EXPECT_EQ(pdf[1]->Width(), 2 * 96 - 4);  // the last page of a multi-page PDF: less the trims
    const auto pair = ReadPages(Out("b.tif"));
    EXPECT_EQ(JoinedNumbers(*pair[0], 96 - 4), std::make_pair(6, 7));
    EXPECT_FALSE(fs::exists(Out("a.tif")));
    // The run must advance the progress all the way to its maximum.
    EXPECT_EQ(progress.Position, progress.Maximum);
    // The compression checks need tiffinfo. A grey pair is expected in PackBits, while the bilevel
    // multi-page file keeps Group 4 on each of its three pages.
    if (!HaveTools({"tiffinfo"})) GTEST_SKIP() << "tiffinfo not installed";
    EXPECT_EQ(TiffCompressions(Out("b.tif")), std::vector<std::string>{"PackBits"});
    EXPECT_EQ(TiffCompressions(Out("five.tif")),
              (std::vector<std::string>{"CCITT Group 4", "CCITT Group 4", "CCITT Group 4"}));
}

// Two real scans of different heights: the joined page is white below the shorter right one.
TEST_F(TwoInOneRunTest, ScansOfDifferentHeightsJoinOnWhite) {
    // 2560 + 2900 columns, and the taller 3300 rows. Rows 3200 to 3299 under the right scan must
    // be all white.
    LUMI_REQUIRE_CORPUS();
    const std::string a = In("a.tif"), b = In("b.tif");
    fs::copy_file(CorpusDir() / "scans/pageseg1.tif", a);    // 2560 x 3300
    fs::copy_file(CorpusDir() / "scans/scots-frag.tif", b);  // 2900 x 3200
    job.Files = {a, b};
    Run();
    const auto joined = ReadPages(Out("b.tif"));
    ASSERT_EQ(joined.size(), 1u);
    ASSERT_EQ(joined[0]->Width(), 2560 + 2900);
    ASSERT_EQ(joined[0]->Height(), 3300);
    EXPECT_EQ(NonWhiteIn(*joined[0], {2560, 3200, 2560 + 2900, 3300}), 0);
}

// CheckJoinJob reports each problem without running. Run given the job with no save folder throws
// std::logic_error rather than writing anywhere.
TEST_F(TwoInOneRunTest, RunsThatMustWriteNothing) {
    const std::string a = In("a.tif"), b = In("b.tif");
    WriteTiff(a, pxBilevel, {1}, tcGroup4);
    WriteTiff(b, pxBilevel, {2}, tcGroup4);
    job.Files = {a, b};

    TJoinJob noFolder = job;
    noFolder.SaveFolder = "";
    EXPECT_EQ(CheckJoinJob(noFolder), TJoinCheck::NoSaveFolder);
    TJoinJob outside = job;
    outside.Files.push_back("/elsewhere/c.tif");
    EXPECT_EQ(CheckJoinJob(outside), TJoinCheck::OutsideSourceFolder);
    EXPECT_THROW(TJoinEngine(progress).Run(noFolder), std::logic_error);

    // A 96-column trim equals the whole page width; the run throws and leaves out/ with no files
    // at all.
    job.TrimLeft = 96;
    EXPECT_THROW(Run(), ETrimTooWide);
    EXPECT_TRUE(Outputs().empty());

    // Saving into the source folder would put the pair over the right file: skipped.
    job.TrimLeft = 0;
    // With the save folder equal to the source folder, the output for pair (a, b) would be named
    // b.tif over the right source file. The pair is listed in Skipped and b's bytes stay
    // unchanged.
    job.SaveFolder = job.SourceFolder;
    const std::string before = ReadAll(b);
    const auto result = Run();
    EXPECT_EQ(result.Skipped, std::vector<std::string>{b});
    EXPECT_EQ(ReadAll(b), before);
}

}  // namespace
}  // namespace lumi
