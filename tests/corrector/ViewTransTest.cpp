// The main window on the offscreen platform, driven by keys and commands as the operator would: moving
// through pages and entries, saving with a chosen compression, the parameter edits, the options dialog,
// and the settings carried from one start to the next.

#include "corrector/F_ViewTrans.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/tools/F_InsPageNum.h"
#include "shared/F_Options.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

using C = TCommandId;
namespace fs = std::filesystem;

// Fixture for driving one main window. The members used unqualified below (dir, boxes, saveFolder)
// come from test::TWindowTest, and boxes records the text of each message box in the order shown.
class ViewTransTest : public test::TWindowTest {
protected:
    // Shows the window and makes it the active one, so that key clicks and modal dialogs opened by
    // commands reach it. The caller owns the window, which is destroyed when the returned pointer
    // goes out of scope.
    std::unique_ptr<TFViewTrans> Open() {
        auto window = std::make_unique<TFViewTrans>();
        window->show();
        QApplication::setActiveWindow(window.get());
        return window;
    }
    // Every key goes to ListBox1, so the window handles it the same way it handles a key pressed
    // while the list has focus.
    static void Key(TFViewTrans& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w.ListBox1, key, mods);
    }
};

TEST_F(ViewTransTest, KeysMoveThroughPagesAndStopAtTheEnds) {
    test::WriteTiff(dir.File("two.tif"), 2);
    auto w = Open();
    // This test never sets saveFolder, so adding the file brings the overwrite warning. That text
    // is checked here and then cleared, so the later checks see only their own messages.
    w->AddFiles({dir.File("two.tif")});  // no save folder chosen: the overwrite warning
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다."});
    boxes.Texts.clear();
    ASSERT_EQ(w->LeftPane().PageCount(), 2);

    w->ListBox1->setFocus();
    Key(*w, Qt::Key_Down);
    // Page indices start at 1: the first Down moves from page 1 to page 2. The status then reads
    // "(2/2, 1/1)", meaning page 2 of 2 and entry 1 of 1.
    EXPECT_EQ(w->LeftPane().PageIndex(), 2);
    EXPECT_TRUE(w->Panel1->text().contains("two.tif(2/2, 1/1)")) << w->Panel1->text().toStdString();
    // Down on the last page of the last entry stays put and shows the last-image message instead.
    Key(*w, Qt::Key_Down);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"마지막 이미지입니다."});
    Key(*w, Qt::Key_Up);
    Key(*w, Qt::Key_Up);
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"마지막 이미지입니다.", "처음 이미지입니다."}));
    EXPECT_EQ(w->LeftPane().PageIndex(), 1);
    // Up and Down moved through pages of one entry, so the list's row stays at 0.
    EXPECT_EQ(w->ListBox1->currentRow(), 0) << "the list never moves its own selection";
    // Add Folder is enabled only while the list is empty, as the check after K shows; Add Files
    // stays available.
    EXPECT_FALSE(w->Action(C::cmdAddFolder)->isEnabled());
    EXPECT_TRUE(w->Action(C::cmdAddFiles)->isEnabled());

    test::WriteTiff(dir.File("b.tif"), 1);
    w->AddFiles({dir.File("b.tif")});
    // Row 1 being current means two.tif, still the current entry, now has b.tif listed ahead of
    // it.
    ASSERT_EQ(w->ListBox1->currentRow(), 1) << "the current entry stays current";
    Key(*w, Qt::Key_Slash);  // passed on by the key map, yet no keyboard search in the list
    EXPECT_EQ(w->ListBox1->currentRow(), 1);

    Key(*w, Qt::Key_K);  // plain K empties the list
    EXPECT_EQ(w->List.Count(), 0);
    EXPECT_TRUE(w->LeftPane().IsEmpty());
    EXPECT_TRUE(w->Action(C::cmdAddFolder)->isEnabled());
}

TEST_F(ViewTransTest, CompressionItemSavesAtOnceAndAFailedWriteLeavesTheFile) {
    // tiffinfo reads back the written compression, so the test cannot run without it.
    if (test::FindTool("tiffinfo").empty()) GTEST_SKIP() << "tiffinfo not installed";
    // The trailing slash matters because output paths below are formed as saveFolder + name.
    saveFolder = dir.File("out") + "/";
    fs::create_directory(saveFolder);
    test::WriteTiff(dir.File("a.tif"), 1);
    const std::unique_ptr<TTiffGraphic> colour = test::NumberedPage(1, pxRgb24);
    colour->SetCompression(tcLzw);
    colour->SaveToFile(dir.File("b.tif"));
    auto w = Open();
    w->AddFiles({dir.File("a.tif"), dir.File("b.tif")});

    // The Group 4 item both sets the compression (the setting then reads 30) and saves the current
    // entry at once. Afterwards the window moves on to entry 1.
    w->RunCommand(C::cmdSaveGroup4);
    EXPECT_EQ(w->TiffCompression(), 30);
    EXPECT_TRUE(w->Action(C::cmdSave)->toolTip().endsWith("CCITT4"));
    const auto info = test::RunTool({"tiffinfo", saveFolder + "a.tif"});
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("CCITT Group 4"), std::string::npos) << *info;
    EXPECT_EQ(w->List.Current(), 1) << "the next entry after the save";

    // The colour page cannot take Group 4: turned half round, it is written with the compression it
    // was read with, and the last entry says so.
    Key(*w, Qt::Key_3);
    // After the half turn (key 3), the left pane holds a rebuilt TTiffGraphic whose compression is
    // Packbits rather than the LZW it was saved with.
    const auto* turned = dynamic_cast<const TTiffGraphic*>(&w->LeftPane().Graphic());
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->Compression(), tcPackbits) << "the turn rebuilt the page";
    // Space saves the last entry and reports the last-image message. The output keeps LZW, the
    // compression read from the source, and the window's setting stays 30.
    Key(*w, Qt::Key_Space);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"마지막 이미지입니다."});
    EXPECT_EQ(test::TiffCompressions(saveFolder + "b.tif"), std::vector<std::string>{"LZW"});
    EXPECT_EQ(w->TiffCompression(), 30);

    // Clearing SaveFolder and choosing an empty folder puts the window in overwrite mode. The
    // question this raises is recorded and then cleared, so the next check counts only the write's
    // error.
    SaveFolder = "";  // overwrite mode, as the operator confirms it: a failed write leaves the source byte for byte
    w->ChooseSaveFolder("");
    boxes.Texts.clear();  // the overwrite question
    const std::string before = test::ReadAll(dir.File("b.tif"));
    {
        // The cap lets a file grow only to half the source's size, so the overwrite fails partway.
        // Closing the scope lifts the cap before the file is read back below.
        test::TFileSizeLimit full(static_cast<rlim_t>(before.size() / 2));  // the disk fills during the write
        Key(*w, Qt::Key_Space);
    }
    EXPECT_EQ(boxes.Texts.size(), 1u) << "the write's error";
    EXPECT_EQ(w->List.Current(), 1);
    EXPECT_TRUE(test::ReadAll(dir.File("b.tif")) == before);
    // The three entries left in dir are a.tif, b.tif and the out folder. A leftover temporary file
    // would make the count four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 3) << "no temporary left";
}

// Esc takes the page back to its size before the last command, and the status says so at once.
TEST_F(ViewTransTest, TheStatusShowsThePagesSizeAtOnceAfterEsc) {
    test::WriteTiff(dir.File("a.tif"), 1, pxBilevel, 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif")});
    const QString loaded = w->Panel1->text();
    // The status ends with the page's size as loaded. That text is compared again after Esc.
    ASSERT_TRUE(loaded.endsWith(QStringLiteral("크기: 8 x 6"))) << loaded.toStdString();
    Key(*w, Qt::Key_2);  // a quarter turn: 48 x 64 pixels
    EXPECT_TRUE(w->Panel1->text().endsWith(QStringLiteral("크기: 6 x 8"))) << w->Panel1->text().toStdString();
    Key(*w, Qt::Key_Escape);
    // Esc undoes the turn, so the page is back to its loaded width of 64 pixels.
    EXPECT_EQ(w->LeftPane().Graphic().Width(), 64);
    EXPECT_EQ(w->Panel1->text(), loaded);
}

// The page-number tool previews the corrected (right) page when there is one, else the original, whichever
// pane is active.
TEST_F(ViewTransTest, PageNumbersPreviewTheCorrectedPageElseTheOriginal) {
    saveFolder = dir.File("out") + "/";
    fs::create_directory(saveFolder);
    test::WriteTiff(dir.File("a.tif"), 1);  // 64 pixels wide
    test::WriteTiff(dir.File("b.tif"), 1);
    TTiffGraphic corrected;
    // This 90-pixel-wide corrected page differs from the 64-pixel original, so the preview's width
    // shows which of the two pages the tool used.
    corrected.NewImage(90, 40, pxBilevel, nullptr, 200, 200);
    corrected.Fill(kWhite);
    corrected.SaveToFile(saveFolder + "a.tif");
    auto w = Open();
    w->AddFiles({dir.File("a.tif"), dir.File("b.tif")});
    // Each case picks an entry and an active pane, and gives the preview width expected. Only
    // entry 0 has a corrected output.
    const struct {
        const char* What;
        int Entry;
        TPaneSide Active;
        int Width;
    } cases[] = {
        {"the corrected page with the original active", 0, TPaneSide::Left, 90},
        {"the corrected page with itself active", 0, TPaneSide::Right, 90},
        {"the original without a corrected page", 1, TPaneSide::Left, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        w->List.SetCurrent(c.Entry);
        w->GoToFile(10);
        ASSERT_TRUE(w->SelectPane(c.Active));
        int width = -1;
        // The zero-time timer runs inside the modal dialog's own event loop. It reads the
        // preview's width and then closes the dialog so that RunCommand returns. If no
        // TFInsPageNum is active, width stays -1 and the check fails.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = dynamic_cast<TFInsPageNum*>(QApplication::activeModalWidget())) {
                width = dialog->PreviewView()->Graphic().Width();
                dialog->close();
            }
        });
        w->RunCommand(C::cmdPageNumbers);
        EXPECT_EQ(width, c.Width);
    }
}

TEST_F(ViewTransTest, ParameterEditsKeepTheirKeysAndMoveTheOutline) {
    test::WriteTiff(dir.File("a.tif"), 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif")});
    w->SetViewOption(TViewOption::ShowOutline, true);
    // Index 2 is the left-margin edit and index 3 the top-margin edit; index 6 is the angle edit
    // used further down.
    QLineEdit* left = w->ParamEdits()[2];
    QLineEdit* top = w->ParamEdits()[3];
    left->setFocus();
    left->selectAll();
    // The edit keeps only "0". The K neither empties the list nor enters the text. The setting
    // stays 1, which is also the value shown once the edits are refreshed, just as a stored margin
    // of -5 comes back as 1 in the settings test.
    QTest::keyClicks(left, "0k");  // the letter neither runs K nor enters the edit
    EXPECT_EQ(left->text(), "0");
    EXPECT_EQ(w->List.Count(), 1);
    EXPECT_EQ(w->CurrentSettings().MarginLeft, 1);
    w->RefreshParamEdits();
    EXPECT_EQ(left->text(), "1");

    top->setFocus();
    top->selectAll();
    // The top edit drops the dot, so typing "2.5" gives 25. That value reaches the outline in both
    // panes at once.
    QTest::keyClicks(top, "2.5");
    EXPECT_EQ(top->text(), "25");
    EXPECT_EQ(w->ImageScrollBox1->Outline().Top, 25);
    EXPECT_EQ(w->ImageScrollBox2->Outline().Top, 25);
    QTest::keyClicks(w->ParamEdits()[6], "."); // the angle edit takes "."
    EXPECT_TRUE(w->ParamEdits()[6]->text().contains('.'));
}

TEST_F(ViewTransTest, TypedMarginsStayWhileTheOutlineIsHidden) {
    test::WriteTiff(dir.File("a.tif"), 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif")});
    // Opening the full-screen view leaves the outline hidden. This checks that typed margins still
    // reach all three views while nothing draws them.
    w->RunCommand(C::cmdFullScreen1);
    ASSERT_TRUE(w->FFullScreen);
    ASSERT_FALSE(w->Action(C::cmdShowOutline)->isChecked());
    QLineEdit* top = w->ParamEdits()[3];
    top->setFocus();
    top->selectAll();
    QTest::keyClicks(top, "45");
    for (TImageScrollBox* view : {w->ImageScrollBox1, w->ImageScrollBox2, w->FFullScreen->ImageScrollBox1}) {
        EXPECT_EQ(view->Outline().Top, 45);
        EXPECT_FALSE(view->ShowOutline());
    }
    w->FFullScreen->close();
    QApplication::setActiveWindow(w.get());

    // A release on the page takes the margins from the outline: the typed one stays.
    QTest::mouseClick(w->ImageScrollBox1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(w->CurrentSettings().MarginTop, 45);
    EXPECT_EQ(top->text(), "45");
}

TEST_F(ViewTransTest, TheOtherPaneFollowsAWheelOverTheActivePanesScrollBar) {
    TTiffGraphic page;
    // At 2000 x 3000 pixels, shown at original zoom, the page is tall enough that the left pane
    // needs a vertical scroll bar.
    page.NewImage(2000, 3000, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    page.SaveToFile(dir.File("tall.tif"));
    auto w = Open();
    w->AddFiles({dir.File("tall.tif")});  // no save folder: both panes show the page
    w->RunCommand(C::cmdZoomOriginal);
    ASSERT_FALSE(w->ImageScrollBox2->Graphic().IsEmpty());
    QScrollBar* bar = w->ImageScrollBox1->verticalScrollBar();
    ASSERT_TRUE(w->ImageScrollBox1->VertScrollBarVisible());
    // Two turns check that the right pane follows every wheel step, not just the first. Each step
    // is -120, one notch downward in Qt's angle-delta units.
    for (int turn = 1; turn <= 2; ++turn) {
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        // The event is sent to the scroll bar itself, at its centre, rather than to the page
        // viewport.
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        EXPECT_GT(w->ImageScrollBox1->VertScrollPos(), 0) << turn;
        EXPECT_EQ(w->ImageScrollBox2->VertScrollPos(), w->ImageScrollBox1->VertScrollPos()) << turn;
    }
}

TEST_F(ViewTransTest, APictureFileOfAnotherFormatOpensInThePanes) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("photo.png"))));
    const std::string before = test::ReadAll(dir.File("photo.png"));
    auto w = Open();
    w->AddFiles({dir.File("photo.png")});  // no save folder: the right pane shows the same file
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다."});
    for (TImageScrollBox* view : {w->ImageScrollBox1, w->ImageScrollBox2}) {
        ASSERT_EQ(view->Graphic().Width(), 30);
        // The page was filled with qRgb(0, 128, 255), so the pixel reads 0x00 red, 0x80 green and
        // 0xFF blue. Both panes show the same file.
        EXPECT_EQ(ToUInt(view->Graphic().GetPixel(5, 5)), 0x0080FFu);
    }
    // Nothing writes that format: the save says so and leaves the file.
    boxes.Texts.clear();
    // Saving a PNG has no writer. The message names the format, and the check that follows
    // compares the file byte for byte with its content from before.
    Key(*w, Qt::Key_Space);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Graphic files of .png format are not supported or not registered"});
    EXPECT_TRUE(test::ReadAll(dir.File("photo.png")) == before);
}

TEST_F(ViewTransTest, OptionsApplyAllOrNothing) {
    auto w = Open();
    int shown = 0;
    const auto dialog = [] { return qobject_cast<TFOptions*>(QApplication::activeModalWidget()); };
    // First confirmation: a bad angle. Second: a good one with values to clamp.
    QTimer::singleShot(0, [&] {
        TFOptions* d = dialog();
        ASSERT_TRUE(d);
        ++shown;
        d->Edit1->setText("77");
        d->Edit3->setText(".");
        d->BitBtn1->click();
    });
    // Runs when the error message appears. At that point the window still holds the default spot
    // width of 9 and nothing has been stored. It then schedules the second pass on the same open
    // dialog, whose fields still hold the first entries.
    boxes.OnShow = [&] {
        EXPECT_EQ(w->CurrentSettings().SpotWidth, 9) << "nothing applied before the whole dialog reads";
        TEnvSettings stored;
        LoadEnvSettings(stored);
        EXPECT_EQ(stored.SpotWidth, 9) << "nothing stored";
        QTimer::singleShot(0, [&] {
            TFOptions* d = dialog();
            ASSERT_TRUE(d) << "the dialog stays open after the error";
            ++shown;
            EXPECT_EQ(d->Edit1->text(), "77") << "with the operator's entries";
            // The 250 and the 0 typed here come back as JpegQuality 100 and PaperWidth 1 in the
            // checks after RunCommand.
            d->Edit3->setText("2.5");
            d->Edit15->setText("250");
            d->ComboBox2->setCurrentIndex(4);
            d->Edit13->setText("0");
            d->CheckBox3->setChecked(true);
            d->BitBtn1->click();
        });
    };
    w->RunCommand(C::cmdOptions);
    // Two passes mean the dialog was confirmed twice and stayed open between them.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"'.' is not a valid floating point value"});
    const TEnvSettings s = w->CurrentSettings();
    EXPECT_EQ(s.SpotWidth, 77);
    EXPECT_FLOAT_EQ(s.RotateAngle, 2.5f);
    EXPECT_EQ(s.JpegQuality, 100);
    EXPECT_EQ(s.PaperKind, 50);
    EXPECT_EQ(s.PaperWidth, 1);
    EXPECT_EQ(s.ShowGrid, 1);
    EXPECT_TRUE(w->Action(C::cmdShowGrid)->isChecked());
    EXPECT_TRUE(w->ImageScrollBox2->ShowGrid());
    // The angle edit shows the stored 2.5 with two decimals.
    EXPECT_EQ(w->ParamEdits()[6]->text(), "2.50");
    TEnvSettings stored;
    LoadEnvSettings(stored);
    // What the window applied and what it stored must match field for field.
    EXPECT_EQ(stored, s);
}

TEST_F(ViewTransTest, SettingsCarryFromOneStartToTheNext) {
    TEnvSettings s;
    s.MarginLeft = -5;
    // With the fit mode set to 25, none of the four zoom items should show as checked at start.
    s.FitMode = 25;  // no zoom item of its own
    s.TiffCompression = 70;
    SaveEnvSettings(s);
    SaveFixedAreas({Rect(10, 20, 110, 220)});
    {
        // The window lives only in this block. Its destruction comes before the stored settings
        // are read back, so the checks below see what the window left behind.
        auto w = Open();
        EXPECT_EQ(w->ParamEdits()[2]->text(), "1");
        EXPECT_FALSE(w->Action(C::cmdZoomFitPage)->isChecked() || w->Action(C::cmdZoomFitWidth)->isChecked() ||
                     w->Action(C::cmdZoomFitHeight)->isChecked() || w->Action(C::cmdZoomOriginal)->isChecked());
        // The stored compression value of 70 shows as the LZW item.
        EXPECT_TRUE(w->Action(C::cmdSaveLzw)->isChecked());
        EXPECT_EQ(w->ImageScrollBox2->FixedAreas().size(), 1u);
        const QRect area = QApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(w->width(), area.width());
        EXPECT_LE(w->height(), area.height());

        w->ListBox1->setFocus();
        // From 25, Q steps through 10, 20, 30 and 40, then wraps to 10 and 20. The run ends on 20,
        // which the right pane shows as fit-width.
        const int cycle[] = {10, 20, 30, 40, 10, 20};
        for (int mode : cycle) {
            Key(*w, Qt::Key_Q);
            EXPECT_EQ(w->FitMode(), mode);
        }
        EXPECT_EQ(w->ImageScrollBox2->ZoomMode(), zmFitWidth);
        w->RunCommand(C::cmdInvert);
        // This item toggles. It starts checked, so running it once turns double-click saving off,
        // which is stored as DblClickNoSave 1.
        w->RunCommand(C::cmdDblClickSave);  // unchecked: a double click no longer saves
        EXPECT_FALSE(w->DblClickSave());
        w->move(40, 50);
    }
    TEnvSettings stored;
    LoadEnvSettings(stored);
    // The -5 stored before the start comes back as the 1 the edit showed, not as the value
    // written.
    EXPECT_EQ(stored.MarginLeft, 1);
    EXPECT_EQ(stored.FitMode, 20);
    EXPECT_EQ(stored.Invert, 1);
    EXPECT_EQ(stored.DblClickNoSave, 1);
    EXPECT_EQ(stored.TiffCompression, 70);
    std::vector<TRect> fixed;
    LoadFixedAreas(fixed);
    EXPECT_EQ(fixed, std::vector<TRect>{Rect(10, 20, 110, 220)});
    TPoint position;
    LoadFormPos("FViewTrans", position);
    EXPECT_NE(position.X, 0);
    EXPECT_NE(position.Y, 0);
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

TEST_F(ViewTransTest, HeaderChoosesTheActivePaneOnlyWhenItShowsAPage) {
    saveFolder = dir.File("out") + "/";
    fs::create_directory(saveFolder);
    test::WriteTiff(dir.File("a.tif"), 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif")});
    // With a save folder set and nothing saved yet, the right pane has no page to show.
    ASSERT_TRUE(w->RightPane().IsEmpty());
    QTest::mouseClick(w->Label1, Qt::LeftButton);
    EXPECT_TRUE(w->LeftPaneActive()) << "an empty right pane is not chosen";

    // With a single entry, Save writes it, shows the last-image message and reloads the entry
    // together with its output. This gives the right pane a page.
    w->RunCommand(C::cmdSave);  // the only entry: written, then shown again with its output
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"마지막 이미지입니다."});
    ASSERT_FALSE(w->RightPane().IsEmpty());
    // Clicking Label1 now activates the right pane and its rubber band, and clicking Panel1 moves
    // both back to the left.
    QTest::mouseClick(w->Label1, Qt::LeftButton);
    EXPECT_FALSE(w->LeftPaneActive());
    EXPECT_TRUE(w->RightRubberband->Active);
    EXPECT_FALSE(w->LeftRubberband->Active);
    QTest::mouseClick(w->Panel1, Qt::LeftButton);
    EXPECT_TRUE(w->LeftPaneActive());
    EXPECT_TRUE(w->LeftRubberband->Active);
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

TEST_F(ViewTransTest, MagnifierOpensOnceAndRemembersWhereItWasClosed) {
    auto w = Open();
    // Ctrl+B on the list opens the magnifier at its fixed size of 292 x 273.
    QTest::keyClick(w->ListBox1, Qt::Key_B, Qt::ControlModifier);
    const QPointer<TFViewZoom> first = w->FViewZoom;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(292, 273));
    w->RunCommand(C::cmdMagnifier);
    EXPECT_EQ(w->FViewZoom, first) << "brought to the front, not made again";
    first->move(123, 77);
    first->close();
    // Closing leads to a deferred delete. Processing it is what makes the QPointer null. The
    // position is saved at close under the name "FViewZoom".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->FViewZoom.isNull());
    TPoint position;
    LoadFormPos("FViewZoom", position);
    EXPECT_EQ(position.X, 123);
    EXPECT_EQ(position.Y, 77);
    w->RunCommand(C::cmdMagnifier);
    // The next magnifier opens where the last one was closed.
    EXPECT_EQ(w->FViewZoom->pos(), QPoint(123, 77));
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

TEST_F(ViewTransTest, DragFromTheHeaderStartsABandAtThePagesTopEdge) {
    test::WriteTiff(dir.File("a.tif"), 1);
    auto w = Open();
    // The larger size and processEvents give the left pane room and time to build its display
    // graphic before the drag.
    w->resize(1200, 800);
    w->AddFiles({dir.File("a.tif")});
    QCoreApplication::processEvents();
    const TDibGraphic& display = w->ImageScrollBox1->DisplayGraphic();
    ASSERT_FALSE(display.IsEmpty());
    const QPoint press(12, 5);
    // The drag on the Panel1 header, from (12, 5) to (32, 35), makes a band in the left pane whose
    // top sits at the page's top edge, row 0.
    QTest::mousePress(w->Panel1, Qt::LeftButton, {}, press);
    QTest::mouseMove(w->Panel1, press + QPoint(20, 30));
    QTest::mouseRelease(w->Panel1, Qt::LeftButton, {}, press + QPoint(20, 30));
    ASSERT_TRUE(w->LeftRubberband->BandVisible());
    EXPECT_EQ(w->LeftRubberband->GetBand().Top, 0);
    EXPECT_GT(w->LeftRubberband->GetBand().Bottom, 0);
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

TEST_F(ViewTransTest, ListClickLoadsAndDoubleClickSavesOnlyWhenSwitchedOn) {
    saveFolder = dir.File("out") + "/";
    fs::create_directory(saveFolder);
    test::WriteTiff(dir.File("a.tif"), 1);
    test::WriteTiff(dir.File("b.tif"), 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif"), dir.File("b.tif")});
    QCoreApplication::processEvents();

    // The click goes to the centre of row 1's rectangle in the viewport, which makes b.tif current
    // and loads it into the left pane.
    const QRect second = w->ListBox1->visualItemRect(w->ListBox1->item(1));
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w->List.Current(), 1);
    EXPECT_EQ(w->LeftPane().FileName(), dir.File("b.tif"));

    // Double-click saving starts on, so the first toggle turns it off and the double click writes
    // nothing. The second toggle turns it on, and the same double click then writes saveFolder +
    // "b.tif".
    w->RunCommand(C::cmdDblClickSave);  // switched off
    QTest::mouseDClick(w->ImageScrollBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(fs::exists(saveFolder + "b.tif"));
    w->RunCommand(C::cmdDblClickSave);  // on again
    QTest::mouseDClick(w->ImageScrollBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(fs::exists(saveFolder + "b.tif"));
}

}  // namespace
}  // namespace lumi
