// The error box of every page tool names the file (and page) that stopped the run and how many files
// were done; a tool that closes after its error leaves the main window with the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "PageToolFixtures.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/tools/F_InsPageNum.h"
#include "corrector/tools/F_MultiOne.h"
#include "corrector/tools/F_TwoInOne.h"
#include "shared/OutputPath.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

// Copies of real files: two scans, a PDF under a JPEG name, a TIFF whose second page no reader here
// takes (64-bit floating-point samples), and the first half of a real PDF (which does not parse).
class ToolErrorBoxTest : public ::testing::Test, protected TToolFolders {
protected:
    TMessages messages;
    std::string scan, scan2, fakeJpeg, twoPages, cutPdf;

    void SetUp() override {
        if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "corpus folder not found";
        if (!HaveTools({"tiffcp"})) GTEST_SKIP() << "tiffcp not installed";
        scan = In("a1.tif");
        scan2 = In("a2.tif");
        fakeJpeg = In("b.jpg");
        twoPages = In("c.tif");
        fs::copy_file(CorpusDir() / "scans/feyn.tif", scan);
        fs::copy_file(CorpusDir() / "scans/bois-2.tif", scan2);
        fs::copy_file(CorpusDir() / "pdf/ccitt.pdf", fakeJpeg);
        cutPdf = In("d.pdf");
        fs::copy_file(CorpusDir() / "pdf/ccitt.pdf", cutPdf);
        fs::resize_file(cutPdf, fs::file_size(cutPdf) / 2);
        ASSERT_TRUE(RunTool({"tiffcp", (CorpusDir() / "scans/feyn.tif").string(),
                             (CorpusDir() / "libtiff/test_float64_predictor2_le_lzw.tif").string(), twoPages}));
    }
};

// The reader's refusal of File, as the box gives it.
std::string NotJpeg(const std::string& file) {
    return "오류: Cannot load \"" + file + "\" as JPEG: Not a JPEG file: starts with 0x25 0x50";
}
std::string FloatPage(const std::string& file) {
    return "오류: Cannot load \"" + file +
           "\" as TIFF: TIFFReadRGBAImage: Sorry, can not handle images with 64-bit samples";
}

TEST_F(ToolErrorBoxTest, EveryToolNamesTheFileThePageAndTheFilesDone) {
    struct TCase {
        const char* What;
        std::function<void()> Run;
        std::string Box;
    };
    const std::string save = OutFolder(), source = dir.File("in/");
    const auto page = NumberedPage(pxBilevel, 1, 600, 400);
    const auto multiOne = [&](TMultiOneMode mode, std::vector<std::string> files) {
        return [=] {
            TFMultiOne dialog(mode, {files, source, save});
            dialog.show();
            dialog.Start();
            EXPECT_FALSE(dialog.isVisible()) << "the dialog closes after its error";
        };
    };
    const TCase cases[] = {
        {"merge", multiOne(TMultiOneMode::Merge, {scan, scan2, fakeJpeg}),
         "변환중 오류가 발생했습니다.\n\n" + NotJpeg(fakeJpeg) + "\n파일: " + fakeJpeg + "\n마친 파일: 2 / 3"},
        {"split", multiOne(TMultiOneMode::Split, {scan, twoPages}),
         "변환중 오류가 발생했습니다.\n\n" + FloatPage(twoPages) + "\n파일: " + twoPages + "\n페이지: 2\n마친 파일: 1 / 2"},
        {"convert", multiOne(TMultiOneMode::Convert, {twoPages, scan}),
         "변환중 오류가 발생했습니다.\n\n" + FloatPage(twoPages) + "\n파일: " + twoPages + "\n페이지: 2\n마친 파일: 0 / 2"},
        {"split of a PDF that does not parse", multiOne(TMultiOneMode::Split, {scan, cutPdf}),
         "변환중 오류가 발생했습니다.\n\n오류: Cannot load \"" + cutPdf + "\" as PDF: The file is not a readable PDF file" +
             "\n파일: " + cutPdf + "\n마친 파일: 1 / 2"},
        {"convert of a PDF that does not parse", multiOne(TMultiOneMode::Convert, {cutPdf, scan}),
         "변환중 오류가 발생했습니다.\n\n오류: Cannot load \"" + cutPdf + "\" as PDF: The file is not a readable PDF file" +
             "\n파일: " + cutPdf + "\n마친 파일: 0 / 2"},
        {"page numbers",
         [&] {
             TInsPageNumInput input;
             input.Files = {scan, fakeJpeg, scan2};
             input.ListMode = lmFiles;
             input.SourceFolder = source;
             input.SaveFolder = save;
             input.Page = page.get();
             TFInsPageNum dialog(input);
             dialog.show();
             dialog.Run();
             dialog.close();
         },
         NotJpeg(fakeJpeg) + "\n파일: " + fakeJpeg + "\n마친 파일: 1 / 3"},
        {"join",
         [&] {
             auto* dialog = new TFTwoInOne({scan, scan2, fakeJpeg}, [&] { return TJoinFolders{source, save}; });
             dialog->show();
             dialog->Run();
             EXPECT_TRUE(dialog->isVisible()) << "the join dialog stays open";
             dialog->close();
         },
         NotJpeg(fakeJpeg) + "\n파일: " + fakeJpeg + "\n마친 파일: 2 / 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        messages.Shown.clear();
        c.Run();
        EXPECT_EQ(messages.Shown, std::vector<std::string>{c.Box});
    }
}

// Through the main window: the merge dialog ends with its error box and closes; the window is active
// again, so the next key moves to the next page without a click.
TEST_F(ToolErrorBoxTest, AfterTheToolClosesTheMainWindowHasTheKeyboard) {
    const std::string sourceBefore = SourceFolder, saveBefore = SaveFolder;
    SourceFolder = SaveFolder = "";
    SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.AddFiles({scan, scan2, fakeJpeg});
    ASSERT_EQ(w.List.Current(), 0);
    messages.Shown.clear();  // the notice of overwrite mode
    // The box is a real one, closed as the operator would: its closing hands the activation back.
    SetMsgBoxHook([&](const std::string& text, TMsgKind) {
        messages.Shown.push_back(text);
        QMessageBox box(QMessageBox::Critical, "", QString::fromStdString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        QTimer::singleShot(0, &box, &QMessageBox::accept);
        box.exec();
        return idOk;
    });
    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<TFMultiOne*>(QApplication::activeModalWidget())) dialog->Start();
    });
    w.RunCommand(TCommandId::cmdMergeFiles);
    QApplication::processEvents();  // back in the event loop
    ASSERT_EQ(messages.Shown.size(), 1u) << ::testing::PrintToString(messages.Shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), &w);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(w.List.Current(), 1) << "Down reached the key map";
    SetSelectFolderHook(nullptr);
    SourceFolder = sourceBefore;
    SaveFolder = saveBefore;
}

}  // namespace
}  // namespace lumi
