// The list file Lumidoc hands to Lumirun, and Lumirun's command line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "image/Errors.h"
#include "shared/BatchList.h"

namespace lumi {
namespace {

// Opens in binary mode and copies the whole stream, so the text compares byte for byte, newlines
// included, with no line-ending translation.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BatchListTest, FileLivesInTheRuntimeFolder) {
    const std::string runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    // The list always sits under the fixed name lumidoc.tmp in the folder Qt reports as the
    // runtime location.
    EXPECT_EQ(BatchListFile(), runtime + "/lumidoc.tmp");
    struct stat info {};
    ASSERT_EQ(::stat(runtime.c_str(), &info), 0);
    // Only the permission bits are compared: the runtime folder must be open to its owner alone
    // (0700).
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(BatchListTest, WrittenAndTakenBack) {
    const std::string path = BatchListFile();
    const std::vector<std::string> entries{"/scan/a/p2.tif", "/scan/b/문서 4.pdf"};
    WriteBatchListFile(path, entries, "/out/", "/scan/", lmFolder);
    // One entry per line, then the save folder, the source folder and the mode as a number;
    // lmFolder is written as 2, and every line, the last included, ends in a newline.
    EXPECT_EQ(ReadAll(path), "/scan/a/p2.tif\n/scan/b/문서 4.pdf\n/out/\n/scan/\n2\n");

    const auto list = TakeBatchListFile(path);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->Entries, entries);
    EXPECT_TRUE(list->HasTrailer);
    EXPECT_EQ(list->SaveFolder, "/out/");
    EXPECT_EQ(list->SourceFolder, "/scan/");
    EXPECT_EQ(list->ListMode, lmFolder);
    // Once the list is taken, a second take finds no file and yields an empty optional rather than
    // throwing.
    EXPECT_FALSE(std::filesystem::exists(path));  // taken: deleted after reading
    EXPECT_FALSE(TakeBatchListFile(path).has_value());
}

TEST(BatchListTest, EmptyListAndNoSaveFolder) {
    // With no entries, nothing comes before the trailer, and an empty save folder is written as an
    // empty first line; parsing gives the same values back.
    EXPECT_EQ(FormatBatchList({}, "", "/scan/", lmFiles), "\n/scan/\n1\n");
    const TBatchList list = ParseBatchList("\n/scan/\n1\n");
    EXPECT_TRUE(list.Entries.empty());
    EXPECT_EQ(list.SaveFolder, "");
    EXPECT_EQ(list.SourceFolder, "/scan/");
    EXPECT_EQ(list.ListMode, lmFiles);
}

TEST(BatchListTest, MalformedFiles) {
    // Fewer than three lines: all entries, no trailer.
    TBatchList two = ParseBatchList("/a.tif\r\n/b.tif");
    EXPECT_EQ(two.Entries, (std::vector<std::string>{"/a.tif", "/b.tif"}));
    EXPECT_FALSE(two.HasTrailer);
    EXPECT_EQ(two.ListMode, lmNone);
    EXPECT_TRUE(ParseBatchList("").Entries.empty());

    // A mode that is not a number, or no known mode, reads as lmNone.
    struct TCase {
        const char* Text;
        TListMode Mode;
    } cases[] = {{"/o/\n/s/\nx2\n", lmNone}, {"/o/\n/s/\n\n", lmNone}, {"/o/\n/s/\n9", lmNone},
                 {"/o/\r\n/s/\r\n2\r\n", lmFolder}, {"/o/\n/s/\n-1\n", lmNone}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TBatchList list = ParseBatchList(c.Text);
        EXPECT_TRUE(list.HasTrailer);
        EXPECT_EQ(list.ListMode, c.Mode);
        EXPECT_EQ(list.SourceFolder, "/s/");
    }
}

TEST(BatchListTest, ALineBreakInANameIsRefusedAndTheOldFileKept) {
    test::TTempDir dir;
    const std::string path = dir.File("lumidoc.tmp");
    WriteBatchListFile(path, {"/a.tif"}, "/o/", "/s/", lmFiles);
    const std::string before = ReadAll(path);
    // A newline inside an entry would split one name into two lines of the list, so the write
    // throws EWriteError.
    EXPECT_THROW(WriteBatchListFile(path, {"/a.tif", "/evil\n/etc/passwd"}, "/o/", "/s/", lmFiles), EWriteError);
    // A stray carriage return in the save folder or a newline in the source folder is refused the
    // same way.
    EXPECT_THROW(WriteBatchListFile(path, {"/a.tif"}, "/o/\r", "/s/", lmFiles), EWriteError);
    EXPECT_THROW(WriteBatchListFile(path, {"/a.tif"}, "/o/", "/s\n/", lmFiles), EWriteError);
    // The refusals happen before the existing list is replaced, so its bytes are unchanged.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

TEST(BatchListTest, ALinkOrAForeignFileIsRefusedAndLeftAlone) {
    test::TTempDir dir;
    const std::string real = dir.File("real.txt");
    std::ofstream(real) << "/a.tif\n/o/\n/s/\n2\n";
    const std::string link = dir.File("lumidoc.tmp");
    std::filesystem::create_symlink(real, link);
    // A symbolic link is refused with EFOpenError and neither followed nor deleted.
    EXPECT_THROW(TakeBatchListFile(link), EFOpenError);
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    std::filesystem::create_directory(dir.File("folder.tmp"));
    EXPECT_THROW(TakeBatchListFile(dir.File("folder.tmp")), EFOpenError);

    // chown to another owner needs root, so the foreign-owner case runs only when the tests run as
    // root; 12345 differs from root's uid 0.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(real.c_str(), 12345, 12345), 0);
        EXPECT_THROW(TakeBatchListFile(real), EFOpenError);
        EXPECT_TRUE(std::filesystem::exists(real));
    }
}

TEST(BatchListTest, CommandLineRule) {
    EXPECT_TRUE(IsBatchCommandLine(BatchLaunchParameters()));
    EXPECT_EQ(BatchLaunchParameters(), (std::vector<std::string>{"1,", "2,", "3"}));
    // Argument counts of 0, 1, 2 and 4 are each refused, whatever their contents.
    for (std::size_t n : {0u, 1u, 2u, 4u}) EXPECT_FALSE(IsBatchCommandLine(std::vector<std::string>(n, "1")));
    EXPECT_TRUE(LumirunProgramPath().ends_with("/lumirun"));
}

}  // namespace
}  // namespace lumi
