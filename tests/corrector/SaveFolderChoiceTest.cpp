// The save folder through the main window (offscreen), as the operator sets it with P: Cancel keeps the
// folder in force; with none the operator decides between overwriting the originals and writing
// nothing; a folder that went away is named in Korean and nothing is written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "shared/OutputPath.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

const std::string kOverwriteQuestion = "저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.";
const std::string kNoSaveFolder = "저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.";

class SaveFolderChoiceTest : public test::TWindowTest {
protected:
    std::string source, next, before;
    std::unique_ptr<TFViewTrans> w;

    void SetUp() override {
        TWindowTest::SetUp();
        source = dir.File("a.tif");
        next = dir.File("b.tif");
        test::WriteTiff(source, 1);
        test::WriteTiff(next, 1);
        before = test::ReadAll(source);
        w = std::make_unique<TFViewTrans>();
        w->show();
        QApplication::setActiveWindow(w.get());
    }
    void Key(Qt::Key key) { QTest::keyClick(w->ListBox1, key); }
    // Turns the page (so that a save changes the file) and presses Space.
    void TurnAndSave() {
        Key(Qt::Key_3);
        Key(Qt::Key_Space);
    }
};

TEST_F(SaveFolderChoiceTest, CancelKeepsTheSaveFolderInForce) {
    const std::string out = dir.File("out") + "/";
    fs::create_directory(out);
    saveFolder = out;
    w->AddFiles({source, next});
    ASSERT_EQ(SaveFolder, out);
    boxes.Texts.clear();

    saveFolder = "";  // P, then Cancel (Esc) in the chooser
    Key(Qt::Key_P);
    EXPECT_EQ(SaveFolder, out);
    EXPECT_TRUE(boxes.Texts.empty()) << "no question while a folder is in force";
    TurnAndSave();
    EXPECT_TRUE(boxes.Texts.empty()) << ::testing::PrintToString(boxes.Texts);
    EXPECT_TRUE(fs::exists(out + "a.tif"));
    EXPECT_TRUE(test::ReadAll(source) == before) << "the original is untouched";
}

TEST_F(SaveFolderChoiceTest, WithoutAFolderNoWritesNothingAndYesOverwrites) {
    saveFolder = "";
    boxes.QuestionAnswer = idNo;
    w->AddFiles({source, next});
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{kOverwriteQuestion});
    EXPECT_TRUE(SaveFolder.empty());
    boxes.Texts.clear();
    TurnAndSave();
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{kNoSaveFolder});
    EXPECT_TRUE(test::ReadAll(source) == before) << "No: nothing written";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 2);

    // P, Cancel, and Yes this time: the overwrite mode.
    boxes.QuestionAnswer = idYes;
    boxes.Texts.clear();
    Key(Qt::Key_P);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{kOverwriteQuestion});
    boxes.Texts.clear();
    Key(Qt::Key_Space);  // the page turned above is still shown
    EXPECT_TRUE(boxes.Texts.empty()) << ::testing::PrintToString(boxes.Texts);
    EXPECT_FALSE(test::ReadAll(source) == before) << "Yes: the original is replaced";
}

TEST_F(SaveFolderChoiceTest, AVanishedSaveFolderIsNamedInKoreanAndNothingIsWritten) {
    const std::string out = dir.File("out") + "/";
    fs::create_directory(out);
    saveFolder = out;
    w->AddFiles({source, next});
    fs::remove_all(out);
    boxes.Texts.clear();
    TurnAndSave();
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"저장 폴더가 없습니다. 아무 파일도 저장하지 않았습니다.\n" + out});
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(test::ReadAll(source) == before);
}

}  // namespace
}  // namespace lumi
