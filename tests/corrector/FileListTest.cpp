// The file list model: order without case, removals with the current entry and the list mode, checks.

#include "corrector/FileList.h"

#include <gtest/gtest.h>

#include "CorrectorTestSupport.h"

namespace lumi {
namespace {

// Collects every path in index order, so a test can compare the whole sorted order in one
// expectation.
std::vector<std::string> Paths(const TFileList& list) {
    std::vector<std::string> paths;
    for (int i = 0; i < list.Count(); ++i) paths.push_back(list.Path(i));
    return paths;
}

// The second Add merges into the existing entries. The expected order ignores case and keeps the
// duplicate /s/b.tif. The current entry follows C.tif from position 1 to position 4.
TEST(FileList, SortedWithoutRegardToCaseAndCurrentFollowsItsEntry) {
    TFileList list;
    list.Add({"/s/b.tif", "/s/C.tif"});
    list.SetCurrent(1);  // C
    list.Add({"/s/A.tif", "/s/a.tif", "/s/b.tif"});
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/s/A.tif", "/s/a.tif", "/s/b.tif", "/s/b.tif", "/s/C.tif"}));
    EXPECT_EQ(list.CurrentPath(), "/s/C.tif");
}

TEST(FileList, RemovalsKeepOrResetTheMode) {
    test::TFoldersScope folders("/s/", "/out/");
    struct TCase {
        const char* name;
        void (TFileList::*remove)();
        std::vector<std::string> left;
        int current;  // after removing with entry 2 ("3") current
    };
    // Every case starts with entry 2 ("3") current and entries 0 and 3 checked. Removing odd
    // positions counts from 1 and leaves "2" and "4", so "3" is gone and current is -1. Removing
    // checked entries drops "1" and "4", and "3" stays current at index 1.
    const TCase cases[] = {
        {"odd", &TFileList::RemoveOddPositions, {"2", "4"}, -1},
        {"even", &TFileList::RemoveEvenPositions, {"1", "3", "5"}, 1},
        {"current", &TFileList::RemoveCurrent, {"1", "2", "4", "5"}, -1},
        {"checked", &TFileList::RemoveChecked, {"2", "3", "5"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFileList list;
        list.Add({"1", "2", "3", "4", "5"});
        list.SetMode(lmFolder);
        list.SetCurrent(2);
        list.SetChecked(0, true);
        list.SetChecked(3, true);
        (list.*c.remove)();
        EXPECT_EQ(Paths(list), c.left);
        EXPECT_EQ(list.Current(), c.current);
        EXPECT_EQ(list.Mode(), lmFolder);
        EXPECT_FALSE(list.AddFilesEnabled());
        EXPECT_EQ(SaveFolder, "/out/");
    }
    // A partial removal keeps lmFolder and the save folder. RemoveAll returns the mode to lmNone,
    // clears SaveFolder and leaves SourceFolder.
    TFileList list;
    list.Add({"1", "2"});
    list.SetMode(lmFiles);
    EXPECT_TRUE(list.AddFilesEnabled());
    EXPECT_FALSE(list.AddFolderEnabled());
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Mode(), lmNone);
    EXPECT_TRUE(list.AddFolderEnabled());
    EXPECT_EQ(SaveFolder, "");
    EXPECT_EQ(SourceFolder, "/s/") << "the source folder is kept";
}

// The list sorts to /a/b/y.tif, /a/x.tif, /a/z.tif, /ab/w.tif. With /a/x.tif current,
// CheckEntries(9) checks /a/x.tif and /a/z.tif only. It leaves the subfolder entry /a/b/y.tif and
// the /ab entry, whose path only shares the /a prefix.
TEST(FileList, CheckEntries) {
    TFileList list;
    list.Add({"/a/x.tif", "/a/b/y.tif", "/a/z.tif", "/ab/w.tif"});
    list.CheckEntries(9);  // no current entry: nothing
    EXPECT_FALSE(list.Checked(0));
    list.SetCurrent(0);  // /a/b/y.tif sorts first
    list.SetCurrent(1);  // /a/x.tif
    list.CheckEntries(9);
    EXPECT_EQ((std::vector<bool>{list.Checked(0), list.Checked(1), list.Checked(2), list.Checked(3)}),
              (std::vector<bool>{false, true, true, false}));
    // After 1, entries 0 and 3 are checked as well. A later 5 leaves entry 0 checked, and 0 clears
    // every check.
    list.CheckEntries(1);
    EXPECT_TRUE(list.Checked(0) && list.Checked(3));
    list.CheckEntries(5);
    EXPECT_TRUE(list.Checked(0));
    list.CheckEntries(0);
    EXPECT_FALSE(list.Checked(0) || list.Checked(1) || list.Checked(2) || list.Checked(3));
}

}  // namespace
}  // namespace lumi
