// A floating paste through the real main window (offscreen): what the view shows is what is saved or
// turned. The paste is written into the page before any command that changes or reads the page, where it
// was shown and at its own size; its band is never taken for a band the operator drew.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "CorrectorTestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/ParamEdits.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/PaintBox.h"
#include "corrector/view/Rubberband.h"
#include "shared/F_Options.h"
#include "image/Canvas.h"

namespace lumi {
namespace {

using C = TCommandId;
using test::BlackBox;
using test::SamePixels;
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
        WriteSource(source);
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
    virtual void WriteSource(const std::string& path) const { WriteWhitePage(path, 600, 400); }
    static void Settle() { test::SettleEvents(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { test::PressKey(key, mods); }
    // A press, a move and a release of the left button on a view (the left pane unless named), at picture
    // coordinates.
    static void MouseOn(TImageScrollBox& view, QEvent::Type type, QPoint at) {
        const QPoint p = at + QPoint(view.PictureLeft(), view.PictureTop());
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(p), view.viewport()->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void Mouse(QEvent::Type type, QPoint at) const { MouseOn(*w->ImageScrollBox1, type, at); }
    static void DragOn(TImageScrollBox& view, QPoint from, QPoint to) {
        MouseOn(view, QEvent::MouseButtonPress, from);
        MouseOn(view, QEvent::MouseMove, (from + to) / 2);
        MouseOn(view, QEvent::MouseMove, to);
        MouseOn(view, QEvent::MouseButtonRelease, to);
    }
    void Drag(QPoint from, QPoint to) const { DragOn(*w->ImageScrollBox1, from, to); }
    // The page loaded again, the black picture pasted (at the top-left of the pane) and dragged by
    // (110, 110) display pixels, still floating.
    void PasteAndMove() {
        w->GoToFile(0);
        w->SetMouseMode(mmSelect);
        Settle();
        PutBlackPictureOnTheClipboard();
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty());
        Drag({8, 6}, {118, 116});
        ASSERT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty());
        ASSERT_TRUE(w->LeftRubberband->BandVisible());
    }
    // A press and release beside the paste: written into the page where it is, no band left.
    void DropByAClick() {
        const TImageScrollBox& pane = *w->ImageScrollBox1;
        const QPoint at(pane.DisplayWidth() - 3, pane.DisplayHeight() - 3);
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
        ASSERT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
        ASSERT_FALSE(w->LeftRubberband->BandVisible());
    }
    // Space, and the page it saved (empty when none was).
    std::unique_ptr<TTiffGraphic> SaveAndRead() {
        fs::remove(out + "a.tif");
        Key(Qt::Key_Space);
        auto page = std::make_unique<TTiffGraphic>();
        if (fs::exists(out + "a.tif")) page->LoadFromFile(out + "a.tif");
        return page;
    }
    // M, and editor 1 made the active window; nullptr where it did not open.
    TFFullScreen* OpenEditorOne() {
        Key(Qt::Key_M);
        TFFullScreen* e = w->FFullScreen;
        if (e) QApplication::setActiveWindow(e);
        Settle();
        return e;
    }
    // Editor 1 showing the page cell by cell at full size (1:1); nullptr where it did not open.
    TFFullScreen* OpenEditorOneInCells() {
        TFFullScreen* e = OpenEditorOne();
        if (!e) return nullptr;
        e->RadioGroup2->button(1)->click();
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
    TFFullScreen* e = OpenEditorOneInCells();
    ASSERT_NE(e, nullptr);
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

// Editor 1's cell view stepped to another cell by the wheel or by a press on the minimap: a paste floating
// on the cell left behind is written into the page where it was shown, not thrown away with the cell.
TEST_F(PasteSaveTest, AStepToAnotherCellWritesTheCellsPasteIntoThePage) {
    const struct {
        const char* name;
        std::function<void(TFFullScreen&)> step;
    } cases[] = {
        {"the wheel",
         [](TFFullScreen& e) {
             QWidget* target = e.ImageScrollBox2->viewport();
             const QPointF at(target->width() / 2.0, target->height() / 2.0);
             QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(target, &wheel);
         }},
        {"the minimap",
         [](TFFullScreen& e) {
             const TRect f = e.Minimap.CellFrame(1, 0);
             constexpr int m = TMinimapGeometry::kMargin;
             e.PaintBox1->OnPress(QPoint(m + (f.Left + f.Right) / 2, m + (f.Top + f.Bottom) / 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->GoToFile(0);
        Settle();
        TFFullScreen* e = OpenEditorOneInCells();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->InCellView());
        ASSERT_GT(e->Grid().Cols(), 1) << "the page needs more than one cell across";
        w->SetMouseMode(mmSelect);
        const TRect cell = e->CellRect;
        PutBlackPictureOnTheClipboard();
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_FALSE(e->CellBand().FloatGraphic().IsEmpty());

        c.step(*e);
        Settle();
        ASSERT_NE(e->CellIndex(), 0) << "the step moved to another cell";
        Key(Qt::Key_F4, Qt::ControlModifier);
        ASSERT_EQ(w->FFullScreen, nullptr);
        EXPECT_EQ(BlackBox(w->ImageScrollBox1->Graphic()),
                  (TRect{cell.Left, cell.Top, cell.Left + 40, cell.Top + 30}));
        Key(Qt::Key_Escape);  // the next case starts from the white page
    }
}

// Whatever changes how editor 1 shows the same page, with a paste floating on a cell (the second cell, the
// paste moved inside it), leaves the paste where it was shown: each view-mode radio, the same one again
// included, the check boxes and the options that redraw the whole page, a margin typed while the outline
// shows, and a new size of the editor (a new grid). Space then saves the page with the paste there.
TEST_F(PasteSaveTest, AChangeOfHowEditorOneShowsThePageKeepsTheCellsPasteWhereItWasShown) {
    const auto confirmOptions = [](TFFullScreen& e) {
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<TFOptions*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->CheckBox3->setChecked(!d->CheckBox3->isChecked());  // the grid, shown or not
            d->BitBtn1->click();
        });
        e.SpeedButton2->click();
        QApplication::setActiveWindow(&e);  // the keys go on in the editor
    };
    const struct {
        const char* name;
        std::function<void(TFFullScreen&)> before;  // before the paste
        std::function<void(TFFullScreen&)> change;
    } cases[] = {
        {"the radio 전체", {}, [](TFFullScreen& e) { e.RadioGroup2->button(0)->click(); }},
        {"the radio 1:1 again", {}, [](TFFullScreen& e) { e.RadioGroup2->button(1)->click(); }},
        {"the radio 4등분", {}, [](TFFullScreen& e) { e.RadioGroup2->button(2)->click(); }},
        {"the grid check box", {}, [](TFFullScreen& e) { e.CheckBox3->click(); }},
        {"the invert check box", {}, [](TFFullScreen& e) { e.CheckBox1->click(); }},
        {"the options, the grid changed", {}, confirmOptions},
        {"a margin typed with the outline shown", [](TFFullScreen& e) { e.CheckBox5->click(); },
         [](TFFullScreen& e) { e.ParamEdits->Edits[2]->setText(QStringLiteral("12")); }},
        {"a narrower editor", {}, [](TFFullScreen& e) { e.resize(e.width() - 60, e.height()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->GoToFile(0);
        Settle();
        TFFullScreen* e = OpenEditorOneInCells();
        ASSERT_NE(e, nullptr);
        ASSERT_GT(e->Grid().Cols(), 1) << "the page needs more than one cell across";
        if (c.before) c.before(*e);
        Settle();
        Key(Qt::Key_D);  // the second cell
        ASSERT_EQ(e->CellIndex(), 1);
        w->SetMouseMode(mmSelect);
        PutBlackPictureOnTheClipboard();
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_FALSE(e->CellBand().FloatGraphic().IsEmpty());
        DragOn(*e->ImageScrollBox2, {8, 6}, {33, 21});  // 25 and 15 cell pixels on
        Settle();
        ASSERT_FALSE(e->CellBand().FloatGraphic().IsEmpty());
        const TRect shown{e->CellRect.Left + 25, e->CellRect.Top + 15, e->CellRect.Left + 65, e->CellRect.Top + 45};

        c.change(*e);
        Settle();
        const TRect saved = BlackBox(*SaveAndRead());
        EXPECT_EQ(saved, shown);
        Key(Qt::Key_F4, Qt::ControlModifier);
        ASSERT_EQ(w->FFullScreen, nullptr);
    }
}

// Moving to another file replaces the page: a paste floating on editor 1's cell goes with the page it was
// pasted on, and the next file's page is shown and saved without it.
TEST_F(PasteSaveTest, AnotherFileInEditorOneComesWithoutTheCellsPaste) {
    const std::string second = dir.File("b.tif");
    WriteWhitePage(second, 600, 400);
    w->AddFiles({second});
    w->List.SetCurrent(0);
    w->GoToFile(0);
    Settle();
    ASSERT_EQ(w->List.Count(), 2);
    TFFullScreen* e = OpenEditorOneInCells();
    ASSERT_NE(e, nullptr);
    Key(Qt::Key_D);  // the second cell
    ASSERT_EQ(e->CellIndex(), 1);
    w->SetMouseMode(mmSelect);
    PutBlackPictureOnTheClipboard();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(e->CellBand().FloatGraphic().IsEmpty());

    Key(Qt::Key_Down);
    ASSERT_EQ(w->List.Current(), 1);
    ASSERT_TRUE(e->InCellView());
    EXPECT_TRUE(e->CellBand().FloatGraphic().IsEmpty());
    EXPECT_EQ(BlackBox(e->PageView().Graphic()), TRect{});
    Key(Qt::Key_Space);
    ASSERT_TRUE(fs::exists(out + "b.tif"));
    EXPECT_EQ(BlackBoxOfFile(out + "b.tif"), TRect{});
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

// A press on the other pane makes it the active one: a paste floating on the pane it leaves is written in
// there, not left hidden to be thrown away or shown again in a later band.
TEST_F(PasteSaveTest, APasteFloatingOnThePaneLeftIsWrittenIntoItsPage) {
    Key(Qt::Key_Space);  // an output for the right pane to show
    PasteAndMove();
    ASSERT_FALSE(w->ImageScrollBox2->Graphic().IsEmpty());
    ASSERT_TRUE(w->SelectPane(TPaneSide::Right));
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    const TRect box = BlackBox(w->ImageScrollBox1->Graphic());
    EXPECT_EQ(box.Width(), 40);
    EXPECT_EQ(box.Height(), 30);
    EXPECT_GT(box.Left, 0);
}

// A file of two white pages of 600 x 400.
class PasteTwoPagesTest : public PasteSaveTest {
protected:
    void WriteSource(const std::string& path) const override {
        TTiffGraphic pages[2];
        for (TTiffGraphic& page : pages) {
            page.NewImage(600, 400, pxBilevel, nullptr, 200, 200);
            page.Canvas().FillRect({0, 0, 600, 400});
        }
        TSaveSettings settings;
        SaveTiffPages(2, [&](int i) -> TDibGraphic& { return pages[i]; }, path, settings);
    }
};

// Another page of the file replaces the page shown: a paste floating on the first page goes with it, as
// with another file, and a click on the second page writes nothing there; back on the first it is gone too.
TEST_F(PasteTwoPagesTest, AnotherPageOfTheFileComesWithoutThePaste) {
    ASSERT_EQ(w->ImageScrollBox1->PageCount(), 2);
    PasteAndMove();
    Key(Qt::Key_Down);
    ASSERT_EQ(w->ImageScrollBox1->PageIndex(), 2);
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    const TImageScrollBox& pane = *w->ImageScrollBox1;
    const QPoint beside(pane.DisplayWidth() - 3, pane.DisplayHeight() - 3);
    Mouse(QEvent::MouseButtonPress, beside);
    Mouse(QEvent::MouseButtonRelease, beside);
    EXPECT_EQ(BlackBox(w->ImageScrollBox1->Graphic()), TRect{});
    Key(Qt::Key_Up);
    ASSERT_EQ(w->ImageScrollBox1->PageIndex(), 1);
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    EXPECT_EQ(BlackBox(w->ImageScrollBox1->Graphic()), TRect{});
}

// A page of 800 x 800 at 200 dpi, large enough for the stored margins (30, 30, 20, 20 mm), with a
// block of "text" inside them and a speck. Moved as PasteAndMove moves it, the paste lies inside the
// margins too (from about (300, 300) at the pane's zoom of about 37 %).
class PasteCommandTest : public PasteSaveTest {
protected:
    void WriteSource(const std::string& path) const override {
        TTiffGraphic page;
        page.NewImage(800, 800, pxBilevel, nullptr, 200, 200);
        TDibCanvas& canvas = page.Canvas();
        canvas.FillRect({0, 0, 800, 800});
        canvas.BrushColor = kBlack;
        canvas.FillRect({420, 480, 640, 560});
        canvas.FillRect({300, 650, 302, 652});
        TSaveSettings settings;
        SaveTiffPages(1, [&](int) -> TDibGraphic& { return page; }, path, settings);
    }
    static bool MarginsAsStored(const TEnvSettings& s) {
        return s.MarginLeft == 30 && s.MarginTop == 30 && s.MarginRight == 20 && s.MarginBottom == 20;
    }
};

// Each command run with a paste floating saves what the same command saves after the paste was written in
// by a click: the paste where it was shown, the rest of the page as the command makes it without any band.
// The paste's band is neither cropped to (Enter), nor taken as the margins (V), nor extended (C), nor fitted
// (G), nor erased (Ctrl+X), nor stretched over the page (Ctrl+A), nor kept as a fixed area (Y), nor lost
// with the band at a change of the mouse mode (Alt); the page's scaling (B, N, T), the deskew (Z) and the
// despeckle (Shift+X) take the paste with the page.
TEST_F(PasteCommandTest, ACommandWritesAFloatingPasteInFirstAndNeverTakesItsBand) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},   {"V", Qt::Key_V, Qt::NoModifier},
        {"C", Qt::Key_C, Qt::NoModifier},            {"G", Qt::Key_G, Qt::NoModifier},
        {"B", Qt::Key_B, Qt::NoModifier},            {"N", Qt::Key_N, Qt::NoModifier},
        {"T", Qt::Key_T, Qt::NoModifier},            {"Z", Qt::Key_Z, Qt::NoModifier},
        {"Shift+X", Qt::Key_X, Qt::ShiftModifier},   {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier}, {"Y", Qt::Key_Y, Qt::NoModifier},
        {"Alt", Qt::Key_Alt, Qt::AltModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PasteAndMove();
        DropByAClick();
        Key(c.key, c.mods);
        const auto expected = SaveAndRead();
        ASSERT_FALSE(expected->IsEmpty());
        ASSERT_NE(BlackBox(*expected), TRect{}) << "the command left something black";

        PasteAndMove();
        Key(c.key, c.mods);
        EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
        EXPECT_TRUE(MarginsAsStored(w->CurrentSettings()));
        EXPECT_TRUE(SamePixels(*SaveAndRead(), *expected));
    }
}

// Esc after such a command gives back the page as it was before the command, with the paste written in,
// also after V, which keeps no undo copy of its own; the margins stay as stored.
TEST_F(PasteCommandTest, EscAfterTheCommandGivesBackThePageWithThePasteWrittenIn) {
    for (const Qt::Key key : {Qt::Key_V, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_V ? "V" : "Enter");
        PasteAndMove();
        DropByAClick();
        TDibGraphic before;
        before.Assign(&w->ImageScrollBox1->Graphic());

        PasteAndMove();
        Key(key);
        ASSERT_FALSE(SamePixels(w->ImageScrollBox1->Graphic(), before)) << "the command changed nothing";
        Key(Qt::Key_Escape);
        EXPECT_TRUE(SamePixels(w->ImageScrollBox1->Graphic(), before));
        EXPECT_TRUE(MarginsAsStored(w->CurrentSettings()));
    }
}

// A floating paste keeps its place in image pixels: after the four zoom modes (Q four times) it is saved
// exactly where it is saved at once.
TEST_F(PasteSaveTest, AFloatingPasteKeepsItsPlaceThroughZoomChanges) {
    PasteAndMove();
    const TRect placed = BlackBox(*SaveAndRead());
    ASSERT_GT(placed.Left, 0);
    ASSERT_GT(placed.Top, 0);
    ASSERT_EQ(placed.Width(), 40);

    PasteAndMove();
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Q);
    EXPECT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty()) << "a zoom change leaves the paste floating";
    EXPECT_EQ(BlackBox(*SaveAndRead()), placed);
}

}  // namespace
}  // namespace lumi
