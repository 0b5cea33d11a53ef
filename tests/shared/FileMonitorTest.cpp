/*
 * Tests a folder watcher that posts TFormNotifyEvent notices, each a code and a file name, to a
 * QObject, together with helpers that list a folder and pick out files missing from a snapshot.
 * Each test sets Folder and NotifyWnd, calls Start, waits for wnWatchStarted and then creates,
 * moves or removes files, checking the notices in the order they arrive. A file is reported when
 * its writing ends or when it is moved in, and a folder that is missing or removed gives
 * wnWatchFailed. The helpers compare names as raw bytes, case and encoding included, and
 * AddFirstNewFile appends one name to the snapshot per call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "TestSupport.h"
#include "tests/Waits.h"
#include "shared/FileMonitor.h"

using namespace lumi;

namespace {

// Collects the notices posted to it.
class TNoticeSink : public QObject {
public:
    std::vector<std::pair<int, std::string>> Notices;
    bool event(QEvent* e) override {
        // Any other event goes to the base class, so Qt's own handling of the object still runs.
        if (e->type() != TFormNotifyEvent::EventType()) return QObject::event(e);
        const auto* n = static_cast<TFormNotifyEvent*>(e);
        Notices.emplace_back(n->Code, n->FileName);
        return true;
    }
    // Runs the event loop until Count notices have come.
    bool WaitFor(std::size_t count) {
        // Each caller wraps this in ASSERT_TRUE, so a notice that never comes stops the test
        // instead of letting it index past the end of Notices.
        return test::WaitUntil([&] { return Notices.size() >= count; });
    }
};

// The QFile closes when it goes out of scope, which ends the writing that the monitor waits for;
// ASSERT_TRUE in a void function only returns from this function.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

TEST(FileMonitor, ReportsFilesWhoseWritingEndedAndFilesMovedIn) {
    test::TTempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string()) + "/";
    WriteFile(folder + "a.tif", "old");
    TNoticeSink sink;
    TFileMonitor monitor;
    monitor.Folder = folder.toStdString();
    monitor.NotifyWnd = &sink;
    monitor.Start();
    // The file already in the folder before Start gives no notice of its own; the first notice is
    // the start.
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_EQ(sink.Notices[0].first, wnWatchStarted);
    TFileNames snapshot;
    ListFolderFiles(snapshot, folder.toStdString());
    EXPECT_EQ(snapshot, TFileNames{"a.tif"});

    // A file still open for writing is not reported until it is closed.
    {
        QFile growing(folder + "b.tif");
        ASSERT_TRUE(growing.open(QIODevice::WriteOnly));
        growing.write("part");
        growing.flush();
        // Events are processed for up to 200 ms while the file is still open, and no notice may
        // arrive in that time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        EXPECT_EQ(sink.Notices.size(), 1u);
    }
    // Closing the file at the end of the block is what makes the second notice come.
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sink.Notices[1], std::make_pair(int(wnFolderChanged), std::string("b.tif")));

    test::TTempDir outside;
    const QString staged = QString::fromStdString(outside.File("c.TIF"));
    WriteFile(staged, "moved");
    // rename moves a finished file in from another folder without writing in the watched one, and
    // the name keeps its upper-case extension.
    ASSERT_EQ(std::rename(staged.toUtf8().constData(), (folder + "c.TIF").toUtf8().constData()), 0);
    ASSERT_TRUE(sink.WaitFor(3));
    EXPECT_EQ(sink.Notices[2], std::make_pair(int(wnFolderChanged), std::string("c.TIF")));

    // One new file per call, names compared exactly as stored: c.TIF is not the C.tif seen.
    TFileNames ready{"b.tif", "c.TIF"};
    snapshot.push_back("C.tif");
    // The ready list limits the choice to b.tif and c.TIF; C.tif in the snapshot does not match
    // c.TIF, so both are still new.
    EXPECT_TRUE(AddFirstNewFile(snapshot, folder.toStdString(), &ready));
    EXPECT_TRUE(AddFirstNewFile(snapshot, folder.toStdString(), &ready));
    // The two calls append in no fixed order, so the last two names are sorted before comparing.
    TFileNames taken(snapshot.end() - 2, snapshot.end());
    std::ranges::sort(taken);
    EXPECT_EQ(taken, (TFileNames{"b.tif", "c.TIF"}));
    EXPECT_FALSE(AddFirstNewFile(snapshot, folder.toStdString(), &ready));
    // Terminate stops the watcher before sink and the folder are destroyed.
    monitor.Terminate();
    EXPECT_FALSE(monitor.Running());
}

TEST(FileMonitor, ReportsAFolderThatCannotBeWatchedOrDisappears) {
    TNoticeSink sink;
    {
        // This monitor is destroyed at the end of the block, after its failure notice has arrived.
        TFileMonitor missing;
        missing.Folder = "/no/such/folder/";
        missing.NotifyWnd = &sink;
        missing.Start();
        ASSERT_TRUE(sink.WaitFor(1));
        EXPECT_EQ(sink.Notices[0].first, wnWatchFailed);
    }
    auto dir = std::make_unique<test::TTempDir>();
    TFileMonitor monitor;
    monitor.Folder = dir->Path().string() + "/";
    monitor.NotifyWnd = &sink;
    monitor.Start();
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sink.Notices[1].first, wnWatchStarted);
    // Deleting the temporary folder while it is watched must give a second wnWatchFailed.
    dir.reset();  // removes the folder
    ASSERT_TRUE(sink.WaitFor(3));
    EXPECT_EQ(sink.Notices[2].first, wnWatchFailed);
}

TEST(FileMonitor, SeveralFilesAtOnceAreEachReported) {
    test::TTempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string()) + "/";
    TNoticeSink sink;
    TFileMonitor monitor;
    monitor.Folder = folder.toStdString();
    monitor.NotifyWnd = &sink;
    monitor.Start();
    ASSERT_TRUE(sink.WaitFor(1));
    // Each WriteFile closes its file, so each of the three gives its own notice: four in all with
    // the start.
    for (const char* name : {"1.jpg", "2.jpg", "3.pdf"}) WriteFile(folder + name, "x");
    ASSERT_TRUE(sink.WaitFor(4));
    // With an empty snapshot and no ready list, every file in the folder counts as new, so the
    // loop takes each of the three once.
    TFileNames snapshot;
    int taken = 0;
    while (AddFirstNewFile(snapshot, folder.toStdString())) ++taken;
    EXPECT_EQ(taken, 3);
}

TEST(FileMonitor, NamesThatAreNotUtf8AreKeptAsTheirBytes) {
    test::TTempDir dir;
    const std::string folder = dir.Path().string() + "/";
    const std::string legacy = "\xb0\xa1\xb3\xaa.tif";  // "가나" in the legacy Korean encoding
    { std::ofstream(dir.File("a" + legacy)) << "seen"; }
    TNoticeSink sink;
    TFileMonitor monitor;
    monitor.Folder = folder;
    monitor.NotifyWnd = &sink;
    monitor.Start();
    ASSERT_TRUE(sink.WaitFor(1));
    TFileNames snapshot;
    ListFolderFiles(snapshot, folder);
    // The snapshot holds the name's bytes as stored, with no conversion to UTF-8.
    EXPECT_EQ(snapshot, TFileNames{"a" + legacy});
    { std::ofstream(dir.File(legacy)) << "new"; }
    { std::ofstream(dir.File("A" + legacy)) << "new too: its name differs from a seen one in its bytes"; }
    ASSERT_TRUE(sink.WaitFor(3));
    EXPECT_EQ(sink.Notices[1], std::make_pair(int(wnFolderChanged), legacy));
    TFileNames fresh = NewFolderFiles(snapshot, folder);
    std::ranges::sort(fresh);
    // Both names are new: the one that differs from the seen name only in its first byte is not
    // matched to it.
    EXPECT_EQ(fresh, (TFileNames{"A" + legacy, legacy}));
    const TFileNames ready{legacy};
    // The ready list picks the legacy name first even though another new file exists.
    ASSERT_TRUE(AddFirstNewFile(snapshot, folder, &ready));
    EXPECT_EQ(snapshot.back(), legacy);
    // Without a ready list, the one file still missing from the snapshot is taken, and after that
    // none is left.
    ASSERT_TRUE(AddFirstNewFile(snapshot, folder));
    EXPECT_EQ(snapshot.back(), "A" + legacy);
    EXPECT_FALSE(AddFirstNewFile(snapshot, folder));
}
