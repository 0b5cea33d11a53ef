// Output paths: save folder, source folder and list mode.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

TEST(OutputPathTest, TableOfCases) {
    test::TTempDir dir;
    // The save folder must exist on disk, since a missing one raises ESaveFolderMissing. Its
    // sub-folder a exists for the row whose save folder is out + "a".
    const std::string out = dir.Path().string() + "/out/";
    std::filesystem::create_directories(out + "a");
    // The source folder is never looked for on disk; only the text of its path is used.
    const std::string scan = "/scan/";

    struct TCase {
        const char* What;
        std::string Input;
        int Mode;
        std::string Source;
        std::string Save;
        std::string Expected;
    } cases[] = {
        {"single file", "/scan/a/p1.tif", lmFiles, scan, out, out + "p1.tif"},
        {"folder scan", "/scan/a/p1.tif", lmFolder, scan, out, out + "a/p1.tif"},
        {"nested folders", "/scan/a/b/c/p1.pdf", lmFolder, scan, out, out + "a/b/c/p1.pdf"},
        {"file at the top of the scan", "/scan/p1.jpg", lmFolder, scan, out, out + "p1.jpg"},
        {"source without closing slash", "/scan/a/p1.tif", lmFolder, "/scan", out, out + "a/p1.tif"},
        {"save folder without closing slash", "/scan/a/p1.tif", lmFolder, scan, out + "a", out + "a/a/p1.tif"},
        {"path outside the source folder", "/other/p1.tif", lmFolder, scan, out, out + "p1.tif"},
        {"a name that only begins like the source", "/scanner/x.tif", lmFolder, scan, out, out + "x.tif"},
        {"steps that climb out of the source", "/scan/../etc/x.tif", lmFolder, scan, out, out + "x.tif"},
        {"the source folder itself", "/scan/", lmFolder, scan, out, out},
        {"no list source", "/scan/a/p1.tif", lmNone, scan, out, "/scan/a/p1.tif"},
        {"unknown mode", "/scan/a/p1.tif", 7, scan, out, "/scan/a/p1.tif"},
        {"empty save folder", "/scan/a/p1.tif", lmFolder, scan, "", "/scan/a/p1.tif"},
    };
    // In file mode only the file name is kept. In folder mode the path below the source is kept,
    // so "/scan/a/b/c/p1.pdf" gives out + "a/b/c/p1.pdf". A path outside the source, one that only
    // begins like it, or one that climbs out with ".." keeps just its file name. lmNone, an
    // unknown mode or an empty save folder return the input unchanged. A save folder without its
    // closing slash gets one, giving out + "a/a/p1.tif".
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OutputPathOf(c.Input, c.Mode, c.Source, c.Save), c.Expected);
    }
}

TEST(OutputPathTest, ASaveFolderThatIsSetButMissingIsAnErrorNamingItInEveryMode) {
    test::TTempDir dir;
    const std::string gone = dir.Path().string() + "/gone/";
    const std::string file = dir.File("plain.txt");
    std::ofstream(file) << "x";
    // A folder that is gone and a plain file both count as a missing save folder.
    for (const std::string& save : {gone, file}) {
        // The error comes even in lmNone, where an existing save folder would leave the input
        // unchanged. So the check comes before the mode is looked at.
        for (int mode : {lmNone, lmFiles, lmFolder}) {
            SCOPED_TRACE(save + " mode " + std::to_string(mode));
            try {
                OutputPathOf("/scan/a/p1.tif", mode, "/scan/", save);
                ADD_FAILURE() << "no error";
            } catch (const ESaveFolderMissing& e) {
                EXPECT_EQ(e.Folder, save);
                // The folder must be named in what() as well as in the Folder field.
                EXPECT_NE(std::string(e.what()).find(save), std::string::npos);
            }
        }
    }
}

TEST(OutputPathTest, UsesTheProgramsFolders) {
    test::TTempDir dir;
    const std::string out = dir.Path().string() + "/";
    // SourceFolder and SaveFolder are program-wide and the two-argument form reads them. They are
    // cleared at the end so later tests do not see them. EXPECT_THROW does not stop the test, so
    // the clearing still runs when a check fails.
    SourceFolder = "/scan/";
    SaveFolder = out;
    EXPECT_EQ(OutputPathOf("/scan/a/p1.tif", lmFolder), out + "a/p1.tif");
    // The save folder is checked on each call, not once when it is chosen.
    std::filesystem::remove_all(dir.Path());  // deleted since it was chosen
    EXPECT_THROW(OutputPathOf("/scan/a/p1.tif", lmFolder), ESaveFolderMissing);
    SourceFolder.clear();
    SaveFolder.clear();
}

TEST(OutputPathTest, ReducedFormIgnoresModeAndExistence) {
    // OutputPathBelowSaveFolder takes no mode and never checks the disk, so a save folder that
    // does not exist still yields a path. A file outside the source keeps only its name.
    EXPECT_EQ(OutputPathBelowSaveFolder("/scan/a/p1.tif", "/scan/", "/nowhere/"), "/nowhere/a/p1.tif");
    EXPECT_EQ(OutputPathBelowSaveFolder("/elsewhere/p1.tif", "/scan/", "/nowhere/"), "/nowhere/p1.tif");
}

// Only the folders between an existing save folder and the output file are made.
TEST(OutputPathTest, MakeOutputFolderMakesOnlyWhatLiesBelowAnExistingSaveFolder) {
    test::TTempDir dir;
    const std::string root = dir.Path().string() + "/";
    // Only out exists. The gone, elsewhere and none folders never do.
    std::filesystem::create_directory(root + "out");
    struct TCase {
        const char* What;
        std::string Output;
        std::string Save;
        std::string Folder;
        bool Made;
    } cases[] = {
        {"sub-folders below the save folder", root + "out/a/b/p.tif", root + "out/", root + "out/a/b", true},
        {"a save folder that is missing", root + "gone/a/p.tif", root + "gone/", root + "gone", false},
        {"a path outside the save folder", root + "elsewhere/a/p.tif", root + "out/", root + "elsewhere", false},
        {"no save folder", root + "none/p.tif", "", root + "none", false},
    };
    // MakeOutputFolder creates folders only from an existing save folder down to the output's
    // folder: for out/a/b/p.tif it makes a and b. A missing save folder, a path outside it, or no
    // save folder makes nothing, and none of these throws.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MakeOutputFolder(c.Output, c.Save);
        EXPECT_EQ(std::filesystem::is_directory(c.Folder), c.Made);
    }
}

TEST(OutputPathTest, ListModeOfNumbers) {
    // Only 1 and 2 name a mode. 0, 3 and negative numbers all give lmNone.
    EXPECT_EQ(ListModeOf(0), lmNone);
    EXPECT_EQ(ListModeOf(1), lmFiles);
    EXPECT_EQ(ListModeOf(2), lmFolder);
    EXPECT_EQ(ListModeOf(3), lmNone);
    EXPECT_EQ(ListModeOf(-1), lmNone);
}

}  // namespace
}  // namespace lumi
