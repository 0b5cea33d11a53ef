// A file whose name is not UTF-8 (an older archive's legacy Korean encoding) in the main window: listed,
// opened, corrected, saved and handed to Lumirun under the bytes its name is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/BatchLaunch.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/Pane.h"
#include "shared/BatchList.h"
#include "shared/SelectDir.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LegacyNames, AreListedOpenedSavedAndHandedOnAsTheirBytes) {
    LUMI_REQUIRE_CORPUS();
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    const std::string source = dir.File("src") + "/";
    const std::string out = dir.File("out") + "/";
    fs::create_directories(source);
    fs::create_directories(out);
    const std::string legacy = source + "\xb0\xa1\xb3\xaa.tif";  // "가나" in the legacy encoding
    fs::copy_file(test::CorpusDir() / "scans" / "bois-2.tif", legacy);
    fs::permissions(legacy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    TTiffGraphic original;
    original.LoadFromFile(legacy);
    const std::string before = test::ReadAll(legacy);

    int asked = 0;
    SetSelectFolderHook([&](const QString&, const QString&) { return QString::fromStdString(asked++ == 0 ? source : out); });
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.ListBox1, Qt::Key_O, Qt::ControlModifier);  // the folder, then the save folder
    SetSelectFolderHook(nullptr);
    ASSERT_EQ(w.List.Count(), 1);
    EXPECT_EQ(w.List.Path(0), legacy);
    EXPECT_EQ(w.List.Current(), 0);
    EXPECT_EQ(w.LeftPane().Graphic().Width(), original.Width()) << "opened";

    QTest::keyClick(w.ListBox1, Qt::Key_1);      // a quarter turn
    QTest::keyClick(w.ListBox1, Qt::Key_Space);  // saved under the same bytes in the save folder
    TTiffGraphic saved;
    ASSERT_NO_THROW(saved.LoadFromFile(out + "\xb0\xa1\xb3\xaa.tif"));
    EXPECT_EQ(saved.Width(), original.Height());
    EXPECT_TRUE(test::ReadAll(legacy) == before) << "the original is untouched";

    // The list file Lumirun reads carries the name's bytes.
    const std::string log = dir.File("started.log");
    const std::string standIn = dir.File("standin.sh");
    std::ofstream(standIn) << "#!/bin/sh\necho started >> '" << log << "'\n";
    fs::permissions(standIn, fs::perms::owner_all);
    w.BatchLauncher().SetProgram(standIn);
    QTest::keyClick(w.ListBox1, Qt::Key_I);
    EXPECT_EQ(Lines(BatchListFile()), (std::vector<std::string>{legacy, out, source, "2"}));
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(log); }));
    fs::remove(BatchListFile());
}

}  // namespace
}  // namespace lumi
