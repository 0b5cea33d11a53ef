// A floating paste through the real main window (offscreen): what the view shows is what is saved or
// turned. The paste is written into the page before the page is saved or turned, where it was shown and
// at its own size.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "CorrectorTestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/view/Rubberband.h"
#include "image/Canvas.h"

namespace lumi {
namespace {

using C = TCommandId;
using test::BlackBox;
namespace fs = std::filesystem;

void WriteWhitePage(const std::string& path, int width, int height) {
    TTiffGraphic page;
    page.NewImage(width, height, pxBilevel, nullptr, 200, 200);
    page.Canvas().FillRect({0, 0, width, height});
    TSaveSettings settings;
    SaveTiffPages(1, [&](int) -> TDibGraphic& { return page; }, path, settings);
}

// The black part of the page saved in a file.
TRect BlackBoxOfFile(const std::string& path) {
    TTiffGraphic page;
    page.LoadFromFile(path);
    return BlackBox(page);
}

// A black picture of 40 x 30 on the clipboard.
void PutBlackPictureOnTheClipboard() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QApplication::clipboard()->setImage(picture);
}

class PasteSaveTest : public test::TWindowTest {
protected:
    std::string source, out;
    std::unique_ptr<TFViewTrans> w;

    void SetUp() override {
        TWindowTest::SetUp();
        source = dir.File("a.tif");
        WriteWhitePage(source, 600, 400);
        out = dir.File("out") + "/";
        fs::create_directory(out);
        saveFolder = out;
        w = std::make_unique<TFViewTrans>();
        w->resize(1000, 760);
        w->show();
        QApplication::setActiveWindow(w.get());
        w->AddFiles({source});
        ASSERT_EQ(SaveFolder, out);
        Settle();
        boxes.Texts.clear();
    }
    void TearDown() override {
        if (w && w->FFullScreen) w->FFullScreen->close();
        Settle();
        w.reset();
        TWindowTest::TearDown();
    }
    static void Settle() { test::SettleEvents(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { test::PressKey(key, mods); }
    // M, and editor 1 made the active window; nullptr where it did not open.
    TFFullScreen* OpenEditorOne() {
        Key(Qt::Key_M);
        TFFullScreen* e = w->FFullScreen;
        if (e) QApplication::setActiveWindow(e);
        Settle();
        return e;
    }
};

// Ctrl+V, then a save at once, without a click: the file holds the paste where it was shown, at its own
// size; the same through a compression item of the save menu.
TEST_F(PasteSaveTest, APasteFloatingAtTheSaveIsSavedWithThePage) {
    const struct {
        const char* name;
        std::function<void(TFViewTrans&)> save;
    } cases[] = {
        {"Space", [](TFViewTrans&) { Key(Qt::Key_Space); }},
        {"the LZW item", [](TFViewTrans& window) { window.RunCommand(C::cmdSaveLzw); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out + "a.tif");
        w->GoToFile(0);
        Settle();
        ASSERT_LT(w->ImageScrollBox1->DisplayWidth(), 600) << "shown smaller than it is";
        PutBlackPictureOnTheClipboard();
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty());

        c.save(*w);
        ASSERT_TRUE(fs::exists(out + "a.tif"));
        EXPECT_EQ(BlackBoxOfFile(out + "a.tif"), (TRect{0, 0, 40, 30}));
        EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    }
}

// A quarter turn with a paste floating turns the page with the paste written into it.
TEST_F(PasteSaveTest, AQuarterTurnTurnsThePasteWithThePage) {
    PutBlackPictureOnTheClipboard();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty());
    Key(Qt::Key_2);  // 90 degrees clockwise: the top-left corner goes to the top-right
    const TDibGraphic& page = w->ImageScrollBox1->Graphic();
    ASSERT_EQ(page.Width(), 400);
    EXPECT_EQ(BlackBox(page), (TRect{370, 0, 400, 40}));
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    Key(Qt::Key_Escape);  // the turn is undone, the paste stays written
    EXPECT_EQ(BlackBox(w->ImageScrollBox1->Graphic()), (TRect{0, 0, 40, 30}));
}

// In editor 1's cell view a paste floats on the cell: Space saves the page with it.
TEST_F(PasteSaveTest, APasteFloatingOnEditorOnesCellIsSavedWithThePage) {
    TFFullScreen* e = OpenEditorOne();
    ASSERT_NE(e, nullptr);
    e->RadioGroup2->button(1)->click();  // 1:1 cells
    Settle();
    ASSERT_TRUE(e->InCellView());
    w->SetMouseMode(mmSelect);  // the cells open in the erase mode; a paste needs the selection mode
    const TRect cell = e->CellRect;
    PutBlackPictureOnTheClipboard();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(e->CellBand().FloatGraphic().IsEmpty());

    Key(Qt::Key_Space);
    ASSERT_TRUE(fs::exists(out + "a.tif"));
    EXPECT_EQ(BlackBoxOfFile(out + "a.tif"), (TRect{cell.Left, cell.Top, cell.Left + 40, cell.Top + 30}));
}

// Closing editor 1 hands its page back to the pane as the editor showed it, a floating paste written in.
TEST_F(PasteSaveTest, ClosingEditorOneHandsBackThePageWithItsPaste) {
    TFFullScreen* e = OpenEditorOne();
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->InCellView());
    PutBlackPictureOnTheClipboard();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(e->PageBand().FloatGraphic().IsEmpty());

    Key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(w->FFullScreen, nullptr);
    EXPECT_EQ(BlackBox(w->ImageScrollBox1->Graphic()), (TRect{0, 0, 40, 30}));
}

}  // namespace
}  // namespace lumi
