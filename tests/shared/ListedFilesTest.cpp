// The rule of both programs that no output goes over another listed file: judged by file identity, so
// every name of a listed file is caught, and the input's own file under any name is not "another".

#include "shared/ListedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

TEST(ListedFiles, AnOutputIsRefusedUnderEveryNameOfAnotherListedFileAndNeverForTheInputsOwn) {
    test::TTempDir dir;
    // The input lives in s/0 and the other listed files in s, so the input and a listed file share
    // the name p.tif but never the folder.
    fs::create_directories(dir.Path() / "s/0");
    for (const char* name : {"s/p.tif", "s/0/p.tif", "s/earlier.tif"}) std::ofstream(dir.File(name)) << name;
    // hard.tif is a second name of s/p.tif that no case lists, so a refusal of it can only come
    // from comparing file identity rather than spelling.
    fs::create_hard_link(dir.Path() / "s/p.tif", dir.Path() / "s/hard.tif");
    // own.tif is the input itself under another name, so an output there counts as written in
    // place, not over another listed file.
    fs::create_hard_link(dir.Path() / "s/0/p.tif", dir.Path() / "s/0/own.tif");
    // The target is relative, so it resolves against s and link.tif names s/p.tif.
    fs::create_symlink("p.tif", dir.Path() / "s/link.tif");
    // alias reaches every file in s through a linked folder, so alias/p.tif is s/p.tif.
    fs::create_directory_symlink(dir.Path() / "s", dir.Path() / "alias");
    const std::string input = dir.File("s/0/p.tif");

    struct TCase {
        const char* how;
        const char* output;
        std::vector<const char*> listed;  // beside the input
        const char* expected;             // the listed name found, or nullptr
    };
    const TCase cases[] = {
        {"the listed file itself", "s/p.tif", {"s/p.tif"}, "s/p.tif"},
        {"a second spelling of it", "s/./p.tif", {"s/p.tif"}, "s/p.tif"},
        {"a spelling through a sub-folder", "s/0/../p.tif", {"s/p.tif"}, "s/p.tif"},
        {"listed under a second spelling", "s/p.tif", {"s/0/../p.tif"}, "s/0/../p.tif"},
        {"an unlisted hard link to it", "s/hard.tif", {"s/p.tif"}, "s/p.tif"},
        {"listed as a symbolic link to it", "s/p.tif", {"s/link.tif"}, "s/link.tif"},
        {"a path through a linked folder", "alias/p.tif", {"s/p.tif"}, "s/p.tif"},
        {"an existing file that is not listed (an earlier output)", "s/earlier.tif", {"s/p.tif"}, nullptr},
        {"no file yet", "s/new.tif", {"s/p.tif", "s/new.tif"}, nullptr},
        {"in place", "s/0/p.tif", {"s/p.tif"}, nullptr},
        {"in place by another spelling", "s/0/./p.tif", {"s/p.tif", "s/0/./p.tif"}, nullptr},
        {"in place through a hard link of the input", "s/0/own.tif", {"s/0/own.tif"}, nullptr},
        {"the input listed twice", "s/0/p.tif", {"s/0/p.tif"}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        // The input always heads the list, so each case's extra names stand beside it, as in the
        // real list.
        std::vector<std::string> listed = {input};
        for (const char* name : c.listed) listed.push_back(dir.File(name));
        // looks counts the calls of the list callback. A refusal must fetch the list exactly once.
        // Where nothing is found the count is not checked, so a lookup may skip the list, for
        // instance for an output that does not exist yet.
        int looks = 0;
        // A fresh TListedNames for each case keeps names gathered in one case from deciding
        // another.
        TListedNames names;
        const std::optional<std::string> found = names.OtherListedFileAt(dir.File(c.output), input, [&] {
            ++looks;
            return listed;
        });
        // The listed name is returned as it was spelled in the list, so the fourth case expects
        // "s/0/../p.tif", not a tidied path.
        EXPECT_EQ(found, c.expected ? std::optional<std::string>(dir.File(c.expected)) : std::nullopt);
        if (c.expected) {
            EXPECT_EQ(looks, 1);
        }
    }
}

}  // namespace
}  // namespace lumi
