// Work over all the pages of a multi-page TIFF walks its directories once, in reading and in writing; and
// the page tools lead a refusal of a TIFF as the loader does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "PageToolFixtures.h"
#include "core/DeclaredTiff.h"
#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/PageFiles.h"
#include "corrector/tools/ToolRunError.h"
#include "shared/SaveRules.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

// The read calls the process has made so far, as the system counts them.
std::uint64_t ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return 0;
}

// A TIFF of Pages 1 x 1 grey pages, all pointing at one strip.
void WriteTinyPages(const std::string& path, int pages) {
    const std::string bytes = DeclaredTiff(
        {{256, 4, 1}, {257, 4, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {277, 3, 1}, {278, 4, 1}}, "\x80", pages);
    std::ofstream(path, std::ios::binary) << bytes;
}

class TiffPageToolsTest : public ::testing::Test, protected TToolFolders {
protected:
    TNoProgress progress;
    TMultiOneResult Run(const TMultiOneJob& job) { return TMultiOneEngine(progress).Run(job); }
};

TEST_F(TiffPageToolsTest, WorkOverAllPagesWalksTheDirectoriesOnce) {
    // Each case works on a TIFF and a PDF of N pages: its read calls for 2N pages stay near twice those for
    // N. Walking from the first directory for every page reads N * N / 2 directories: four times as many
    // for twice the pages. Setup is not counted; Made tells what the work made, to show that it worked.
    using TFiles = const std::string&;  // the TIFF, the PDF, the output folder
    struct Case {
        const char* what;
        std::function<void(TFiles tiff, TFiles pdf, TFiles out)> setup, work;
        std::function<int(TFiles out)> made;
    };
    const auto pagesOf = [](const std::string& path) {
        TFileStream stream(path, TFileMode::fmOpenRead);
        return TTiffGraphic().ImageCount(stream);
    };
    const auto none = [](TFiles, TFiles, TFiles) {};
    TTiffGraphic loaded;
    const auto loadAll = [&](TFiles tiff, TFiles, TFiles) {
        loaded.SetLoadAllFrames(true);
        loaded.LoadFromFile(tiff);
    };
    const auto merged = [&](TFiles out) { return MergeOutputName(out, dir.File("in/"), TMergeFormat::Tiff); };
    const Case cases[] = {
        {"reading all pages", none, loadAll, [&](TFiles) { return loaded.GetFrameCount(); }},
        {"saving all pages", loadAll,
         [&](TFiles, TFiles, TFiles out) { SaveAllPages(loaded, out + "saved.tif", TSaveSettings{}); },
         [&](TFiles out) { return pagesOf(out + "saved.tif"); }},
        {"split", none,
         [&](TFiles tiff, TFiles, TFiles out) {
             Run({TMultiOneMode::Split, {tiff}, "", TMergeFormat::Pdf, FolderPart(tiff), out});
         },
         [&](TFiles out) {
             return static_cast<int>(std::distance(fs::directory_iterator(out), fs::directory_iterator()));
         }},
        {"convert to PDF", none,
         [&](TFiles tiff, TFiles, TFiles out) {
             Run({TMultiOneMode::Convert, {tiff}, "", TMergeFormat::Pdf, FolderPart(tiff), out});
         },
         [&](TFiles out) { return static_cast<int>(ReadPages(out + "pages.pdf").size()); }},
        {"convert to TIFF", none,
         [&](TFiles, TFiles pdf, TFiles out) {
             Run({TMultiOneMode::Convert, {pdf}, "", TMergeFormat::Pdf, FolderPart(pdf), out});
         },
         [&](TFiles out) { return pagesOf(out + "pages.tif"); }},
        {"merge into a TIFF of as many pages",
         [&](TFiles tiff, TFiles, TFiles out) { fs::copy_file(tiff, merged(out)); },
         [&](TFiles tiff, TFiles, TFiles out) { Run({TMultiOneMode::Merge, {tiff}, out, TMergeFormat::Tiff, "", ""}); },
         [&](TFiles out) { return pagesOf(merged(out)) / 2; }},
    };
    constexpr int kPages = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t calls[2] = {};
        for (int twice = 0; twice < 2; ++twice) {
            const int pages = kPages << twice;
            const std::string tiff = In("pages.tif"), pdf = In("pages.pdf");
            const std::string out = dir.File("out/");
            fs::remove_all(out);
            fs::create_directories(out);
            WriteTinyPages(tiff, pages);
            std::vector<std::unique_ptr<TTiffGraphic>> numbered;
            for (int k = 0; k < pages; ++k) numbered.push_back(NumberedPage(pxGray256, 1, 8, 8));
            TPdfGraphic().SaveMultiPage(
                pdf, pages, [&](void*, int i) -> const TDibGraphic* { return numbered[static_cast<std::size_t>(i)].get(); },
                nullptr);
            c.setup(tiff, pdf, out);
            const std::uint64_t before = ReadCalls();
            c.work(tiff, pdf, out);
            calls[twice] = ReadCalls() - before;
            EXPECT_EQ(c.made(out), pages);
        }
        EXPECT_LT(calls[1], calls[0] * 5 / 2) << calls[0] << " read calls for " << kPages << " pages, " << calls[1]
                                              << " for " << 2 * kPages;
    }
}

TEST_F(TiffPageToolsTest, RefusalsOfTheRawCopyAreLedByTheFileAndTheReaderAsTheLoadersAre) {
    // A grey page of four 16-row strips, the third placed beyond the end of the file, which the split copies
    // strip by strip as coded; and a file that is no TIFF at all.
    const std::string cut = In("cut.tif"), broken = In("broken.tif");
    std::ofstream(broken, std::ios::binary) << "II*";
    {
        TTiffGraphic page;
        page.NewImage(8, 64, pxGray256, nullptr, 300, 300);
        page.SetCompression(tcNone);
        page.SetRowsPerStrip(16);
        TMemoryStream stream;
        page.SaveToStream(stream);
        ASSERT_TRUE(PatchStripArray(stream.Data(), 273, 2, 1u << 20));  // the third strip far away
        const std::vector<std::uint8_t>& data = stream.Data();
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                   static_cast<std::streamsize>(data.size()));
    }
    const auto reasonOf = [&](const TMultiOneJob& job) {
        try {
            Run(job);
        } catch (const EToolRunError& e) {
            return e.Reason;
        }
        return std::string("(none)");
    };
    const auto led = [](const std::string& file, const std::string& why) {
        return "Cannot load \"" + file + "\" as TIFF: " + why;
    };
    EXPECT_EQ(reasonOf({TMultiOneMode::Split, {cut}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()}),
              led(cut, "TIFFReadRawStrip: Read error at scanline 32; got 0 bytes, expected 128"));
    const std::string unreadable = reasonOf({TMultiOneMode::Split, {broken}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    EXPECT_EQ(unreadable.rfind(led(broken, "TIFFOpen"), 0), 0u) << unreadable;
}

}  // namespace
}  // namespace lumi
