#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "image/Errors.h"
#include "image/Stream.h"

using namespace lumi;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::string Content(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Save(const std::string& file, const std::string& text) {
    TSafeFileWriter writer(file);
    writer.Stream().WriteBuffer(text.data(), text.size());
    writer.Commit();
}

// The message of the EFOpenError that saving File raises, "" when the save succeeds.
std::string RefusalOf(const std::string& file) {
    try {
        Save(file, "new");
    } catch (const EFOpenError& e) {
        return e.what();
    }
    return "";
}

// Runs Check as a user without privileges: in a child that became "nobody" when the tests run as the
// superuser (who may write anything), else here. True when Check returned true.
bool AsPlainUser(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RegularFiles(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() && !e.is_symlink();
    return n;
}

}  // namespace

TEST(SafeFileWriter, RefusesFilesTheUserMayNotWriteAndFoldersWithoutRoomForTheTemporaryFile) {
    test::TTempDir dir;
    const std::string readOnly = dir.File("read-only.tif");
    { std::ofstream(readOnly) << "original"; }
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(dir.Path().c_str(), 0777);  // the folder itself would take the rename
    EXPECT_TRUE(AsPlainUser([&] { return RefusalOf(readOnly).find("Permission denied") != std::string::npos; }));
    EXPECT_EQ(Content(readOnly), "original");
    EXPECT_EQ(RegularFiles(dir.Path()), 1);

    // A writable file in a folder that takes no new file.
    test::TTempDir locked;
    const std::string writable = locked.File("page.tif");
    { std::ofstream(writable) << "original"; }
    ::chmod(writable.c_str(), 0666);
    ::chmod(locked.Path().c_str(), 0555);
    EXPECT_TRUE(AsPlainUser([&] {
        return RefusalOf(writable).find("cannot create a temporary file in \"" + locked.Path().string() + "\"") !=
               std::string::npos;
    }));
    ::chmod(locked.Path().c_str(), 0755);
    EXPECT_EQ(Content(writable), "original");
}

TEST(SafeFileWriter, WritesThroughSymbolicLinksAndKeepsThem) {
    test::TTempDir dir;
    fs::create_directory(dir.Path() / "real");
    fs::create_directory(dir.Path() / "links");
    const std::string target = dir.File("real/page.tif");
    { std::ofstream(target) << "original"; }
    // A chain: an absolute link to a relative link to the file.
    fs::create_symlink("../real/page.tif", dir.Path() / "links/relative.tif");
    fs::create_symlink(dir.Path() / "links/relative.tif", dir.Path() / "links/absolute.tif");
    for (const char* link : {"links/relative.tif", "links/absolute.tif"}) {
        SCOPED_TRACE(link);
        Save(dir.File(link), link);
        EXPECT_TRUE(fs::is_symlink(dir.Path() / link));
        EXPECT_EQ(Content(target), link);
        EXPECT_EQ(RegularFiles(dir.Path() / "links"), 0) << "the temporary file was made beside the target";
        EXPECT_EQ(RegularFiles(dir.Path() / "real"), 1);
    }
    // A link to a file still to be made creates that file.
    fs::create_symlink("../real/new.tif", dir.Path() / "links/new.tif");
    Save(dir.File("links/new.tif"), "made");
    EXPECT_EQ(Content(dir.File("real/new.tif")), "made");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/new.tif"));
}

TEST(SafeFileWriter, ReplacedFileKeepsItsOwnerGroupAndPermissionBits) {
    test::TTempDir dir;
    const std::string file = dir.File("page.tif");
    { std::ofstream(file) << "original"; }
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    Save(file, "new");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(Content(file), "new");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_uid, before.st_uid);
}

TEST(SafeFileWriter, RemovesOnlyOurOwnStaleTemporaryFiles) {
    test::TTempDir dir;
    const auto make = [&](const std::string& name, bool old) {
        { std::ofstream(dir.File(name)) << "x"; }
        if (old) fs::last_write_time(dir.Path() / name, fs::file_time_type::clock::now() - std::chrono::hours(3));
    };
    make(".lumi-Ab12cD", true);   // left by a killed save: removed
    make(".lumi-Ef34gH", false);  // another save still writing it
    make(".lumi-short", true);    // not our name pattern
    make(".lumi-Ab12cDe", true);
    make("notes.txt", true);
    fs::create_directory(dir.Path() / ".lumi-Dir123");
    fs::last_write_time(dir.Path() / ".lumi-Dir123", fs::file_time_type::clock::now() - std::chrono::hours(3));
    Save(dir.File("page.tif"), "new");
    EXPECT_FALSE(fs::exists(dir.Path() / ".lumi-Ab12cD"));
    for (const char* kept : {".lumi-Ef34gH", ".lumi-short", ".lumi-Ab12cDe", "notes.txt", ".lumi-Dir123", "page.tif"})
        EXPECT_TRUE(fs::exists(dir.Path() / kept)) << kept;
}
