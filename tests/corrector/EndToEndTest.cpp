// Lumidoc as its operator uses it: the program started on its own X display (Xvfb) with a settings file
// and a folder of copies of real scans, driven by keys only (xdotool) through adding the folder, moving
// through the files, deskew, border removal, despeckle, saving and the start of Lumirun, whose batch run is
// started with two clicks; the outputs are then checked on disk with tiffinfo and by their pixels. Then
// the saves that would replace another listed file: each shows a box and leaves every file as it was.
// Every wait is on a condition (a window, a file, a process's end), bounded against a hang only.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <bit>
#include <iostream>
#include <map>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "image/TiffGraphic.h"
#include "tests/Waits.h"

#if defined(LUMIDOC_PATH) && defined(LUMIRUN_PATH)

namespace lumi {
namespace {

namespace fs = std::filesystem;

using test::kHangMs;

// Polls Done every 50 ms until it holds or the hang bound passes. The conditions ask the X server through
// xdotool, so they are polled at a gentle pace rather than as fast as test::WaitUntil does.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kHangMs) return false;
        QThread::msleep(50);
    }
    return true;
}

struct TRunResult {
    int Code = -1;
    QString Out;
};

TRunResult RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TRunResult r;
    if (!p.waitForFinished(kHangMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// A private X display for the test's lifetime. The server is never reset: by default it resets whenever
// its last client leaves (each xdotool call, a Lumidoc closed), and a program connecting meanwhile is
// refused. A display number another test's server has just given up
// may for a moment still be held by that server's sockets: a new server on it reports itself ready but
// cannot be reached. So each test process tries numbers of its own (from its process id), and takes a
// server only once a client has reached it and the server reported every listener made.
class TXvfb {
public:
    explicit TXvfb(const fs::path& log) : log_(QString::fromStdString(log.string())) {
        const int first = 100 + static_cast<int>(QCoreApplication::applicationPid() % 2000) * 4;
        for (int number = first; number < first + 40 && display_.isEmpty(); ++number) TryDisplay(number);
    }
    ~TXvfb() { Stop(); }
    QString Display() const { return display_; }

private:
    void TryDisplay(int number) {
        // Only the readiness line is read from the server; what else it prints (keymap warnings with every
        // key xdotool adds) goes to a file, as an unread pipe would fill and stop the server.
        server_.setStandardErrorFile(log_);
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), "-displayfd", "1", "-screen", "0",
                                               "1600x1000x24", "-nolisten", "tcp", "-noreset"});
        if (!server_.waitForStarted(kHangMs)) return;
        QString ready;
        WaitUntil([&] {
            server_.waitForReadyRead(50);
            ready += QString::fromUtf8(server_.readAllStandardOutput());
            return ready.contains('\n') || server_.state() == QProcess::NotRunning;
        });
        const QString display = QStringLiteral(":%1").arg(number);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        QFile printed(log_);
        const bool listening = printed.open(QIODevice::ReadOnly) && !printed.readAll().contains("Listener");
        if (server_.state() == QProcess::Running && listening &&
            RunTool("xdotool", {"getdisplaygeometry"}, env).Code == 0) {
            display_ = display;
            return;
        }
        Stop();
    }
    void Stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished();
    }

    QString log_;
    QProcess server_;
    QString display_;
};

class EndToEndTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    fs::path source, save, config, runtime;
    QProcessEnvironment env;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "tiffinfo"})
            if (test::FindTool(tool).empty()) GTEST_SKIP() << tool << " not installed";
        source = dir.Path() / "src";
        save = dir.Path() / "out";
        config = dir.Path() / "config";
        runtime = dir.Path() / "run";
        for (const fs::path& p : {source, save, config / "Norvale", runtime}) fs::create_directories(p);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        WriteSettings(source, save);
    }

    // The folders the choosers open at: Enter takes them.
    void WriteSettings(const fs::path& open, const fs::path& saveTo) const {
        std::ofstream(config / "Norvale" / "Lumidoc.ini")
            << "[General]\nopen=" << open.string() << "/\nsave=" << saveTo.string() << "/\n";
    }

    // The programs' environment on Display, with the settings and runtime folders of the test.
    void UseDisplay(const QString& display) {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    }

    // Starts Lumidoc, its output (and that of the Lumirun it starts) appended to Log; its main window,
    // focused, or empty when none shows or Lumidoc ends first.
    QString StartLumidoc(QProcess& lumidoc) const {
        lumidoc.setProcessEnvironment(env);
        lumidoc.setProcessChannelMode(QProcess::MergedChannels);
        lumidoc.setStandardOutputFile(QString::fromStdString(Log().string()), QIODevice::Append);
        lumidoc.start(LUMIDOC_PATH, {});
        if (!lumidoc.waitForStarted(kHangMs)) return {};
        return NewWindow("lumidoc", {}, [&] { return lumidoc.waitForFinished(0) || lumidoc.state() == QProcess::NotRunning; });
    }
    fs::path Log() const { return dir.Path() / "programs.log"; }
    // How Lumidoc ended, with the programs' output: for a failure's message.
    std::string Ended(QProcess& lumidoc) const {
        lumidoc.waitForFinished(0);
        std::string how = lumidoc.state() != QProcess::NotRunning ? "still running"
                          : lumidoc.exitStatus() == QProcess::CrashExit
                              ? "crashed"
                              : "ended with " + std::to_string(lumidoc.exitCode());
        return "Lumidoc " + how + "; the programs' output:\n" + test::ReadAll(Log().string()) +
               "\nthe X server's:\n" + test::ReadAll((dir.Path() / "xvfb.log").string());
    }

    // The visible windows of a program (by its executable's name), in the server's order.
    QStringList Windows(const char* program) const {
        const TRunResult r = RunTool("xdotool", {"search", "--onlyvisible", "--classname", QStringLiteral("^%1$").arg(program)}, env);
        return r.Out.split('\n', Qt::SkipEmptyParts);
    }
    // Waits for a visible window of Program other than those in Known, and gives it the focus; gives up
    // at once where Hopeless holds (the program has ended).
    QString NewWindow(const char* program, const QStringList& known,
                      const std::function<bool()>& hopeless = [] { return false; }) const {
        QString found;
        WaitUntil([&] {
            for (const QString& w : Windows(program))
                if (!known.contains(w)) found = w;
            return !found.isEmpty() || hopeless();
        });
        if (!found.isEmpty()) Focus(found);
        return found;
    }
    void Focus(const QString& window) const {
        WaitUntil([&] {
            RunTool("xdotool", {"windowfocus", window}, env);
            return RunTool("xdotool", {"getwindowfocus"}, env).Out.trimmed() == window;
        });
    }
    void Keys(const QStringList& keys) const { RunTool("xdotool", QStringList{"key", "--delay", "20"} + keys, env); }
    bool Gone(const char* program, const QString& window) const { return !Windows(program).contains(window); }
    void Click(const QString& window, int x, int y) const {
        RunTool("xdotool", {"mousemove", "--sync", "--window", window, QString::number(x), QString::number(y), "click", "1"}, env);
    }
};

// The page of a TIFF file, or an empty page when it cannot be read yet.
std::unique_ptr<TTiffGraphic> ReadPage(const fs::path& path) {
    auto page = std::make_unique<TTiffGraphic>();
    try {
        page->LoadFromFile(path.string());
    } catch (...) {
        return std::make_unique<TTiffGraphic>();
    }
    return page;
}

bool TiffinfoAccepts(const fs::path& path) {
    QProcess p;
    p.start("tiffinfo", {QString::fromStdString(path.string())});
    return p.waitForFinished(kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           p.readAllStandardError().isEmpty();
}

// Black pixels of a black-and-white page (palette index 0 is black).
std::int64_t BlackPixels(const TDibGraphic& page) {
    std::int64_t white = 0;
    const int fullBytes = page.Width() / 8;
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < fullBytes; ++x) white += std::popcount(row[x]);
        for (int x = fullBytes * 8; x < page.Width(); ++x) white += (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return std::int64_t{page.Width()} * page.Height() - white;
}

TEST_F(EndToEndTest, KeysOnlyFromAFolderOfScansToSavedAndBatchCorrectedFiles) {
    QElapsedTimer took;
    took.start();
    const fs::path corpus = fs::path(LUMI_CORPUS_DIR) / "scans";
    if (!fs::exists(corpus / "feyn.tif")) GTEST_SKIP() << "corpus scans not found at " << corpus;
    for (const char* name : {"bois-2.tif", "feyn.tif"}) {
        fs::copy_file(corpus / name, source / name);
        fs::permissions(source / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    const TXvfb xvfb(dir.Path() / "xvfb.log");
    ASSERT_FALSE(xvfb.Display().isEmpty()) << "Xvfb did not start";
    UseDisplay(xvfb.Display());

    QProcess lumidoc;
    const QString main = StartLumidoc(lumidoc);
    ASSERT_FALSE(main.isEmpty()) << "no Lumidoc window: " << Ended(lumidoc);

    // Ctrl+O: the folder chooser, then the save-folder chooser; Enter takes the folders of the settings.
    Keys({"ctrl+o"});
    const QString chooser = NewWindow("lumidoc", {main});
    ASSERT_FALSE(chooser.isEmpty()) << "no folder chooser";
    Keys({"Return"});
    const QString saveChooser = NewWindow("lumidoc", {main, chooser});
    ASSERT_FALSE(saveChooser.isEmpty()) << "no save-folder chooser";
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return Gone("lumidoc", saveChooser); }));
    Focus(main);

    // Down and Up: to feyn.tif and back to bois-2.tif; then deskew, border, despeckle and save (Space).
    Keys({"Down", "Up", "z", "v", "x", "space"});
    const fs::path saved = save / "bois-2.tif";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved) && TiffinfoAccepts(saved); })) << "not saved: " << saved;
    const auto original = ReadPage(source / "bois-2.tif");
    const auto corrected = ReadPage(saved);
    ASSERT_FALSE(corrected->IsEmpty());
    EXPECT_EQ(corrected->ImageFormat(), pxBilevel);
    EXPECT_LT(BlackPixels(*corrected), BlackPixels(*original)) << "border and specks removed";
    EXPECT_FALSE(fs::exists(save / "feyn.tif")) << "only the page saved is written";

    // Saving moved on to feyn.tif: a quarter turn (1) and Space; past the last file, a notice (Enter).
    Keys({"1", "space"});
    ASSERT_TRUE(WaitUntil([&] { return TiffinfoAccepts(save / "feyn.tif"); })) << "feyn.tif not saved";
    const auto turned = ReadPage(save / "feyn.tif");
    const auto feyn = ReadPage(source / "feyn.tif");
    EXPECT_EQ(turned->Width(), feyn->Height());
    EXPECT_EQ(turned->Height(), feyn->Width());
    const QString last = NewWindow("lumidoc", {main});
    ASSERT_FALSE(last.isEmpty()) << "no notice after the last file";
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return Gone("lumidoc", last); }));
    Focus(main);
    for (const char* name : {"bois-2.tif", "feyn.tif"}) fs::remove(save / name);

    // I: Lumirun takes the list; one rotation step (90 degrees) and Start, then every file is written.
    const fs::path listFile = runtime / "lumidoc.tmp";
    Keys({"i"});
    const QString lumirun = NewWindow("lumirun", {});
    ASSERT_FALSE(lumirun.isEmpty()) << "Lumirun did not start";
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(listFile); })) << "Lumirun did not take the list";
    Click(lumirun, 64, 8 + 9 * 24 + 11);  // "이미지 회전"
    Click(lumirun, 260, 260);              // "시 작(S)"
    for (const char* name : {"bois-2.tif", "feyn.tif"}) {
        SCOPED_TRACE(name);
        const auto in = ReadPage(source / name);
        std::unique_ptr<TTiffGraphic> out;
        ASSERT_TRUE(WaitUntil([&] {
            if (!TiffinfoAccepts(save / name)) return false;
            out = ReadPage(save / name);
            return !out->IsEmpty() && out->Width() == in->Height();
        })) << "no turned output";
        EXPECT_EQ(out->Height(), in->Width());
    }

    // Lumirun's closing notice goes with Enter; Lumirun closes with E and Lumidoc with Ctrl+F4.
    const QString notice = NewWindow("lumirun", {lumirun});
    ASSERT_FALSE(notice.isEmpty()) << "no closing notice";
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return Gone("lumirun", notice); }));
    Focus(lumirun);
    Keys({"e"});
    Focus(main);
    Keys({"ctrl+F4"});
    EXPECT_TRUE(lumidoc.waitForFinished(kHangMs));
    EXPECT_TRUE(WaitUntil([&] { return Windows("lumirun").isEmpty(); }));
    std::cout << "[ timing ] end-to-end " << took.elapsed() << " ms\n";
}


QByteArray Sha256Of(const fs::path& file) {
    return QCryptographicHash::hash(QByteArray::fromStdString(test::ReadAll(file.string())), QCryptographicHash::Sha256);
}

// Every file below Folder with the sha256 of its bytes.
std::map<std::string, QByteArray> Hashes(const fs::path& folder) {
    std::map<std::string, QByteArray> hashes;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) hashes[entry.path().string()] = Sha256Of(entry.path());
    return hashes;
}

// The three ways a save of Lumidoc replaced a listed file, each in a fresh Lumidoc: the save shows a box
// (Enter closes it), a second Space the box again, and no file changes. Single files s/0/p.tif and
// s/p.tif into s/: Space on s/0/p.tif (whose output is s/p.tif); the same after s/p.tif was saved in
// place, which still writes; a folder scan of t/ (p.tif, out/p.tif) into t/out/: Space on its last entry.
TEST_F(EndToEndTest, NoSaveReplacesAnotherListedFile) {
    const TXvfb xvfb(dir.Path() / "xvfb.log");
    ASSERT_FALSE(xvfb.Display().isEmpty()) << "Xvfb did not start";
    UseDisplay(xvfb.Display());
    const auto writePages = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        test::WriteTiff(path.string(), 1, pxBilevel, static_cast<int>(path.string().size()));
    };

    struct TCase {
        const char* how;
        bool folderScan;
        QStringList before;  // keys before the refused save: saved in place first when not empty
        QStringList keys;    // the keys of the refused save
    };
    const TCase cases[] = {
        {"Space on s/0/p.tif", false, {}, {"2", "space"}},
        {"s/p.tif saved in place, then Space on s/0/p.tif", false, {"Down", "2", "space"}, {"Home", "3", "space"}},
        {"a folder scan listing its save folder: End, Space", true, {}, {"End", "2", "space"}},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path root = dir.Path() / ("case" + std::to_string(number++));
        const fs::path listed = root / (c.folderScan ? "t" : "s");
        const fs::path saveTo = c.folderScan ? listed / "out" : listed;
        writePages(c.folderScan ? listed / "p.tif" : listed / "0/p.tif");
        writePages(c.folderScan ? listed / "out/p.tif" : listed / "p.tif");
        WriteSettings(listed, saveTo);

        QProcess lumidoc;
        const QString main = StartLumidoc(lumidoc);
        ASSERT_FALSE(main.isEmpty()) << "no Lumidoc window: " << Ended(lumidoc);
        // O with both files typed into the open dialog, or Ctrl+O taking the folder; then the save folder.
        Keys({c.folderScan ? "ctrl+o" : "o"});
        const QString chooser = NewWindow("lumidoc", {main});
        ASSERT_FALSE(chooser.isEmpty()) << "no chooser";
        // The open dialog opens at the listed folder and takes names typed relative to it.
        if (!c.folderScan) RunTool("xdotool", {"type", "--delay", "20", "\"0/p.tif\" \"p.tif\""}, env);
        Keys({"Return"});
        const QString saveChooser = NewWindow("lumidoc", {main, chooser});
        ASSERT_FALSE(saveChooser.isEmpty()) << "no save-folder chooser";
        Keys({"Return"});
        ASSERT_TRUE(WaitUntil([&] { return Gone("lumidoc", saveChooser) && Gone("lumidoc", chooser); }));
        Focus(main);

        if (!c.before.isEmpty()) {
            const fs::path inPlace = listed / "p.tif";
            const QByteArray was = Sha256Of(inPlace);
            Keys(c.before);
            ASSERT_TRUE(WaitUntil([&] { return TiffinfoAccepts(inPlace) && Sha256Of(inPlace) != was; }))
                << "the save in place wrote nothing";
            const QString last = NewWindow("lumidoc", {main});  // "마지막 이미지입니다."
            ASSERT_FALSE(last.isEmpty()) << "no notice after the last file";
            Keys({"Return"});
            ASSERT_TRUE(WaitUntil([&] { return Gone("lumidoc", last); }));
            Focus(main);
        }
        const std::map<std::string, QByteArray> before = Hashes(root);
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE(press);
            Keys(press == 0 ? c.keys : QStringList{"space"});
            const QString box = NewWindow("lumidoc", {main});
            ASSERT_FALSE(box.isEmpty()) << "no box";
            Keys({"Return"});
            ASSERT_TRUE(WaitUntil([&] { return Gone("lumidoc", box); }));
            Focus(main);
            EXPECT_EQ(Hashes(root), before);
        }
        Keys({"ctrl+F4"});
        EXPECT_TRUE(lumidoc.waitForFinished(kHangMs));
        EXPECT_EQ(Hashes(root), before);
    }
}

}  // namespace
}  // namespace lumi

#endif
