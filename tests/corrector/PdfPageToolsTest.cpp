// The page tools read a PDF's pages as the loader does: each page the image its content draws, and a page
// whose images cannot all be counted refused with the loader's message, never written as its first image.

#include <gtest/gtest.h>

#include <fstream>

#include "PageToolFixtures.h"
#include "bench/load/HostilePdfs.h"
#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/ToolRunError.h"

namespace lumi {
namespace {

using namespace lumi::test;

class PdfPageToolsTest : public ::testing::Test, protected TToolFolders {
protected:
    TCountingProgress progress;
    // Writes the text byte for byte into the input folder and returns its path; the unnamed stream
    // is flushed and closed at the end of the statement, before a tool reads the file.
    std::string Written(const std::string& name, const std::string& text) {
        const std::string path = In(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(PdfPageToolsTest, ConvertWritesEachPageTheImageItsContentDraws) {
    const std::string shared = Written("shared.pdf", hostile::PagesSharingResourcesOfThreeImages());
    // One PDF of three pages whose pages share their resources, converted to a PDF, gives one
    // written file.
    const auto result =
        TMultiOneEngine(progress).Run({TMultiOneMode::Convert, {shared}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()});
    ASSERT_EQ(result.Written.size(), 1u);
    std::vector<int> levels;
    // Pixel (3, 3) of each written page: three different levels show that each page got the image
    // its own content draws, not the first image of the shared resources.
    for (const auto& page : ReadPages(result.Written[0])) levels.push_back(Luminance(page->GetPixel(3, 3)));
    EXPECT_EQ(levels, (std::vector<int>{40, 120, 200}));
}

TEST_F(PdfPageToolsTest, APageWhoseImagesCannotAllBeCountedIsRefusedByEveryTool) {
    const std::string file = Written("names.pdf", hostile::TwoImagesBeyondCounting(4095));
    const std::string reason = "Cannot load \"" + file +
                               "\" as PDF: PDF page 1: its content draws more than 4096 different names, so the "
                               "images it draws cannot be counted";
    // The reason of the EToolRunError the job throws, or "(none)" when it runs through, so a job
    // that writes something fails the comparison instead of ending the test; other exceptions pass
    // on.
    const auto reasonOf = [&](const TMultiOneJob& job) {
        try {
            TMultiOneEngine(progress).Run(job);
        } catch (const EToolRunError& e) {
            return e.Reason;
        }
        return std::string("(none)");
    };
    for (const TMultiOneMode mode : {TMultiOneMode::Split, TMultiOneMode::Convert})
        EXPECT_EQ(reasonOf({mode, {file}, "", TMergeFormat::Pdf, dir.File("in/"), OutFolder()}), reason);
    // Merge takes the output folder in the third place and leaves the last two empty, unlike Split
    // and Convert.
    EXPECT_EQ(reasonOf({TMultiOneMode::Merge, {file}, OutFolder(), TMergeFormat::Tiff, "", ""}), reason);
}

}  // namespace
}  // namespace lumi
