// The batch window's watch takes files up late as well: one whose writing ends while an error box is
// up, a name written again after it was done, and files left when the save folder vanished, once the
// watch starts again. A result written over its watched file is not taken as new writing.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "shared/AutoTransSupport.h"
#include "shared/FileMonitor.h"

using namespace lumi;
using namespace lumi::test;
namespace fs = std::filesystem;

namespace {


// Tells when the window has been handed the watcher's notice of the file Name; every notice posted
// before it has been handed over by then.
class TNoticeSeen : public QObject {
public:
    TNoticeSeen(QObject& window, std::string name) : name_(std::move(name)) { window.installEventFilter(this); }
    bool Seen() const { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TFormNotifyEvent::EventType() && static_cast<TFormNotifyEvent*>(e)->FileName == name_)
            seen_ = true;
        return false;
    }

private:
    std::string name_;
    bool seen_ = false;
};

struct TWatchFixture : TWindowFixture {
    TWatchFixture() { fs::create_directory(dir.Path() / "watched"); }
    std::string Watched(const std::string& name) const { return dir.File("watched/" + name); }
    // Watches "watched" with the results going to SaveTo (an empty answer, then Yes: over the files).
    void StartWatch(const std::string& saveTo) {
        SetSelectFolderHook([&](const QString&, const QString& caption) {
            return QString::fromStdString(caption == QStringLiteral("감시할 폴더 선택") ? dir.File("watched") : saveTo);
        });
        form.WatchButton->click();
        SetSelectFolderHook(nullptr);
        EXPECT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    }
};

}  // namespace

TEST_F(TWatchFixture, AFileWhoseWritingEndsWhileItsErrorIsShownIsCorrected) {
    StartWatch(dir.File("out"));
    ASSERT_NE(form.FolderMonitor, nullptr);
    WriteBilevelTiff(dir.File("whole.tif"), 1);
    const std::string whole = ReadAll(dir.File("whole.tif"));
    const auto write = [&](const std::string& bytes) { std::ofstream(Watched("b.tif"), std::ios::binary) << bytes; };
    TNoticeSeen marker(form, "marker.txt");
    bool finished = false;
    messages.OnShown = [&](const std::string&) {
        if (finished) return;
        finished = true;
        write(whole);  // the scanner finishes the file while the box is up
        std::ofstream(Watched("marker.txt")) << "x";
        // The box's own event loop hands the window every notice up to the marker's.
        EXPECT_TRUE(WaitUntil([&] { return marker.Seen(); }));
    };
    write(whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir.File("out/b.tif")); }));
    EXPECT_EQ(FirstPageWidth(dir.File("out/b.tif")), 90);
    ASSERT_EQ(messages.Shown.size(), 1u);
    // Which stage failed, in Korean, before the library's own text.
    EXPECT_EQ(messages.Shown[0].rfind("감시 폴더의 파일을 처리하지 못했습니다.\n" + Watched("b.tif") +
                                          "\n\n파일을 읽는 중에 오류가 났습니다.\nCannot load \"" +
                                          Watched("b.tif") + "\" as TIFF: TIFF",
                                      0),
              0u)
        << messages.Shown[0];
    form.close();
}

TEST_F(TWatchFixture, ANameWrittenAgainAfterItWasDoneIsTakenAgain) {
    StartWatch(dir.File("out"));
    WriteBilevelTiff(Watched("scan.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return PageCount(dir.File("out/scan.tif")) == 1; }));
    WriteBilevelTiff(Watched("scan.tif"), 2);  // the scanner writes the name again, a page more
    ASSERT_TRUE(WaitUntil([&] { return PageCount(dir.File("out/scan.tif")) == 2; }));
    EXPECT_EQ(FirstPageWidth(dir.File("out/scan.tif")), 90);
    EXPECT_TRUE(messages.Shown.empty());
    form.close();
}

TEST_F(TWatchFixture, AResultWrittenOverItsWatchedFileIsNotTakenAgain) {
    messages.QuestionAnswer = idYes;
    SaveFolder.clear();  // no folder in force: the cancelled choice asks, and Yes writes over the files
    StartWatch("");
    WriteBilevelTiff(Watched("a.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(Watched("a.tif")) == 90; }));
    // Notices come in order: when b is done, the notice of a's own result has been handled.
    WriteBilevelTiff(Watched("b.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(Watched("b.tif")) == 90 && !form.Busy(); }));
    EXPECT_EQ(FirstPageWidth(Watched("a.tif")), 90) << "turned once";
    form.close();
}

TEST_F(TWatchFixture, AFileThatMeetsAVanishedSaveFolderIsNamedAndTakenWhenTheWatchStartsAgain) {
    fs::create_directory(dir.Path() / "usb");
    StartWatch(dir.File("usb"));
    fs::remove(dir.Path() / "usb");  // the disk is pulled
    WriteBilevelTiff(Watched("b.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return form.FolderMonitor == nullptr; }));
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0], "저장 폴더가 없어 이 파일을 저장하지 못하고 폴더 감시를 마쳤습니다. 저장 폴더를 "
                                 "되살리거나 새로 고른 뒤 감시를 다시 시작하면 이 파일부터 보정합니다.\n" +
                                     Watched("b.tif") + "\n\n저장 폴더: " + dir.File("usb") + "/");
    EXPECT_TRUE(Idle());

    fs::create_directory(dir.Path() / "usb");  // back again
    StartWatch(dir.File("usb"));
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(dir.File("usb/b.tif")) == 90; }));
    form.close();
}

// A link to a file the watch has turned over itself, moved into the watched folder, names the turned file.
TEST_F(TWatchFixture, ALinkToAFileTheWatchWroteOverItselfIsNotDoneAgain) {
    messages.QuestionAnswer = idYes;
    SaveFolder.clear();
    StartWatch("");
    messages.Shown.clear();
    WriteBilevelTiff(Watched("a.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(Watched("a.tif")) == 90 && !form.Busy(); }));
    // Each save replaces the file: one written again (turned twice more, say) has another stamp.
    const std::optional<TFileStamp> turned = FileStampOf(Watched("a.tif"));
    fs::create_symlink(Watched("a.tif"), dir.Path() / "l.tif");
    fs::rename(dir.Path() / "l.tif", Watched("l.tif"));
    ASSERT_TRUE(WaitUntil([&] {
        return std::ranges::find(form.WatchSnapshot, std::string("l.tif")) != form.WatchSnapshot.end() && !form.Busy();
    }));
    EXPECT_EQ(FirstPageWidth(Watched("a.tif")), 90) << "turned once";
    EXPECT_TRUE(FileStampOf(Watched("a.tif")) == turned) << "not written again";
    EXPECT_TRUE(fs::is_symlink(Watched("l.tif")));
    EXPECT_TRUE(messages.Shown.empty()) << messages.Last();
    form.close();
}

// out/b.tif, there before the watch, is a link to out/a.tif: b's result would go over a's.
TEST_F(TWatchFixture, AFileWhoseResultWouldGoOverAnotherWatchedFilesIsNamedNotSaved) {
    fs::create_symlink("a.tif", dir.Path() / "out/b.tif");
    StartWatch(dir.File("out"));
    messages.Shown.clear();
    WriteBilevelTiff(Watched("a.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(dir.File("out/a.tif")) == 90 && !form.Busy(); }));
    WriteBilevelTiff(Watched("b.tif"), 3);
    ASSERT_TRUE(WaitUntil([&] { return !messages.Shown.empty(); }));
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"감시 폴더의 파일을 처리하지 못했습니다.\n" + Watched("b.tif") +
                                                       "\n\n저장 위치가 먼저 저장한 다른 파일과 겹쳐 저장하지 "
                                                       "않았습니다.\n저장 위치: " +
                                                       dir.File("out/b.tif") + "\n먼저 저장한 파일: " + Watched("a.tif")});
    EXPECT_EQ(PageCount(dir.File("out/a.tif")), 1) << "a's result";
    EXPECT_NE(form.FolderMonitor, nullptr) << "the watch goes on";
    form.close();
}

// Names are one only where the file system says so: C.TIF copied in beside the corrected c.tif is a file
// of its own, corrected once into its own output.
TEST_F(TWatchFixture, ANameThatDiffersFromADoneOneOnlyInCaseIsCorrected) {
    StartWatch(dir.File("out"));
    messages.Shown.clear();
    WriteBilevelTiff(Watched("c.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(dir.File("out/c.tif")) == 90 && !form.Busy(); }));
    WriteBilevelTiff(Watched("C.TIF"), 3);
    ASSERT_TRUE(WaitUntil([&] { return PageCount(dir.File("out/C.TIF")) == 3 && !form.Busy(); }));
    EXPECT_EQ(FirstPageWidth(dir.File("out/C.TIF")), 90);
    EXPECT_EQ(PageCount(dir.File("out/c.tif")), 1) << "c.tif's own result";
    EXPECT_EQ(FirstPageWidth(dir.File("out/c.tif")), 90) << "turned once";
    EXPECT_EQ(PageCount(Watched("C.TIF")), 3);
    EXPECT_EQ(FirstPageWidth(Watched("C.TIF")), 120) << "the original untouched";
    EXPECT_TRUE(messages.Shown.empty()) << messages.Last();
    form.close();
}
