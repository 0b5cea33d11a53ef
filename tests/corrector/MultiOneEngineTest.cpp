// Merge, split and convert: naming and grouping, pages passed through, outputs that never replace an
// input, and a failed run that leaves an earlier output as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PageToolFixtures.h"
#include "core/DeclaredTiff.h"
#include "core/MemoryCap.h"
#include "core/PdfTestSupport.h"
#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/PageFiles.h"
#include "corrector/tools/ToolRunError.h"
#include "image/MemoryBounds.h"
#include "image/PdfPageWriter.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

TEST(MultiOneNamingTest, OutputNames) {
    struct Case {
        const char* what;
        std::string got, expected;
    } cases[] = {
        {"merge of a folder", MergeOutputName("/out/", "/scan/book1/", TMergeFormat::Pdf), "/out/_scan_book1.pdf"},
        {"merge, output folder without its slash", MergeOutputName("/out", "/a/", TMergeFormat::Tiff), "/out/_a.tif"},
        {"merge of the root", MergeOutputName("/out/", "/", TMergeFormat::Pdf), "/out/.pdf"},
        {"split base below the save folder", SplitOutputBase("/s/sub/doc.tif", "/s/", "/o/"), "/o/sub/doc.tif"},
        {"split base without a save folder", SplitOutputBase("/s/doc.tif", "/s/", ""), "/s/doc.tif"},
        {"split base of a file outside the source", SplitOutputBase("/x/doc.tif", "/s/", "/o/"), "/o/doc.tif"},
        {"split page", SplitPageName("/o/doc.tif", 3, ".tif"), "/o/doc_00003.tif"},
        {"split page of a .tiff keeps the dot", SplitPageName("/o/x.tiff", 1, ".tif"), "/o/x._00001.tif"},
        {"convert TIFF", ConvertOutputName("/s/a/x.tif", "/s/", "/o/"), "/o/a/x.pdf"},
        {"convert .tiff", ConvertOutputName("/s/x.TIFF", "/s/", ""), "/s/x.pdf"},
        {"convert PDF", ConvertOutputName("/s/x.pdf", "/s/", ""), "/s/x.tif"},
        {"convert JPEG: nothing", ConvertOutputName("/s/x.jpg", "/s/", ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(MultiOneNamingTest, GroupsGatherAFolderOverTheWholeList) {
    // The list is sorted by full path, so a sub-folder's files come between its parent's files.
    const auto groups = MergeGroups({"/a/1.tif", "/a/b/x.tif", "/a/c.tif", "/b/3.tif", "/a/4.tif"}, "/out/",
                                    TMergeFormat::Pdf);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Output, "/out/_a.pdf");
    EXPECT_EQ(groups[0].Files, (std::vector<std::string>{"/a/1.tif", "/a/c.tif", "/a/4.tif"}));
    EXPECT_EQ(groups[1].Output, "/out/_a_b.pdf");
    EXPECT_EQ(groups[2].Files, (std::vector<std::string>{"/b/3.tif"}));
}

class MultiOneEngineTest : public ::testing::Test, protected TToolFolders {
protected:
    TCountingProgress progress;
    TMultiOneResult Run(TMultiOneJob job) { return TMultiOneEngine(progress).Run(job); }
    std::string MergedName(const std::string& folder, TMergeFormat format) {
        return MergeOutputName(OutFolder(), dir.File("in/" + folder), format);
    }
};

TEST_F(MultiOneEngineTest, MergeToPdfKeepsEveryPageInOrder) {
    const std::string bw = In("a/1.tif"), grey = In("a/2.tif"), sub = In("a/b/x.tif"), photo = In("a/3.jpg");
    WriteTiff(bw, pxBilevel, {1, 2}, tcGroup4);
    WriteTiff(grey, pxGray256, {3}, tcLzw);
    WriteTiff(sub, pxBilevel, {9}, tcGroup4);
    WriteJpeg(photo, 4);
    const auto result = Run({TMultiOneMode::Merge, {bw, sub, grey, photo}, OutFolder(), TMergeFormat::Pdf, "", ""});

    const std::string merged = MergedName("a/", TMergeFormat::Pdf);
    EXPECT_EQ(result.Written, (std::vector<std::string>{merged, MergedName("a/b/", TMergeFormat::Pdf)}));
    EXPECT_EQ(NumbersIn(merged), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(NumbersIn(MergedName("a/b/", TMergeFormat::Pdf)), std::vector<int>{9});
    if (!HaveTools({"qpdf", "pdfimages"})) GTEST_SKIP() << "qpdf or pdfimages not installed";
    EXPECT_TRUE(QpdfClean(merged));
    EXPECT_EQ(PdfImageCodings(merged), (std::vector<std::string>{"ccitt", "ccitt", "jpeg", "jpeg"}));
}

TEST_F(MultiOneEngineTest, Group4PagesPassThroughUnchanged) {
    const std::string bw = In("1.tif");
    WriteTiff(bw, pxBilevel, {1, 5}, tcGroup4);
    TMultiOneJob job{TMultiOneMode::Merge, {bw}, OutFolder(), TMergeFormat::Pdf, "", ""};
    Run(job);
    const std::string merged = MergedName("", TMergeFormat::Pdf);
    // The coded strip of the source stands in the PDF as it is.
    const auto source = TPageFile::Open(bw)->CodedPage(2);
    ASSERT_TRUE(source);
    const std::string bytes = ReadAll(merged);
    EXPECT_NE(bytes.find(std::string(source->Data.begin(), source->Data.end())), std::string::npos);
    // Converting the PDF back gives the same coded strip inside a TIFF.
    job.Mode = TMultiOneMode::Convert;
    job.Files = {merged};
    Run(job);
    const std::string back = merged.substr(0, merged.size() - 4) + ".tif";
    EXPECT_EQ(NumbersIn(back), (std::vector<int>{1, 5}));
    EXPECT_NE(ReadAll(back).find(std::string(source->Data.begin(), source->Data.end())), std::string::npos);
}

// Pixels equal, page by page, as the project's readers see them.
void ExpectSamePages(const std::string& a, const std::string& b) {
    const auto left = ReadPages(a), right = ReadPages(b);
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i]->Width(), right[i]->Width());
        ASSERT_EQ(left[i]->Height(), right[i]->Height());
        for (int y = 0; y < left[i]->Height(); ++y)
            ASSERT_EQ(std::memcmp(left[i]->ScanLine(y), right[i]->ScanLine(y),
                                  static_cast<std::size_t>(left[i]->Width() * left[i]->BitCount() / 8)),
                      0)
                << "page " << i + 1 << ", row " << y;
    }
}

TEST_F(MultiOneEngineTest, InvertedGroup4PagesLookAsTheyDidBefore) {
    // A PDF page whose Group 4 code stands inverted (a /Decode of [1 0]) becomes a TIFF that looks the same.
    const std::string white = In("white.tif"), inverted = In("inverted.pdf");
    WriteTiff(white, pxBilevel, {6}, tcGroup4);
    {
        TCodedPage page = *TPageFile::Open(white)->CodedPage(1);
        page.Inverted = true;
        TSafeFileWriter writer(inverted);
        TPdfPageWriter pdf(writer.Stream());
        pdf.AddCoded(page);
        pdf.Finish();
        writer.Commit();
    }
    Run({TMultiOneMode::Convert, {inverted}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    ExpectSamePages(inverted, dir.File("out/inverted.tif"));

    // A min-is-black Group 4 TIFF becomes a PDF that looks as the TIFF reader shows it.
    if (!HaveTools({"convert"})) GTEST_SKIP() << "ImageMagick convert not installed";
    const std::string black = In("black.tif");
    ASSERT_TRUE(RunTool({"convert", white, "-compress", "Group4", "-define", "quantum:polarity=min-is-black", black}));
    Run({TMultiOneMode::Convert, {black}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    ExpectSamePages(black, dir.File("out/black.pdf"));
}

TEST_F(MultiOneEngineTest, MergeToTiffAddsToAnEarlierOutputAndKeepsCompressions) {
    const std::string bw = In("1.tif"), grey = In("2.tif"), photo = In("3.jpg"), pdf = In("4.pdf");
    WriteTiff(bw, pxBilevel, {1}, tcGroup4);
    WriteTiff(grey, pxGray256, {2}, tcLzw);
    WriteJpeg(photo, 3);
    WritePdf(pdf, pxBilevel, {4});
    const TMultiOneJob job{TMultiOneMode::Merge, {bw, grey, photo, pdf}, OutFolder(), TMergeFormat::Tiff, "", ""};
    Run(job);
    Run(job);
    const std::string merged = MergedName("", TMergeFormat::Tiff);
    EXPECT_EQ(NumbersIn(merged), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    if (!HaveTools({"tiffinfo"})) GTEST_SKIP() << "tiffinfo not installed";
    const auto schemes = TiffCompressions(merged);
    ASSERT_EQ(schemes.size(), 8u);
    EXPECT_EQ(schemes[0], "CCITT Group 4");
    EXPECT_EQ(schemes[1], "LZW");
    EXPECT_EQ(schemes[2], "PackBits");  // the JPEG file became a TIFF page
    EXPECT_EQ(schemes[3], "CCITT Group 4");
}

// An earlier output whose last directory links back to an earlier one holds pages that never end: the
// library's walk to the last directory, before it adds a page, would never end either. The merge refuses
// it, and one whose chain cannot be followed, before writing anything: the file stays byte for byte and
// no temporary file is left beside it. The TIFF writer's own append refuses the looping file too. Each
// run goes in a child whose processor time is capped, so that a run that never ends fails.
TEST_F(MultiOneEngineTest, MergeToTiffRefusesAnEarlierOutputWhosePagesNeverEnd) {
    const std::string page = In("1.tif");
    WriteTiff(page, pxGray256, {1}, tcNone);
    const std::string merged = MergedName("", TMergeFormat::Tiff);
    // Twelve 8 x 8 grey pages (1.4 KB); the last directory's link is the file's last four bytes.
    const std::string pages = DeclaredTiff(
        {{256, 4, 8}, {257, 4, 8}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {277, 3, 1}, {278, 4, 8}},
        std::string(64, '\x80'), 12);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(pages[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const std::uint32_t first = u32(4), second = u32(first + 2 + 12u * static_cast<std::uint8_t>(pages[first]));
    const auto linkedTo = [&](std::uint32_t offset) {
        std::string bytes = pages;
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(offset >> (8 * i));
        return bytes;
    };
    const std::string lead = "Cannot add pages to \"" + merged + "\": ";
    const std::string loops = "Directory 12 links back to directory 2, so the file's pages never end";
    const struct {
        const char* what;
        std::string bytes, reason;
    } cases[] = {
        {"the last page links back to the second", linkedTo(second), lead + loops},
        {"the last page links outside the file", linkedTo(0x7FFFFFF0), lead + "TIFFReadDirectory"},
    };
    const auto reasonOf = [&] {
        try {
            Run({TMultiOneMode::Merge, {page}, OutFolder(), TMergeFormat::Tiff, "", ""});
        } catch (const EToolRunError& e) {
            return e.Reason;
        }
        return std::string("(no error)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(merged, std::ios::binary) << c.bytes;
        const std::string reason = RunUnderCpuCap(20, reasonOf);
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason;
        EXPECT_TRUE(ReadAll(merged) == c.bytes) << "the earlier output was changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator{}), 1);
    }
    std::ofstream(merged, std::ios::binary) << cases[0].bytes;
    const std::string appended = RunUnderCpuCap(20, [&] {
        try {
            NumberedPage(pxGray256, 2)->AppendToFile(merged);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    });
    EXPECT_EQ(appended, loops);
    EXPECT_TRUE(ReadAll(merged) == cases[0].bytes) << "the looping file was changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator{}), 1);
}

TEST_F(MultiOneEngineTest, SplitGivesOneFilePerPage) {
    const std::string doc = In("sub/doc.tif"), pdf = In("sub/two.pdf");
    WriteTiff(doc, pxGray256, {1, 2, 3}, tcLzw);
    WritePdf(pdf, pxBilevel, {4, 5});
    fs::create_directories(dir.File("out/sub"));
    const auto result = Run({TMultiOneMode::Split, {doc, pdf}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    ASSERT_EQ(result.Written.size(), 5u);
    EXPECT_EQ(result.Written[0], dir.File("out/sub/doc_00001.tif"));
    EXPECT_EQ(result.Written[4], dir.File("out/sub/two_00002.pdf"));
    EXPECT_EQ(NumbersIn(result.Written[2]), std::vector<int>{3});
    EXPECT_EQ(NumbersIn(result.Written[4]), std::vector<int>{5});
    EXPECT_EQ(progress.Names.back(), dir.File("out/sub/two.pdf"));
    if (!HaveTools({"tiffinfo"})) GTEST_SKIP() << "tiffinfo not installed";
    EXPECT_EQ(TiffCompressions(result.Written[1]), std::vector<std::string>{"LZW"});
}

TEST_F(MultiOneEngineTest, ConvertWritesAFreshFileAndNeverReplacesAnInput) {
    const std::string tif = In("x.tif"), pdf = In("x.pdf"), ten = In("ten.tif");
    WriteTiff(tif, pxBilevel, {1, 2}, tcGroup4);
    WritePdf(pdf, pxGray256, {3});
    WriteTiff(ten, pxBilevel, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, tcGroup4);
    const std::string tifBefore = ReadAll(tif), pdfBefore = ReadAll(pdf);
    // With no save folder x.pdf would become x.tif and x.tif x.pdf: both are inputs of the run.
    const auto result = Run({TMultiOneMode::Convert, {pdf, ten, tif}, "", TMergeFormat::Pdf, dir.File("in/"), ""});
    EXPECT_EQ(result.Skipped, (std::vector<std::string>{pdf, tif}));
    EXPECT_EQ(ReadAll(tif), tifBefore);
    EXPECT_EQ(ReadAll(pdf), pdfBefore);
    EXPECT_EQ(NumbersIn(dir.File("in/ten.pdf")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A TIFF of the same name from an earlier run is replaced, not added to.
    const std::string single = In("one.pdf");
    WritePdf(single, pxBilevel, {7});
    WriteTiff(dir.File("in/one.tif"), pxBilevel, {1, 2, 3}, tcGroup4);
    Run({TMultiOneMode::Convert, {single}, "", TMergeFormat::Pdf, dir.File("in/"), ""});
    EXPECT_EQ(NumbersIn(dir.File("in/one.tif")), std::vector<int>{7});
}

TEST_F(MultiOneEngineTest, MergedOutputThatIsAnInputIsSkipped) {
    const std::string page = In("1.tif");
    WriteTiff(page, pxBilevel, {1}, tcGroup4);
    // An earlier merged file lying in the listed folder, and the output folder being that folder's parent.
    const std::string earlier = MergeOutputName(dir.File("in/"), dir.File("in/"), TMergeFormat::Tiff);
    WriteTiff(earlier, pxBilevel, {5}, tcGroup4);
    const auto result = Run({TMultiOneMode::Merge, {page, earlier}, dir.File("in/"), TMergeFormat::Tiff, "", ""});
    EXPECT_EQ(result.Skipped, std::vector<std::string>{earlier});
    EXPECT_TRUE(result.Written.empty());
    EXPECT_EQ(NumbersIn(earlier), std::vector<int>{5});
}

TEST_F(MultiOneEngineTest, FailureLeavesTheEarlierOutputByteForByte) {
    const std::string good = In("1.tif"), broken = In("2.pdf");
    WriteTiff(good, pxBilevel, {1}, tcGroup4);
    {
        std::ofstream out(broken, std::ios::binary);
        out << "%PDF-1.3 not really";
    }
    const std::string merged = MergedName("", TMergeFormat::Pdf);
    WritePdf(merged, pxBilevel, {8});
    const std::string before = ReadAll(merged);
    EXPECT_THROW(Run({TMultiOneMode::Merge, {good, broken}, OutFolder(), TMergeFormat::Pdf, "", ""}), std::exception);
    EXPECT_EQ(ReadAll(merged), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator{}), 1);

    // A split into a folder that does not exist fails before writing anything.
    EXPECT_THROW(Run({TMultiOneMode::Split, {good}, "", TMergeFormat::Pdf, dir.File("in/"), dir.File("none/")}),
                 std::exception);
}

// A page whose strips each claim the whole file holds more strip bytes than the file: it is not copied
// strip by strip (which wrote the file once a strip) but decoded as the reader decodes it, and it keeps
// the picture tiff2rgba shows of it.
TEST_F(MultiOneEngineTest, StripsThatTogetherClaimMoreThanTheFileAreDecodedNotCopied) {
    const std::string shared = In("shared.tif");
    const std::string bytes = SharedStripsTiff(64, 128, 128, 1 << 16);
    std::ofstream(shared, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto result = Run({TMultiOneMode::Split, {shared}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    ASSERT_EQ(result.Written, std::vector<std::string>{dir.File("out/shared_00001.tif")});
    const std::string page = result.Written[0];
    EXPECT_LE(fs::file_size(page), bytes.size());
    if (!HaveTools({"tiff2rgba"})) GTEST_SKIP() << "tiff2rgba not installed";
    const std::string before = dir.File("before.rgb.tif"), after = dir.File("after.rgb.tif");
    ASSERT_TRUE(RunTool({"tiff2rgba", "-c", "none", "-n", shared, before}));
    ASSERT_TRUE(RunTool({"tiff2rgba", "-c", "none", "-n", page, after}));
    TTiffGraphic seen, kept;
    seen.LoadFromFile(before);
    kept.LoadFromFile(after);
    ASSERT_EQ(kept.Width(), 64);
    ASSERT_EQ(kept.Height(), 128);
    EXPECT_EQ(std::memcmp(seen.Bits(), kept.Bits(), seen.ImageSize()), 0);
}

// Pages that each decode one huge shared tile again are refused before any is decoded, by every tool;
// pages that are merely many and large are read one at a time, as the tools hold one page at once (the
// loader refuses both, which it would hold together). 1000 16 x 16 CMYK pages of a TIFF all drawn from one
// 4096 x 4096 tile, which the library's RGBA reader decodes whole (64 MB) for each page; 1000 pages of a
// PDF each drawing one 4096 x 4096 grey image. The progress stops each run after its first step, so a tool
// that reads the PDF page by page ends there without an error.
TEST_F(MultiOneEngineTest, PagesThatDecodeFarMoreThanTheyHoldAreRefusedBeforeAnyIsDecoded) {
    constexpr int kPages = 1000;
    const std::string tiff = In("cmyk.tif"), pdf = In("grey.pdf");
    std::ofstream(tiff, std::ios::binary) << DeclaredTiff(
        {{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 5}, {277, 3, 4}, {322, 4, 4096}, {323, 4, 4096}},
        pdftest::Deflate(std::string(std::size_t{4096} * 4096 * 4, '\0')), kPages, 324, 325);
    {
        pdftest::TPdfBuilder b;
        std::string kids;
        for (int k = 0; k < kPages; ++k) {
            b.Objects[10 + k] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R"
                                " /Resources << /XObject << /Im0 5 0 R >> >> >>";
            kids += std::to_string(10 + k) + " 0 R ";
        }
        b.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
        const std::string content = "q 72 0 0 72 0 0 cm /Im0 Do Q";
        b.Objects[4] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
        const std::string image = pdftest::Deflate(std::string(std::size_t{4096} * 4096, '\0'));
        b.Objects[5] = "<< /Type /XObject /Subtype /Image /Width 4096 /Height 4096 /ColorSpace /DeviceGray"
                       " /BitsPerComponent 8 /Filter /FlateDecode /Length " + std::to_string(image.size()) +
                       " >>\nstream\n" + image + "\nendstream";
        std::ofstream(pdf, std::ios::binary) << b.Classic();
    }
    for (const std::string& file : {tiff, pdf}) EXPECT_THROW(ReadPages(file), EOutOfResources) << file;
    const std::string wasted = "Cannot load \"" + tiff + "\" as TIFF: The pages of the file decode more than " +
                               std::to_string(kMaxLoadedPagesBytes >> 20) + " MB beyond their own pixels";
    const struct {
        const char* what;
        TMultiOneMode mode;
        TMergeFormat format;
    } tools[] = {{"split", TMultiOneMode::Split, TMergeFormat::Pdf},
                 {"convert", TMultiOneMode::Convert, TMergeFormat::Pdf},
                 {"merge to PDF", TMultiOneMode::Merge, TMergeFormat::Pdf},
                 {"merge to TIFF", TMultiOneMode::Merge, TMergeFormat::Tiff}};
    for (const auto& [file, refusal] : {std::pair{tiff, wasted}, std::pair{pdf, std::string("(no error)")}}) {
        for (const auto& tool : tools) {
            SCOPED_TRACE(file + ", " + tool.what);
            TCountingProgress counted;
            counted.StopAfter = 1;
            std::string reason = "(no error)";
            try {
                TMultiOneEngine(counted).Run({tool.mode, {file}, OutFolder(), tool.format, dir.File("in/"), OutFolder()});
            } catch (const EToolRunError& e) {
                reason = e.Reason;
            }
            EXPECT_EQ(reason, refusal);
            if (file == tiff) {
                EXPECT_EQ(counted.Position, 0);
                EXPECT_TRUE(fs::is_empty(dir.File("out")));
            }
        }
    }
}

// A run that ran out of memory names the file and page under way and the cause in words.
TEST(ToolRunPlaceTest, AFailedAllocationIsNamedWithItsFile) {
    TToolRunPlace place(3);
    place.FilesDone();
    place.StartFile("/in/big.tif");
    place.StartPage(2, 5);
    const EToolRunError error = place.ErrorOf(std::bad_alloc());
    EXPECT_EQ(error.Reason, "Out of resources");
    EXPECT_EQ(ToolErrorText("", error), "오류: Out of resources\n파일: /in/big.tif\n페이지: 2\n마친 파일: 1 / 3");
}

// An empty input of any kind ends the run naming it and saying that it is empty.
TEST_F(MultiOneEngineTest, AnEmptyFileIsNamedAsEmpty) {
    for (const char* name : {"empty.tif", "empty.pdf", "empty.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = In(name);
        std::ofstream(file, std::ios::binary).close();
        const TMultiOneMode mode = std::string(name).ends_with(".jpg") ? TMultiOneMode::Merge : TMultiOneMode::Split;
        try {
            Run({mode, {file}, OutFolder(), TMergeFormat::Tiff, dir.File("in/"), OutFolder()});
            ADD_FAILURE() << "no error";
        } catch (const EToolRunError& e) {
            EXPECT_EQ(e.File, file);
            EXPECT_NE(e.Reason.find("empty file"), std::string::npos) << e.Reason;
        }
    }
}

TEST_F(MultiOneEngineTest, StopEndsTheRunWithoutAHalfWrittenFile) {
    const std::string doc = In("1.tif");
    WriteTiff(doc, pxBilevel, {1, 2, 3}, tcGroup4);
    progress.StopAfter = 2;
    const auto result = Run({TMultiOneMode::Merge, {doc}, OutFolder(), TMergeFormat::Pdf, "", ""});
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Written.empty());
    EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

TEST_F(MultiOneEngineTest, CorpusScansMergeIntoACleanPdf) {
    LUMI_REQUIRE_CORPUS();
    std::vector<std::string> files;
    for (const char* name : {"feyn.tif", "bois-2.tif", "jpeg-coded.tif", "1555.007.jpg"}) {
        files.push_back(In(name));
        fs::copy_file(CorpusDir() / "scans" / name, files.back());
    }
    Run({TMultiOneMode::Merge, files, OutFolder(), TMergeFormat::Pdf, "", ""});
    const std::string merged = MergedName("", TMergeFormat::Pdf);
    const auto pages = ReadPages(merged);
    ASSERT_EQ(pages.size(), 4u);
    // A Group 4 scan comes back pixel for pixel, at its resolution.
    TTiffGraphic feyn;
    feyn.LoadFromFile(files[0]);
    ASSERT_EQ(pages[0]->Width(), feyn.Width());
    ASSERT_EQ(pages[0]->Height(), feyn.Height());
    EXPECT_EQ(pages[0]->XDpi(), feyn.XDpi());
    for (int y = 0; y < feyn.Height(); ++y)
        ASSERT_EQ(std::memcmp(pages[0]->ScanLine(y), feyn.ScanLine(y), static_cast<std::size_t>(feyn.Width() / 8)), 0)
            << "row " << y;
    if (!HaveTools({"qpdf", "pdfimages", "compare"})) GTEST_SKIP() << "qpdf, pdfimages or compare not installed";
    EXPECT_TRUE(QpdfClean(merged));
    EXPECT_EQ(PdfImageCodings(merged), (std::vector<std::string>{"ccitt", "ccitt", "jpeg", "jpeg"}));
    // The reference tools see the same pixels in the PDF's first image as in the scan.
    const std::string extracted = dir.File("extracted");
    ASSERT_TRUE(RunTool({"pdfimages", "-tiff", "-f", "1", "-l", "1", merged, extracted}));
    EXPECT_TRUE(RunTool({"compare", "-metric", "AE", files[0], extracted + "-000.tif", "null:"}));
}

TEST_F(MultiOneEngineTest, CorpusPdfPagesLookTheSameAfterEveryTool) {
    LUMI_REQUIRE_CORPUS();
    // Group 4 stencil masks: the coded black runs paint, so the code stands inverted in the file.
    const std::string pdf = In("2_column_crop_input.pdf");
    fs::copy_file(CorpusDir() / "pdf" / "2_column_crop_input.pdf", pdf);
    const auto source = ReadPages(pdf);
    ASSERT_EQ(source.size(), 5u);
    Run({TMultiOneMode::Convert, {pdf}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    Run({TMultiOneMode::Merge, {pdf}, OutFolder(), TMergeFormat::Pdf, "", ""});
    Run({TMultiOneMode::Split, {pdf}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    for (const std::string& output : {dir.File("out/2_column_crop_input.tif"), MergedName("", TMergeFormat::Pdf),
                                      dir.File("out/2_column_crop_input_00002.pdf")}) {
        SCOPED_TRACE(output);
        const auto pages = ReadPages(output);
        ASSERT_FALSE(pages.empty());
        const TDibGraphic& page = *pages[pages.size() == 1 ? 0 : 1];
        const TDibGraphic& original = *source[1];
        ASSERT_EQ(page.Width(), original.Width());
        ASSERT_EQ(page.Height(), original.Height());
        int differing = 0;
        for (int y = 0; y < page.Height(); ++y)
            differing += std::memcmp(page.ScanLine(y), original.ScanLine(y), static_cast<std::size_t>(page.Width() / 8)) != 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(MultiOneEngineTest, PdfPagesAreDecodedFromTheFileAsItWasOpened) {
    // Every page comes from the one reading of the file made when it was opened: a file changed on the
    // disk afterwards (cut short here) does not change, or break, the pages still to come.
    const std::string pdf = In("grey.pdf");
    WritePdf(pdf, pxGray256, {1, 2, 3});
    const auto pages = TPageFile::Open(pdf);
    ASSERT_EQ(pages->PageCount(), 3);
    fs::resize_file(pdf, fs::file_size(pdf) / 2);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(NumberOf(*pages->DecodePage(k)), k);
}

TEST_F(MultiOneEngineTest, PdfRefusalsAreLedByTheFileAndTheReaderAsTheLoadersAre) {
    // A file that does not parse, and one whose page draws its image inside a form.
    const std::string unreadable = In("cut.pdf"), form = In("form.pdf");
    {
        std::ofstream out(unreadable, std::ios::binary);
        out << "%PDF-1.3 not really";
    }
    pdftest::TPdfBuilder b = pdftest::OnePage("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                              std::string(64, '\x80'));
    b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R "
                   "/Resources << /XObject << /Fm0 6 0 R >> >> >>";
    b.Objects[4] = "<< /Length 7 >>\nstream\n/Fm0 Do\nendstream";
    b.Objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im0 5 0 R >> >> "
                   "/Length 7 >>\nstream\n/Im0 Do\nendstream";
    {
        std::ofstream out(form, std::ios::binary);
        out << b.Classic();
    }
    const std::string cause = "PDF page 1: the image is drawn inside a form, which is not read";
    const auto led = [](const std::string& file, const std::string& why) {
        return "Cannot load \"" + file + "\" as PDF: " + why;
    };
    EXPECT_EQ(pdftest::MessageOf([&] { TPageFile::Open(unreadable)->PageCount(); }),
              led(unreadable, "The file is not a readable PDF file"));
    EXPECT_EQ(pdftest::MessageOf([&] { TPageFile::Open(form)->DecodePage(1); }), led(form, cause));
    // Each tool's run gives the same reason.
    const auto reasonOf = [&](const TMultiOneJob& job) {
        try {
            Run(job);
        } catch (const EToolRunError& e) {
            return e.Reason;
        }
        return std::string("(none)");
    };
    for (const TMultiOneMode mode : {TMultiOneMode::Split, TMultiOneMode::Convert})
        EXPECT_EQ(reasonOf({mode, {form}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()}), led(form, cause));
    EXPECT_EQ(reasonOf({TMultiOneMode::Merge, {form}, OutFolder(), TMergeFormat::Tiff, "", ""}), led(form, cause));
}

}  // namespace
}  // namespace lumi
