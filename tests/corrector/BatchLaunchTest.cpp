// Lumidoc handing its list to Lumirun (a stand-in program, and once the real one) and taking the save
// folder that Lumirun announces.

#include "corrector/BatchLaunch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "shared/BatchList.h"
#include "shared/SaveFolderNotice.h"
#include "shared/SelectDir.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

using C = TCommandId;
namespace fs = std::filesystem;

// A program that notes its parameters in Log and then waits, as a batch window would, until it is stopped
// (or the hang bound has passed).
std::string WriteStandIn(const test::TTempDir& dir, const std::string& log) {
    const std::string path = dir.File("standin.sh");
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\nexec sleep " << test::kHangMs / 1000 << "\n";
    // The script appends its arguments as one line to the log, then execs sleep so that the
    // launched pid stays the same process until Stop kills it. Integer division turns kHangMs into
    // whole seconds.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Reads a file as lines. A file that does not exist yet gives an empty vector, which the waits
// below read as "not started".
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// SIGTERM goes only to a known pid (Pid() > 0). The ASSERT inside this void helper returns only
// from Stop, so a caller that keeps going after a failed stop still runs, with the failure
// recorded.
void Stop(TBatchLauncher& launcher) {
    if (launcher.Pid() > 0) ::kill(static_cast<pid_t>(launcher.Pid()), SIGTERM);
    ASSERT_TRUE(test::WaitUntil([&] { return !launcher.Running(); }));
}

// The folder chooser hook answers chosenFolder, so a test must set it before the window asks.
// TearDown clears the hook so that no later code calls back into a destroyed fixture.
class BatchLaunchTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::string chosenFolder;
    void SetUp() override {
        SetSelectFolderHook([this](const QString&, const QString&) { return QString::fromStdString(chosenFolder); });
    }
    void TearDown() override { SetSelectFolderHook(nullptr); }
};

// With nothing checked, every entry goes in list order. Once any entry is checked, only the
// checked ones go, still in list order: checking 2 and then 0 gives 1.tif, 3.tif.
TEST_F(BatchLaunchTest, TheCheckedEntriesGoElseAll) {
    TFileList list;
    list.Add({"/s/1.tif", "/s/2.tif", "/s/3.tif"});
    EXPECT_EQ(BatchEntries(list), (std::vector<std::string>{"/s/1.tif", "/s/2.tif", "/s/3.tif"}));
    list.SetChecked(2, true);
    list.SetChecked(0, true);
    EXPECT_EQ(BatchEntries(list), (std::vector<std::string>{"/s/1.tif", "/s/3.tif"}));
    EXPECT_TRUE(BatchEntries(TFileList{}).empty());
}

TEST_F(BatchLaunchTest, LaunchWritesTheListStartsOnceAndLeavesTheWindowsListAsItWas) {
    const std::string source = dir.File("scan") + "/";
    chosenFolder = dir.File("out") + "/";
    fs::create_directories(source);
    fs::create_directories(chosenFolder);
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) {
        paths.push_back(source + std::to_string(i) + ".tif");
        test::WriteTiff(paths.back(), 1);
    }
    const std::string log = dir.File("started.log");
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.BatchLauncher().SetProgram(WriteStandIn(dir, log));
    w.AddFiles(paths);
    w.List.SetChecked(1, true);
    w.List.SetChecked(3, true);
    w.SetViewOption(TViewOption::Invert, true);

    // The list file holds the checked paths, then three trailer lines: the chosen save folder, the
    // source folder and a flag. The window's own checks must survive the launch unchanged.
    QTest::keyClick(w.ListBox1, Qt::Key_I);
    EXPECT_EQ(Lines(BatchListFile()), (std::vector<std::string>{paths[1], paths[3], chosenFolder, source, "1"}));
    ASSERT_EQ(w.List.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w.List.Checked(i), i == 1 || i == 3) << i;
    TEnvSettings stored;
    LoadEnvSettings(stored);
    EXPECT_EQ(stored.Invert, 1) << "the settings are stored for Lumirun";
    // Exactly one log line shows the script started once. The line is whatever arguments the
    // launcher passed.
    ASSERT_TRUE(test::WaitUntil([&] { return Lines(log) == std::vector<std::string>{"1, 2, 3"}; }));

    // A second press while the first is running (its window not yet open) starts nothing.
    fs::remove(BatchListFile());
    QTest::keyClick(w.ListBox1, Qt::Key_I);
    EXPECT_FALSE(fs::exists(BatchListFile()));
    EXPECT_EQ(Lines(log).size(), 1u);

    // The running process has to end first, or cmdStartBatch would be refused as already running.
    Stop(w.BatchLauncher());
    w.RunCommand(C::cmdRemoveAll);  // an empty list: only the three trailer lines
    w.RunCommand(C::cmdStartBatch);
    // With the list emptied, only the trailer is written, with an empty first line and flag "0",
    // yet a process is still started.
    EXPECT_EQ(Lines(BatchListFile()), (std::vector<std::string>{"", source, "0"}));
    ASSERT_TRUE(test::WaitUntil([&] { return Lines(log).size() == 2u; }));
    Stop(w.BatchLauncher());
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{});  // no box, also for the emptied list
}

// The "missing" directory does not exist, so writing the list file fails. Launch reports a
// message, skips the store callback, keeps Pid at 0 and never runs the script, so no log appears.
TEST_F(BatchLaunchTest, AListFileThatCannotBeWrittenStartsNothing) {
    const std::string log = dir.File("started.log");
    TBatchLauncher launcher(WriteStandIn(dir, log), dir.File("missing/lumidoc.tmp"));
    bool stored = false;
    EXPECT_FALSE(test::MessageOf([&] { launcher.Launch({"/s/a.tif"}, "", "/s/", 1, [&] { stored = true; }); }).empty());
    EXPECT_FALSE(stored);
    EXPECT_EQ(launcher.Pid(), 0);
    EXPECT_FALSE(fs::exists(log));
}

#ifdef LUMIRUN_PATH
// Built only when LUMIRUN_PATH is defined, and skipped without the corpus. The real program reads
// the list file at its first showing and deletes it. A second Launch returns kAlreadyRunning
// without writing a new list, and stopping the process closes its window.
TEST_F(BatchLaunchTest, RealLumirunTakesTheListAndOpensItsWindow) {
    LUMI_REQUIRE_CORPUS();
    const std::string scan = dir.File("feyn.tif");
    fs::copy_file(test::CorpusDir() / "scans" / "feyn.tif", scan);
    TBatchLauncher launcher(LUMIRUN_PATH, BatchListFile());
    ASSERT_EQ(launcher.Launch({scan}, "", dir.Path().string() + "/", lmFiles), TBatchLauncher::TResult::kStarted);
    ASSERT_TRUE(test::WaitUntil([&] { return WindowClassExists(kAutoTransClass); }));
    ASSERT_TRUE(test::WaitUntil([&] { return !fs::exists(BatchListFile()); }));  // read at its first showing, then deleted
    EXPECT_EQ(launcher.Launch({scan}, "", "", lmFiles), TBatchLauncher::TResult::kAlreadyRunning);
    EXPECT_FALSE(fs::exists(BatchListFile()));
    Stop(launcher);
    EXPECT_FALSE(WindowClassExists(kAutoTransClass));
}
#endif

// Adding the file sets SourceFolder to its folder. Each malformed notice must leave SaveFolder at
// oldOut: a source folder differing in letter case, a save folder that does not exist or is empty,
// and a field count other than two.
TEST_F(BatchLaunchTest, OnlyAWellFormedNoticeOfAnExistingFolderChangesTheSaveFolder) {
    const std::string source = dir.File("scan") + "/";
    const std::string oldOut = dir.File("old") + "/";
    const std::string newOut = dir.File("new") + "/";
    for (const std::string& f : {source, oldOut, newOut}) fs::create_directories(f);
    test::WriteTiff(source + "a.tif", 1);
    test::WriteTiff(newOut + "a.tif", 1, pxBilevel, 7);
    chosenFolder = oldOut;
    TFViewTrans w;
    w.show();
    w.AddFiles({source + "a.tif"});
    ASSERT_EQ(SourceFolder, source);

    const struct {
        std::string Text;
        const char* Why;
    } ignored[] = {
        {dir.File("SCAN") + "/|" + newOut, "another source folder (letter case)"},
        {source + "|" + dir.File("missing") + "/", "a save folder that does not exist"},
        {source + "|", "no save folder: would mean overwriting the originals"},
        {source, "no separator"},
        {source + "|" + newOut + "|x", "three fields"},
    };
    for (const auto& notice : ignored) {
        SCOPED_TRACE(notice.Why);
        w.ReceiveSaveFolderNotice(notice.Text);
        EXPECT_EQ(SaveFolder, oldOut);
    }

    // The notice arrives asynchronously, hence the wait. The right pane then shows newOut's a.tif,
    // whose rows carry number 7, so the new folder's file was loaded and not the source's.
    ASSERT_TRUE(SendSaveFolderNotice(source, newOut));  // as Lumirun sends it
    ASSERT_TRUE(test::WaitUntil([&] { return SaveFolder == newOut; }));
    EXPECT_EQ(w.RightPane().FileName(), newOut + "a.tif");
    EXPECT_EQ(test::PageNumberOf(w.RightPane().Graphic()), 7);
}

}  // namespace
}  // namespace lumi
