// Where the batch window writes, as an operator meets it from an empty save folder: No to overwriting
// writes nothing, a refused watch leaves the list as it was, a run whose last file fails or whose save
// folder goes missing says so, and names that are not UTF-8 are corrected like any other. Every file is
// a copy of a real scan.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "shared/AutoTransSupport.h"
#include "shared/BatchList.h"

using namespace lumi;
using namespace lumi::test;
namespace fs = std::filesystem;

namespace {


// The page size of a TIFF file, (0, 0) when it cannot be read.
std::pair<int, int> SizeOf(const std::string& path) {
    TTiffGraphic page;
    try {
        page.LoadFromFile(path);
    } catch (const std::exception&) {
        return {0, 0};
    }
    return {page.Width(), page.Height()};
}

// Answers the folder dialogs in turn with Answers (the last one again when they run out).
class TFolderAnswers {
public:
    explicit TFolderAnswers(std::vector<std::string> answers) : answers_(std::move(answers)) {
        SetSelectFolderHook([this](const QString&, const QString&) {
            const std::string& a = answers_[std::min(next_++, answers_.size() - 1)];
            return QString::fromStdString(a);
        });
    }
    ~TFolderAnswers() { SetSelectFolderHook(nullptr); }
    TFolderAnswers(const TFolderAnswers&) = delete;
    TFolderAnswers& operator=(const TFolderAnswers&) = delete;

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

const std::string kOverwrite = "저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.";
const std::string kNoSaveFolder = "저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.";

// A shown batch window with one step (rotate by 90), no save folder, and the folders put back after.
struct TOutputFixture : ::testing::Test {
    TTempDir dir;
    TMessages messages;
    std::unique_ptr<TFAutoTrans> form;
    void SetUp() override {
        LUMI_REQUIRE_CORPUS();
        SourceFolder.clear();
        SaveFolder.clear();
        form = std::make_unique<TFAutoTrans>();
        form->show();
        form->StepButtons[9]->click();
    }
    void TearDown() override {
        form.reset();
        SourceFolder.clear();
        SaveFolder.clear();
    }
    // A writable copy of a corpus scan at Name below the test folder.
    std::string Copy(const char* scan, const std::string& name) {
        const fs::path to = dir.Path() / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(CorpusDir() / "scans" / scan, to);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        return to.string();
    }
    bool Idle() const {
        return form->StartButton->isEnabled() && form->StopExitButton->text().startsWith(QStringLiteral("종 료")) &&
               !form->Busy() && form->FolderMonitor == nullptr;
    }
};

}  // namespace

TEST_F(TOutputFixture, NoToOverwritingWritesNothingUntilASaveFolderIsChosen) {
    const std::string a = Copy("bois-2.tif", "a.tif");
    const std::string b = Copy("feyn.tif", "b.tif");
    const std::string aBefore = ReadAll(a);
    const std::string bBefore = ReadAll(b);
    fs::create_directory(dir.Path() / "watched");
    form->AddFileEntry(a);
    form->ListMode = lmFiles;
    form->ChooseFiles = [&](const QString&) { return QStringList{QString::fromStdString(b)}; };
    messages.QuestionAnswer = idNo;
    {
        TFolderAnswers cancel({""});
        form->StartButton->click();                     // asks for the save folder: cancelled, No
        EXPECT_EQ(messages.Shown, (std::vector<std::string>{kOverwrite, kNoSaveFolder}));
        messages.Shown.clear();
        Key(form->FileListBox, Qt::Key_S);              // the save-folder key: cancelled, No
        Key(form->FileListBox, Qt::Key_O);              // adding a file asks again: No
        form->StartButton->click();
        EXPECT_EQ(messages.Shown, (std::vector<std::string>{kOverwrite, kOverwrite, kOverwrite, kNoSaveFolder}));
    }
    EXPECT_EQ(form->FileListBox->count(), 2) << "the file is added, nothing runs";
    messages.Shown.clear();
    {
        TFolderAnswers watchThenCancel({dir.File("watched"), ""});
        form->WatchButton->click();
    }
    EXPECT_EQ(messages.Shown, (std::vector<std::string>{kOverwrite, kNoSaveFolder}));
    EXPECT_FALSE(form->WatchButton->isChecked());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(form->ListMode, lmFiles);
    EXPECT_TRUE(SaveFolder.empty());
    EXPECT_TRUE(ReadAll(a) == aBefore) << "No means no overwriting";
    EXPECT_TRUE(ReadAll(b) == bBefore);

    // Only Yes allows overwriting the originals.
    messages.QuestionAnswer = idYes;
    {
        TFolderAnswers cancel({""});
        form->StartButton->click();
    }
    EXPECT_EQ(messages.Shown.back(), "변환작업을 모두 마쳤습니다.");
    const auto [width, height] = SizeOf((CorpusDir() / "scans" / "bois-2.tif").string());
    ASSERT_GT(width, 0);
    EXPECT_EQ(SizeOf(a), std::make_pair(height, width)) << "turned in place";

    // A watch over the originals, confirmed; then the save-folder key, cancelled and answered No: the
    // next file of the watched folder is left alone and the watch ends, saying why.
    {
        TFolderAnswers watchThenCancel({dir.File("watched"), ""});
        form->WatchButton->click();
    }
    ASSERT_TRUE(WaitUntil([&] { return form->StopExitButton->text() == QStringLiteral("중 지"); }));
    messages.QuestionAnswer = idNo;
    {
        TFolderAnswers cancel({""});
        Key(form->FileListBox, Qt::Key_P);
    }
    messages.Shown.clear();
    const std::string staged = Copy("bois-2.tif", "staged.tif");
    const std::string arrived = dir.File("watched/new.tif");
    fs::rename(staged, arrived);
    ASSERT_TRUE(WaitUntil([&] { return form->FolderMonitor == nullptr; }));
    EXPECT_TRUE(ReadAll(arrived) == aBefore) << "the arrived file is left alone";
    EXPECT_EQ(messages.Shown, std::vector<std::string>{kNoSaveFolder});
    EXPECT_TRUE(Idle());
}

TEST_F(TOutputFixture, ARefusedWatchLeavesTheListAsAFolderScan) {
    // A folder scan with the same name in two sub-folders; its save folder is on a disk unplugged.
    Copy("bois-2.tif", "src/a/p.tif");
    Copy("feyn.tif", "src/b/p.tif");
    fs::create_directory(dir.Path() / "watched");
    SaveFolder = dir.File("out") + "/";
    {
        TFolderAnswers sourceThenCancel({dir.File("src"), ""});
        Key(form->FileListBox, Qt::Key_O, Qt::ControlModifier);  // the scan: its save folder is cancelled, No
    }
    ASSERT_EQ(form->FileListBox->count(), 2);
    ASSERT_EQ(form->ListMode, lmFolder);
    messages.Shown.clear();
    {
        TFolderAnswers watchThenCancel({dir.File("watched"), ""});
        form->WatchButton->click();
    }
    ASSERT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(messages.Shown[1], "저장 폴더가 없습니다. 아무 파일도 저장하지 않았습니다.\n" + SaveFolder);
    EXPECT_FALSE(form->WatchButton->isChecked());
    EXPECT_EQ(form->ListMode, lmFolder) << "a refused watch changes nothing";

    // The disk is back: every file goes below its own sub-folder, none over another.
    for (const char* sub : {"out/a", "out/b"}) fs::create_directories(dir.Path() / sub);
    form->StartButton->click();
    EXPECT_EQ(messages.Shown.back(), "변환작업을 모두 마쳤습니다.");
    EXPECT_GT(SizeOf(dir.File("out/a/p.tif")).first, 0);
    EXPECT_GT(SizeOf(dir.File("out/b/p.tif")).first, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "out/p.tif"));
}

TEST_F(TOutputFixture, ARunWhoseLastFileFailsSaysSoUnderItsCause) {
    struct TCase {
        const char* Fault;
        std::function<void(const std::string& last, const std::string& out)> Make;
        std::string Heading;
    };
    const TCase cases[] = {
        {"cannot be read", [](const std::string& last, const std::string&) { std::ofstream(last) << "text, not a TIFF"; },
         "읽기 오류로 변환하지 못한 파일: 1개"},
        {"cannot be saved",
         [&](const std::string& last, const std::string& out) {
             fs::copy_file(CorpusDir() / "scans" / "feyn.tif", last);
             fs::create_directories(out + "z.tif");  // the output path is taken by a folder
         },
         "저장 오류로 저장하지 못한 파일: 1개"},
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        const std::string folder = "r" + std::to_string(round++) + "/";
        const std::string a = Copy("bois-2.tif", folder + "a.tif");
        const std::string last = dir.File(folder + "z.tif");
        const std::string out = dir.File(folder + "out") + "/";
        fs::create_directories(out);
        c.Make(last, out);
        SaveFolder = out;
        form->FileListBox->clear();
        form->AddFileEntry(a);
        form->AddFileEntry(last);
        form->ListMode = lmFiles;
        messages.Shown.clear();
        form->StartButton->click();
        ASSERT_EQ(messages.Shown.size(), 1u) << "one message: the end of the run";
        const std::string& end = messages.Shown[0];
        EXPECT_EQ(end.rfind("변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n" + c.Heading + "\n" + last + " (오류: ", 0), 0u)
            << end;
        EXPECT_EQ(end.find("찾지 못했거나 읽지 못한 파일"), std::string::npos) << end;
        EXPECT_GT(SizeOf(out + "a.tif").first, 0);
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(form->ListButton->isEnabled());
        EXPECT_EQ(form->Engine().Place.Count(), 0);
    }
}

TEST_F(TOutputFixture, ASaveFolderThatVanishesMidRunPausesTheRunAtThatFile) {
    std::vector<std::string> files;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
        files.push_back(Copy("bois-2.tif", name));
        form->AddFileEntry(files.back());
    }
    form->ListMode = lmFiles;
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    SaveFolder = out.string() + "/";
    QTimer unplug;
    QObject::connect(&unplug, &QTimer::timeout, [&] {
        if (form->CountLabel->text() == QStringLiteral("2/3") && fs::exists(out)) fs::remove_all(out);
    });
    unplug.start(0);
    form->StartButton->click();
    unplug.stop();
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].rfind("저장 폴더가 없어 이 파일에서 작업을 멈췄습니다.", 0), 0u) << messages.Shown[0];
    EXPECT_NE(messages.Shown[0].find(files[1]), std::string::npos) << "the file it stopped at";
    EXPECT_EQ(form->Engine().Place.Count(), 1);
    EXPECT_EQ(form->CountLabel->text(), QStringLiteral("2/3")) << "paused at the second file, not idle";
    EXPECT_EQ(form->FileLabel->text(), QStringLiteral("b.tif"));
    EXPECT_FALSE(form->ListButton->isEnabled()) << "the list button follows the pause";
    EXPECT_TRUE(form->StartButton->isEnabled());

    fs::create_directory(out);  // the folder is back: Start goes on with that file
    messages.Shown.clear();
    form->StartButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"변환작업을 모두 마쳤습니다."});
    for (const char* name : {"b.tif", "c.tif"}) EXPECT_GT(SizeOf((out / name).string()).first, 0) << name;
    EXPECT_TRUE(form->ListButton->isEnabled());
    EXPECT_EQ(form->Engine().Place.Count(), 0);
}

TEST_F(TOutputFixture, NamesThatAreNotUtf8AreKeptAsTheirBytesAndCorrected) {
    // "가나" in the legacy Korean encoding: not valid UTF-8.
    const std::string legacy = "\xb0\xa1\xb3\xaa.tif";
    const std::string scanned = Copy("bois-2.tif", "src/" + legacy);
    const auto [width, height] = SizeOf(scanned);
    ASSERT_GT(width, 0);
    fs::create_directories(dir.Path() / "out");
    fs::create_directories(dir.Path() / "out2");

    // Handed over by Lumidoc's list file.
    form.reset();
    WriteBatchListFile(BatchListFile(), {scanned}, dir.File("out") + "/", dir.File("src") + "/", lmFiles);
    form = std::make_unique<TFAutoTrans>();
    form->show();
    form->StepButtons[9]->click();
    ASSERT_EQ(form->FileListBox->count(), 1);
    form->StartButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"변환작업을 모두 마쳤습니다."});
    EXPECT_EQ(SizeOf(dir.File("out/" + legacy)), std::make_pair(height, width));

    // Found by the add-folder command.
    form->N79Click(form->RemoveAllItem);
    messages.Shown.clear();
    {
        TFolderAnswers sourceThenSave({dir.File("src"), dir.File("out2")});
        Key(form->FileListBox, Qt::Key_O, Qt::ControlModifier);
    }
    ASSERT_EQ(form->FileListBox->count(), 1);
    form->StartButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"변환작업을 모두 마쳤습니다."});
    EXPECT_EQ(SizeOf(dir.File("out2/" + legacy)), std::make_pair(height, width));
}
