// The batch window: start-up, the step list, a run started from the window, the folder watch, the
// options dialog, the keys and the closing rules.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <stdexcept>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "shared/AutoTransSupport.h"
#include "batch/F_AutoTrans.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "shared/BatchList.h"
#include "shared/F_Options.h"
#include "shared/FileMonitor.h"
#include "shared/SaveFolderNotice.h"
#include "shared/SelectDir.h"

using namespace lumi;
using namespace lumi::test;


// The program is run as a process with 0, 1, 2 and 4 parameters, and each run must end within
// kHangMs with exit code 0.
TEST(AutoTrans, RunsOnlyWithExactlyThreeParameters) {
    for (const QStringList& args : {QStringList{}, QStringList{"1,"}, QStringList{"1,", "2,"},
                                    QStringList{"1,", "2,", "3", "4"}}) {
        QProcess p;
        p.start(QStringLiteral(LUMIRUN_PATH), args);
        ASSERT_TRUE(p.waitForFinished(kHangMs)) << args.size() << " parameters";
        EXPECT_EQ(p.exitCode(), 0);
    }
}

TEST(AutoTrans, StartUpTakesTheListFileAndShowsTheWindowsTexts) {
    // The list names a save folder, a source folder and mode 2, and the window reads it when it
    // starts.
    WriteBatchListFile(BatchListFile(), {"/scan/b.tif", "/scan/a.tif"}, "/out/", "/scan/", 2);
    TFAutoTrans form;
    form.show();
    EXPECT_FALSE(std::filesystem::exists(BatchListFile())) << "the list file is deleted";
    ASSERT_EQ(form.FileListBox->count(), 2);
    // b.tif comes first in the file, so an a.tif in row 0 shows the entries were sorted.
    EXPECT_EQ(form.FileListBox->item(0)->text(), "/scan/a.tif") << "entries sorted";
    EXPECT_EQ(form.ListMode, lmFolder);
    EXPECT_EQ(SourceFolder, "/scan/");
    EXPECT_EQ(SaveFolder, "/out/");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("루미독 - 이미지 자동 보정"));
    EXPECT_EQ(form.width(), 404);
    EXPECT_EQ(form.FormHeight(), 700);
    EXPECT_EQ(form.PaperSizeCombo->currentText(), QStringLiteral("A4 "));
    EXPECT_EQ(form.StartButton->text(), QStringLiteral("시 작(S)"));
    EXPECT_EQ(form.SaveCheck->text(), QStringLiteral("저  장 하 기"));
    EXPECT_TRUE(form.SaveCheck->isChecked());
    EXPECT_EQ(form.WatchButton->toolTip(), QStringLiteral("폴더에 추가된 파일 자동 인식하여 보정(Ctrl + R)"));
    EXPECT_EQ(form.StepButtons[11]->text(), QStringLiteral("컬러->회색 변환"));
    EXPECT_EQ(form.StepListHint->text(), QStringLiteral("선택항목 더블클릭시 제거됨"));
    // These are globals that the window set from the file, so they are reset for the tests that
    // follow.
    SourceFolder.clear();
    SaveFolder.clear();
}

TEST(AutoTrans, StepButtonsAddEntriesWithTheirVariant) {
    TFAutoTrans form;
    form.show();
    // Only the first step has a variant taken from this combo, and its value is read at the click.
    form.BorderCombo->setCurrentIndex(1);  // 자르기
    for (QPushButton* b : form.StepButtons) b->click();
    // The combo is reset after the clicks, yet entry 0 keeps the value it had when it was added.
    form.BorderCombo->setCurrentIndex(0);
    const QStringList expected = {"테두리 제거-자르기", "기울기 보정", "잡티 제거", "가운데 정렬", "이미지 크기-크게확대",
                                  "문서 크기-A4 ", "진하게 하기", "연하게 하기", "여백에 맞추기", "이미지 회전-90도",
                                  "고정영역 지우기", "컬러->회색 변환"};
    ASSERT_EQ(form.StepListBox->count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(form.StepListBox->item(i)->text(), expected[i]);
        // Each entry's Tag is its button's position counting from 1, so step kinds are numbered 1
        // to 12.
        EXPECT_EQ(form.Steps[i].Tag, i + 1);
    }
    EXPECT_EQ(form.Steps[0].Text, "테두리 제거-자르기") << "the variant travels with the entry";
    form.StepListBox->setCurrentRow(1);
    // Removing row 1 shifts the later entries up by one, and the third entry becomes the second.
    form.ListBox2DblClick();
    EXPECT_EQ(form.Steps.Count(), 11);
    EXPECT_EQ(form.StepListBox->item(1)->text(), QStringLiteral("잡티 제거"));
}

TEST(AutoTrans, StartRunsTheListAndReportsTheEnd) {
    test::TTempDir dir;
    std::filesystem::create_directories(dir.Path() / "out");
    WriteBilevelTiff(dir.File("a.tif"), 2);
    TMessages messages;
    TFolderAnswer answer(dir.File("out"));
    TFAutoTrans form;
    form.show();
    // With no files and no steps, Start only shows the prompt and runs nothing.
    form.BitBtn1Click();
    EXPECT_EQ(messages.Shown, (std::vector<std::string>{"작업할 파일과 작업내용을 선택하세요."}));

    form.FileListBox->addItem(QString::fromStdString(dir.File("a.tif")));
    form.ListMode = lmFiles;
    form.StepButtons[9]->click();  // rotate by 90
    form.BitBtn1Click();
    EXPECT_EQ(messages.Shown.back(), "변환작업을 모두 마쳤습니다.");
    EXPECT_EQ(form.StopExitButton->text(), QStringLiteral("종 료"));
    TTiffGraphic out;
    out.SetLoadAllFrames(true);
    out.LoadFromFile(dir.File("out/a.tif"));
    ASSERT_EQ(out.GetFrameCount(), 2);
    // The page written as 120 by 90 now has width 90, so the rotation reached the last page as
    // well as the first.
    EXPECT_EQ(out.GetFrame(2).Width(), 90) << "every page turned";
    SaveFolder.clear();
}

// Every field is given a distinct value, so a value that goes into the wrong edit or fails to come
// back shows up as a mismatch.
TEST(AutoTrans, OptionsRoundTripEverySettingTheDialogHolds) {
    TEnvSettings s;
    s.SpotWidth = 5; s.SpotHeight = 6; s.RotateAngle = 1.25f; s.MoveDistance = 7; s.MarginLeft = 11;
    s.MarginTop = 12; s.MarginRight = 13; s.MarginBottom = 14; s.ScalePercent = 15; s.CenterHorzLine = 16;
    s.CenterVertLine = 17; s.HorzAlign = 1; s.HorzAlignOffset = 18; s.VertAlign = 2; s.VertAlignOffset = 19;
    s.JpegQuality = 55; s.BoldLevel = 3; s.PaperWidth = 500; s.PaperHeight = 600; s.ScaleToPaper = 0;
    s.GridVertLines = 6; s.GridHorzLines = 8; s.GridColor = 0x123456; s.OutlineColor = 0x0000FF;
    s.FixedAreaColor = 0x00FF00; s.SkewSizeMode = 20; s.WritingDirection = 200; s.TiffCompression = 30;
    s.PaperKind = 60; s.ShowOutline = 1; s.ShowFixed = 1; s.WhiteThreshold = 190;
    s.Invert = 1; s.AntiAliased = 0; s.CrossLine = 0; s.ShowGrid = 1; s.FitMode = 30; s.PasteMode = 20;
    s.DblClickNoSave = 1;
    TFOptions dialog;
    FillBatchOptions(dialog, s);
    dialog.show();  // the consistency handlers run
    TEnvSettings back = s;
    ReadBatchOptions(dialog, back);
    // EnvSettingNames() pairs each field's pointer-to-member with its name, so the failure message
    // names the field that differs.
    for (const TEnvSettingName& n : EnvSettingNames()) EXPECT_EQ(back.*n.Field, s.*n.Field) << n.Name;
    EXPECT_EQ(back.RotateAngle, s.RotateAngle);
    EXPECT_FALSE(dialog.CheckBox1->isEnabled()) << "Lumidoc's view options are not offered";

    // Empty center-line edits read back as 3 and 4, and a JPEG quality of 250 is held to 100.
    dialog.Edit10->clear();
    dialog.Edit11->clear();
    dialog.Edit15->setText("250");
    ReadBatchOptions(dialog, back);
    EXPECT_EQ(back.CenterHorzLine, 3);
    EXPECT_EQ(back.CenterVertLine, 4);
    EXPECT_EQ(back.JpegQuality, 100);

    const TEnvSettings kept = back;
    dialog.Edit1->setText("21");
    dialog.Edit3->setText(".");
    // Only the angle is invalid, yet the throw leaves even the changed Edit1 value unread, and
    // back keeps all its earlier values.
    EXPECT_THROW(ReadBatchOptions(dialog, back), std::invalid_argument);
    EXPECT_EQ(back, kept) << "an angle that is not a number keeps every value";
}

TEST(AutoTrans, AnOptionsEntryThatDoesNotParseChangesAndStoresNothing) {
    TMessages messages;
    TFAutoTrans form;
    form.show();
    const TEnvSettings before = form.Settings;
    // The options dialog blocks inside the click, so a zero-delay shot fills in a bad angle and
    // presses OK once the dialog is running.
    QTimer::singleShot(0, [&form] {
        form.Options()->Edit1->setText("21");
        form.Options()->Edit3->setText(".");
        form.Options()->BitBtn1->click();
    });
    form.OptionsButton->click();
    // Neither the window's settings nor the stored ones change, and exactly one box explains why.
    EXPECT_EQ(form.Settings, before);
    TEnvSettings stored;
    LoadEnvSettings(stored);
    EXPECT_EQ(stored, before) << "nothing written";
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].rfind("회전각도가 숫자가 아니어서 설정을 바꾸지 않았습니다.", 0), 0u);
}

TEST(AutoTrans, KeysActOnTheBatchWindowOnly) {
    TFAutoTrans form;
    form.show();
    // L collapses the window from the file list; L from the step list brings back the full height.
    Key(form.FileListBox, Qt::Key_L);
    EXPECT_EQ(form.FormHeight(), TFAutoTrans::CollapsedHeight());
    Key(form.StepListBox, Qt::Key_L);
    EXPECT_EQ(form.FormHeight(), TFAutoTrans::kFullHeight);

    // E typed into the options dialog does not close the program.
    QTimer::singleShot(0, [&form] {
        ASSERT_NE(form.Options(), nullptr);
        Key(form.Options()->Edit1, Qt::Key_E);
        EXPECT_TRUE(form.isVisible());
        form.Options()->reject();
    });
    Key(form.FileListBox, Qt::Key_H);
    EXPECT_EQ(form.Options(), nullptr);
    EXPECT_TRUE(form.isVisible());

    // Once the window is idle and no dialog is open, E closes it.
    Key(form.FileListBox, Qt::Key_E);
    EXPECT_FALSE(form.isVisible()) << "E closes the idle window";
}

TEST(AutoTrans, RemovingEntriesFollowsThePauseAndTheMenu) {
    TMessages messages;
    TFAutoTrans form;
    form.show();
    for (const char* f : {"/s/1.tif", "/s/2.tif", "/s/3.tif", "/s/4.tif", "/s/5.tif"}) form.FileListBox->addItem(f);
    SaveFolder = "/out/";
    form.ListMode = lmFiles;
    // Positions 1, 3 and 5 are removed, counting from 1, which leaves 2.tif and 4.tif.
    form.N79Click(form.RemoveOddItem);  // odd positions
    ASSERT_EQ(form.FileListBox->count(), 2);
    EXPECT_EQ(form.FileListBox->item(0)->text(), "/s/2.tif");
    EXPECT_EQ(SaveFolder, "/out/") << "kept while entries remain";
    // Taking an entry out of Place makes the window look like a paused run, and that is enough to
    // block removal.
    form.Engine().Place.Take("/s/1.tif");  // a run paused after its first file
    Key(form.FileListBox, Qt::Key_K);
    EXPECT_EQ(messages.Shown.back(), "작업을 일시 중단했으므로 삭제할 수 없습니다.");
    form.Engine().Place.Clear();
    form.N79Click(form.RemoveAllItem);
    EXPECT_EQ(form.FileListBox->count(), 0);
    // Clearing the whole list also clears the save folder and the list mode.
    EXPECT_TRUE(SaveFolder.empty());
    EXPECT_EQ(form.ListMode, lmNone);
}

TEST(AutoTrans, WatchCorrectsEachNewFileAndACloseRequestStopsTheWatch) {
    test::TTempDir watched;
    test::TTempDir out;
    TMessages messages;
    TFAutoTrans form;
    form.show();
    form.StepButtons[9]->click();  // rotate by 90
    {
        TFolderAnswer answer(watched.Path().string());
        // The button is checked by hand because the handler is called directly and no click
        // toggles it.
        form.WatchButton->setChecked(true);
        form.ToolButton6Click();
    }
    // The save folder is set after the watch starts, and the watch reads it when a file comes in.
    SaveFolder = out.Path().string() + "/";
    ASSERT_NE(form.FolderMonitor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    EXPECT_FALSE(form.StartButton->isEnabled());

    test::TTempDir staging;
    // The extension is in capitals, and the file is still picked up as a TIFF.
    WriteBilevelTiff(staging.File("new.TIF"), 1);
    std::filesystem::rename(staging.File("new.TIF"), watched.File("new.TIF"));
    { std::ofstream(watched.File("notes.pdf")) << "x"; }
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File("new.TIF")); }));
    TTiffGraphic result;
    result.LoadFromFile(out.File("new.TIF"));
    EXPECT_EQ(result.Width(), 90);
    // The PDF is added to the watch's snapshot once and is never converted.
    ASSERT_TRUE(WaitUntil([&] { return std::ranges::count(form.WatchSnapshot, "notes.pdf") == 1; }));
    EXPECT_FALSE(FileExists(out.File("notes.pdf"))) << "a PDF is only recorded";

    // The first close only stops the watch and keeps the window; the second close closes it.
    form.close();
    EXPECT_TRUE(form.isVisible()) << "the first close request stops the watch";
    EXPECT_EQ(form.FolderMonitor, nullptr);
    EXPECT_EQ(form.StopExitButton->text(), QStringLiteral("종 료"));
    form.close();
    EXPECT_FALSE(form.isVisible());
    SaveFolder.clear();
}

// A shown batch window that turns pages by 90 degrees, watching Watched with its results in Out.
// BeforeSaveFolder runs while the save folder is being chosen.
static void StartWatch(TFAutoTrans& form, const std::string& watched, const std::string& out,
                       const std::function<void()>& beforeSaveFolder = {}) {
    // The single step turns pages by 90 degrees, so a result's first page has width 90.
    form.show();
    form.StepButtons[9]->click();
    // The hook captures the arguments by reference, which holds only during the click below, and
    // it is removed right after.
    SetSelectFolderHook([&](const QString&, const QString& caption) {
        if (caption == QStringLiteral("감시할 폴더 선택")) return QString::fromStdString(watched);
        // Any caption other than the watch caption gets the save folder, and the given action runs
        // just before it is returned.
        if (beforeSaveFolder) beforeSaveFolder();
        return QString::fromStdString(out);
    });
    form.WatchButton->click();
    SetSelectFolderHook(nullptr);
}

TEST(AutoTrans, AFileThatArrivesWhileTheSaveFolderIsChosenIsCorrected) {
    test::TTempDir watched;
    test::TTempDir out;
    TMessages messages;
    TFAutoTrans form;
    // a.tif is there before the folder is chosen, so the watch never processes it.
    WriteBilevelTiff(watched.File("a.tif"), 1);  // there before the watch folder was chosen: left alone
    // The scanner goes on while the operator picks the save folder.
    StartWatch(form, watched.Path().string(), out.Path().string(), [&] { WriteBilevelTiff(watched.File("b.tif"), 1); });
    ASSERT_NE(form.FolderMonitor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File("b.tif")); }));
    EXPECT_EQ(FirstPageWidth(out.File("b.tif")), 90);
    WriteBilevelTiff(watched.File("c.tif"), 1);  // and the watch goes on as before
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File("c.tif")); }));
    EXPECT_EQ(FirstPageWidth(out.File("c.tif")), 90);
    EXPECT_FALSE(FileExists(out.File("a.tif")));
    // No box means neither file caused an error.
    EXPECT_TRUE(messages.Shown.empty());
    form.close();  // stops the watch
    SaveFolder.clear();
}

// A file still being written when the watch starts fails to read then; the end of its writing brings it again.
TEST(AutoTrans, AFileCutShortAtTheWatchsStartIsCorrectedWhenItsWritingEnds) {
    test::TTempDir watched;
    test::TTempDir out;
    test::TTempDir staging;
    TMessages messages;
    TFAutoTrans form;
    WriteBilevelTiff(staging.File("b.tif"), 1);
    std::ifstream in(staging.File("b.tif"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto write = [&](const std::string& bytes) { std::ofstream(watched.File("b.tif"), std::ios::binary) << bytes; };
    // Only the first half of the bytes is in place when the watch begins, so the first read fails.
    StartWatch(form, watched.Path().string(), out.Path().string(), [&] { write(whole.substr(0, whole.size() / 2)); });
    ASSERT_NE(form.FolderMonitor, nullptr);
    // The only sign of the failed read is a message box.
    ASSERT_TRUE(WaitUntil([&] { return !messages.Shown.empty(); })) << "the cut file fails to read";
    EXPECT_FALSE(FileExists(out.File("b.tif")));
    // Writing the whole file again changes it on disk, and that brings it back to the watch.
    write(whole);  // the scanner finishes the file
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File("b.tif")); }));
    EXPECT_EQ(FirstPageWidth(out.File("b.tif")), 90);
    form.close();
    SaveFolder.clear();
}

TEST(AutoTrans, AWatchedFileWhoseNameIsNotUtf8IsCorrectedUnderItsBytes) {
    test::TTempDir watched;
    test::TTempDir out;
    TMessages messages;
    TFAutoTrans form;
    StartWatch(form, watched.Path().string(), out.Path().string());
    ASSERT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    const std::string legacy = "\xb0\xa1\xb3\xaa.tif";  // "가나" in the legacy Korean encoding
    test::TTempDir staging;
    WriteBilevelTiff(staging.File(legacy), 1);
    // The name's bytes are kept as they are through the rename and through the output path.
    std::filesystem::rename(staging.File(legacy), watched.File(legacy));
    WriteBilevelTiff(watched.File("b.tif"), 1);
    // b.tif has a plain name and is waited for first, so the two names can be told apart if one is
    // dropped.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File("b.tif")); }));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(out.File(legacy)); }));
    EXPECT_EQ(FirstPageWidth(out.File(legacy)), 90);
    EXPECT_TRUE(messages.Shown.empty());
    form.close();
    SaveFolder.clear();
}

TEST(AutoTrans, ChoosingASaveFolderTellsARunningLumidoc) {
    std::vector<std::string> received;
    // The server listens under kViewTransClass and records each message it receives.
    TWindowClassServer lumidoc(kViewTransClass);
    ASSERT_TRUE(lumidoc.Listen());
    lumidoc.OnMessage = [&](const std::string& text) { received.push_back(text); };
    TMessages messages;
    TFAutoTrans form;
    form.show();
    SourceFolder = "/scan/";
    {
        TFolderAnswer cancel("");  // from no save folder, No: none stays chosen and nothing is told
        // The folder dialog is cancelled and the default answer is No.
        form.ToolButton2Click();
    }
    EXPECT_TRUE(SaveFolder.empty());
    {
        TFolderAnswer answer("/tmp");
        form.ToolButton2Click();
    }
    ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }));
    // The message joins the source folder and the new save folder with "|", and the save folder
    // gains a trailing slash.
    EXPECT_EQ(received, std::vector<std::string>{"/scan/|/tmp/"});
    const std::size_t shown = messages.Shown.size();
    {
        TFolderAnswer cancel("");
        // When a save folder is already set, cancelling keeps it, so Yes is never asked for and no
        // box is added.
        messages.QuestionAnswer = idYes;
        form.ToolButton2Click();
    }
    EXPECT_EQ(SaveFolder, "/tmp/") << "a cancelled choice keeps the folder in force";
    EXPECT_EQ(messages.Shown.size(), shown) << "and asks nothing";
    SourceFolder.clear();
    SaveFolder.clear();
}
