// The full-screen editors on the offscreen platform, driven through the main window's keys: cell
// stepping, the edits of a cell against the page they must produce, undo, the editors' hand-back and
// the closing order of Ctrl+F4, and editor 2's wheel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/F_FullScrn.h"
#include "corrector/view/Rubberband.h"
#include "image/Canvas.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using test::SamePixels;

// A white 1-bit page with a black band across rows 200..699 and a short line at row 30, x 20..40.
std::unique_ptr<TTiffGraphic> Page() {
    // The page is 1300 by 1700 pixels. Its size decides the cell counts the tests derive, for
    // example 650 by 850 for each quarter.
    auto page = std::make_unique<TTiffGraphic>();
    page->NewImage(1300, 1700, pxBilevel, nullptr, 200, 200);
    TDibCanvas& c = page->Canvas();
    c.BrushColor = kWhite;
    c.FillRect({0, 0, 1300, 1700});
    c.BrushColor = kBlack;
    // FillRect excludes its right and bottom edges: {0, 200, 1300, 700} blackens rows 200 to 699,
    // and {20, 30, 41, 31} blackens x 20 to 40 on row 30 alone.
    c.FillRect({0, 200, 1300, 700});
    c.FillRect({20, 30, 41, 31});
    // The brush ends white, so later fills through this canvas paint white.
    c.BrushColor = kWhite;
    return page;
}

// The cell view's page equals the editor's page under CellRect.
bool CellAgreesWithPage(TFFullScreen& e) {
    // The cell view and the page view come from one editor. Comparing sizes first keeps the pixel
    // loop from reading past either page.
    const TDibGraphic& cell = e.ImageScrollBox2->Graphic();
    const TDibGraphic& page = e.ImageScrollBox1->Graphic();
    if (cell.Width() != e.CellRect.Width() || cell.Height() != e.CellRect.Height()) return false;
    for (int y = 0; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width(); ++x)
            if (!(cell.GetPixel(x, y) == page.GetPixel(e.CellRect.Left + x, e.CellRect.Top + y))) return false;
    return true;
}

// Each test starts with empty source and save folders, a recorder of message boxes, and a main
// window listing one file written from Page().
class FullScreenTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::unique_ptr<TFViewTrans> w;
    std::unique_ptr<TTiffGraphic> original = Page();

    // Removing the Norvale settings folder keeps settings from an earlier run away from the
    // window. The folder hook answers with an empty folder, so no chooser waits for input. The
    // window is made active so the key presses reach it. The box texts are cleared so tests see
    // only their own boxes.
    void SetUp() override {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        fs::remove_all(fs::path(config.toStdString()) / "Norvale");
        SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
        TSaveSettings settings;
        SaveTiffPages(1, [&](int) -> TDibGraphic& { return *original; }, dir.File("page.tif"), settings);
        w = std::make_unique<TFViewTrans>();
        w->show();
        QApplication::setActiveWindow(w.get());
        w->AddFiles({dir.File("page.tif")});
        boxes.Texts.clear();
        ASSERT_FALSE(w->LeftPane().IsEmpty());
    }
    // Any editor still open is closed and its events settled while the main window still exists,
    // before the window is destroyed. The folder hook is then removed.
    void TearDown() override {
        for (QWidget* editor : std::initializer_list<QWidget*>{w->FFullScreen.data(), w->FFullScrn.data()})
            if (editor) editor->close();
        Settle();
        w.reset();
        SetSelectFolderHook(nullptr);
    }
    static void Settle() { test::SettleEvents(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { test::PressKey(key, mods); }
    // A viewMode of 0 keeps the editor's starting view; otherwise the radio button with that id is
    // clicked. Id 1 is the 1:1 cell view and id 2 the quarters. Making the editor active sends the
    // following key presses to it.
    TFFullScreen& OpenEditor1(int viewMode) {
        Key(Qt::Key_M);
        TFFullScreen* e = w->FFullScreen;
        EXPECT_NE(e, nullptr);
        QApplication::setActiveWindow(e);
        Settle();
        if (viewMode != 0) {
            e->RadioGroup2->button(viewMode)->click();
            Settle();
        }
        return *e;
    }
    // Sends a left press and then a release at P, in the target's coordinates, straight to the
    // target without a window system.
    static void Click(QWidget* target, QPoint p) {
        for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                     std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        }
    }
    // One vertical wheel event at the centre of the target. 120 is one notch, and a negative delta
    // turns toward the user. Events are settled so the step or scroll has happened when the caller
    // checks.
    static void Wheel(QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        Settle();
    }
};

// K empties the list. With no page, neither M nor Ctrl+M creates an editor, and each shows the
// same box, so two texts are recorded.
TEST_F(FullScreenTest, OpensOnlyWithAPage) {
    Key(Qt::Key_K);  // the list emptied
    Key(Qt::Key_M);
    Key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(w->FFullScreen, nullptr);
    EXPECT_EQ(w->FFullScrn, nullptr);
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"작업할 파일을 선택하세요.", "작업할 파일을 선택하세요."}));
}

TEST_F(FullScreenTest, KeysStepTheCellsAndNeverMoveThePage) {
    TFFullScreen& e = OpenEditor1(1);
    const QSize view = e.ImageScrollBox2->viewport()->size();
    ASSERT_GT(view.width(), 100);
    // Column and row counts are rounded up. A 600-pixel-wide view gives (1300 + 599) / 600 = 3
    // columns.
    const int cols = (1300 + view.width() - 1) / view.width();
    const int rows = (1700 + view.height() - 1) / view.height();
    EXPECT_EQ(e.Grid().Cols(), cols);
    EXPECT_EQ(e.Grid().Rows(), rows);
    // At least two columns and two rows are needed so that D and S have a neighbouring cell to
    // reach.
    ASSERT_GE(cols, 2);
    ASSERT_GE(rows, 2);
    EXPECT_EQ(w->MouseMode(), mmEraseInside) << "the cell modes start erasing inside";
    EXPECT_EQ(e.CellRect, (TRect{0, 0, view.width(), view.height()}));

    struct TStep {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } steps[] = {
        {Qt::Key_W, Qt::NoModifier, 0},          {Qt::Key_A, Qt::NoModifier, 0},
        {Qt::Key_D, Qt::NoModifier, 1},          {Qt::Key_D, Qt::ControlModifier, 1},
        {Qt::Key_S, Qt::NoModifier, 1 + cols},   {Qt::Key_S, Qt::ControlModifier, 1 + cols},
        {Qt::Key_W, Qt::NoModifier, 1},          {Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
        Key(s.key, s.mods);
        EXPECT_EQ(e.CellIndex(), s.to);
        EXPECT_TRUE(CellAgreesWithPage(e));
    }
    // Along the first row to its end, then on to the next row's start.
    for (int i = 1; i < cols; ++i) Key(Qt::Key_D);
    EXPECT_EQ(e.CellIndex(), cols - 1);
    Key(Qt::Key_D);
    EXPECT_EQ(e.CellIndex(), cols);
    EXPECT_EQ(e.CellRect.Left, 0);
    EXPECT_EQ(e.CellRect.Top, view.height());
    // The wheel steps too: toward the user the next cell, away the previous one.
    Wheel(e.ImageScrollBox2->viewport(), -120);
    EXPECT_EQ(e.CellIndex(), cols + 1);
    Wheel(e.ImageScrollBox2->viewport(), 120);
    EXPECT_EQ(e.CellIndex(), cols);
    // Stepping only moves the view, so the editor's page still equals the original pixel for
    // pixel.
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), *original)) << "the page never moved";
}

TEST_F(FullScreenTest, EraseInACellThenUndoKeepsTheCell) {
    TFFullScreen& e = OpenEditor1(1);
    Key(Qt::Key_D);
    ASSERT_EQ(e.CellIndex(), 1);
    w->SetMouseMode(mmSelect);
    e.Rubberband2->SetBand({10, 210, 60, 250});  // the cell at 100 %: display = cell pixels
    Key(Qt::Key_X, Qt::ControlModifier);

    TTiffGraphic expected;
    expected.Assign(original.get());
    expected.Canvas().FillRect({e.CellRect.Left + 10, 210, e.CellRect.Left + 60, 250});
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), expected));
    EXPECT_TRUE(CellAgreesWithPage(e));
    EXPECT_FALSE(e.Rubberband2->BandVisible());

    // Esc undoes the erase and restores the original page, with the same cell still shown.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), *original));
    EXPECT_EQ(e.CellIndex(), 1) << "undo keeps the cell shown";
    EXPECT_TRUE(CellAgreesWithPage(e));

    // Released in the erase-inside mode, a band drawn on the cell is erased at once.
    w->SetMouseMode(mmEraseInside);
    QWidget* cell = e.ImageScrollBox2->viewport();
    const QPoint from(30, 300), to(90, 340);
    for (auto [type, at, buttons] : {std::tuple{QEvent::MouseButtonPress, from, Qt::MouseButtons(Qt::LeftButton)},
                                     std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton)},
                                     std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton)}}) {
        // Press and release carry the left button as the event's button, while the move carries
        // none and only reports the button held.
        QMouseEvent event(type, QPointF(at), cell->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(cell, &event);
    }
    Settle();
    EXPECT_EQ(e.ImageScrollBox1->Graphic().GetPixel(e.CellRect.Left + 60, 320), kWhite);
    EXPECT_EQ(e.ImageScrollBox1->Graphic().GetPixel(e.CellRect.Left + 60, 360), kBlack);
    EXPECT_TRUE(CellAgreesWithPage(e));
}

// Cell 0 starts at the page origin, so band coordinates are page coordinates. C stretches the
// row-30 line across the band from x 12 to 140, and row 40, outside the line, stays white.
TEST_F(FullScreenTest, LineExtensionInACellIsUndoneExactly) {
    TFFullScreen& e = OpenEditor1(1);
    w->SetMouseMode(mmSelect);
    e.Rubberband2->SetBand({10, 25, 150, 36});  // round the short line at row 30
    Key(Qt::Key_C);
    const TDibGraphic& page = e.ImageScrollBox1->Graphic();
    EXPECT_EQ(page.GetPixel(140, 30), kBlack) << "the line runs across the band";
    EXPECT_EQ(page.GetPixel(12, 30), kBlack);
    EXPECT_EQ(page.GetPixel(140, 40), kWhite);
    EXPECT_TRUE(CellAgreesWithPage(e));

    Key(Qt::Key_Escape);
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), *original)) << "undo restores the page from before";
    EXPECT_TRUE(CellAgreesWithPage(e));
}

// Adding the picture's offset turns cell pixels into viewport points. The fourth click on the
// first point closes the triangle (20,220), (120,220), (120,320). At y 240 it spans x 40 to 120,
// so 100 is erased. At y 300 it spans only x 100 to 120, so x 30 stays black.
TEST_F(FullScreenTest, PolygonErasedOnACellReachesThePageAndTheCell) {
    TFFullScreen& e = OpenEditor1(1);
    Key(Qt::Key_D);
    w->SetMouseMode(mmSelect);
    QWidget* cell = e.ImageScrollBox2->viewport();
    const int left = e.ImageScrollBox2->PictureLeft();
    const int top = e.ImageScrollBox2->PictureTop();
    for (QPoint p : {QPoint(20, 220), QPoint(120, 220), QPoint(120, 320), QPoint(20, 220)}) Click(cell, p + QPoint(left, top));
    Settle();
    const TDibGraphic& page = e.ImageScrollBox1->Graphic();
    EXPECT_EQ(page.GetPixel(e.CellRect.Left + 100, 240), kWhite) << "erased at the cell's offset";
    EXPECT_EQ(page.GetPixel(100, 240), kBlack) << "not at the page's own origin";
    EXPECT_EQ(page.GetPixel(e.CellRect.Left + 30, 300), kBlack) << "outside the triangle";
    EXPECT_TRUE(CellAgreesWithPage(e));

    // A later edit of the cell writes nothing old back: a line extension over the erased part.
    e.Rubberband2->SetBand({0, 225, 130, 260});
    Key(Qt::Key_C);
    EXPECT_EQ(e.ImageScrollBox1->Graphic().GetPixel(e.CellRect.Left + 100, 240), kWhite);
    EXPECT_TRUE(CellAgreesWithPage(e));
}

// A Ctrl-drag on the cell view moves the cell's content, and the page's cell area with it; Esc gives the
// page back, and the cell follows.
TEST_F(FullScreenTest, CtrlDragOnACellMovesThePageWithIt) {
    TFFullScreen& e = OpenEditor1(1);
    ASSERT_EQ(e.CellIndex(), 0);
    // A cell taller than 260 rows keeps the checked rows up to 230 inside cell 0.
    ASSERT_GT(e.CellRect.Height(), 260);
    QWidget* cell = e.ImageScrollBox2->viewport();
    const QPoint from(100 + e.ImageScrollBox2->PictureLeft(), 100 + e.ImageScrollBox2->PictureTop());
    const QPoint to = from + QPoint(30, 20);
    for (auto [type, at, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, QPointF(at), cell->mapToGlobal(QPointF(at)), button, buttons, Qt::ControlModifier);
        QApplication::sendEvent(cell, &event);
    }
    Settle();
    const TDibGraphic& page = e.ImageScrollBox1->Graphic();
    EXPECT_EQ(page.GetPixel(25, 30), kWhite) << "the short line left its place";
    EXPECT_EQ(page.GetPixel(55, 50), kBlack) << "and is 30 right, 20 down on the page";
    EXPECT_EQ(page.GetPixel(10, 210), kWhite) << "the cell's left strip is uncovered";
    EXPECT_EQ(page.GetPixel(50, 210), kWhite);
    EXPECT_EQ(page.GetPixel(50, 230), kBlack);
    EXPECT_EQ(page.GetPixel(e.CellRect.Right + 10, 210), kBlack) << "nothing outside the cell moves";
    EXPECT_TRUE(CellAgreesWithPage(e));

    // Esc restores the whole original page, and the editor stays on cell 0.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), *original));
    EXPECT_EQ(e.CellIndex(), 0);
    EXPECT_TRUE(CellAgreesWithPage(e));
}

// The pane choice keeps what was done in the editor: the choice in force changes nothing, and a switch
// hands the edited page back to its pane before the other pane's page comes in.
TEST_F(FullScreenTest, PaneChoiceNeverDropsTheEditorsEdits) {
    // The right pane gets a page that differs from the original in its top 100 rows, so each
    // pane's page can be told apart.
    TTiffGraphic corrected;
    corrected.Assign(original.get());
    corrected.Canvas().FillRect({0, 0, 1300, 100});
    w->ImageScrollBox2->AssignGraphic(corrected);
    TFFullScreen& e = OpenEditor1(0);
    ASSERT_EQ(e.RadioGroup1->checkedId(), 0);
    Key(Qt::Key_3);  // an edit in the editor: half a turn
    TTiffGraphic edited;
    edited.Assign(&e.ImageScrollBox1->Graphic());
    ASSERT_FALSE(SamePixels(edited, *original));

    e.RadioGroup1->button(0)->click();  // "원본 이미지", already chosen
    Settle();
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), edited)) << "the choice in force changes nothing";
    EXPECT_EQ(e.RadioGroup1->checkedId(), 0);

    // Switching panes first hands the half-turned page back to the left pane. It then loads the
    // right pane's page, and the left pane stops being active.
    e.RadioGroup1->button(1)->click();  // "수정된 이미지"
    Settle();
    EXPECT_FALSE(w->LeftPaneActive());
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), corrected));
    EXPECT_TRUE(SamePixels(w->LeftPane().Graphic(), edited)) << "the edited page went back to its pane";

    e.RadioGroup1->button(0)->click();
    Settle();
    EXPECT_TRUE(w->LeftPaneActive());
    EXPECT_TRUE(SamePixels(e.ImageScrollBox1->Graphic(), edited)) << "and comes back with the choice";
    // Closing with Ctrl+F4 leaves the edited page in the left pane.
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(w->LeftPane().Graphic(), edited));
}

TEST_F(FullScreenTest, CellFollowsCorrectionsAndTheMouseMode) {
    TFFullScreen& e = OpenEditor1(1);
    Key(Qt::Key_D);
    // After the half turn the editor stays on cell 1, and the cell view is rebuilt from the turned
    // page.
    Key(Qt::Key_3);  // a half turn of the whole page
    EXPECT_FALSE(SamePixels(e.ImageScrollBox1->Graphic(), *original));
    EXPECT_EQ(e.CellIndex(), 1);
    EXPECT_TRUE(CellAgreesWithPage(e)) << "the cell shows the turned page";

    // A right click on the cell steps the mouse mode and skips erasing outside.
    QWidget* cell = e.ImageScrollBox2->viewport();
    const auto rightClick = [&] {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(50, 50), cell->mapToGlobal(QPointF(50, 50)), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::RightButton) : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(cell, &event);
        }
        Settle();
    };
    // RadioGroup3 ids, as checked here: 0 is select, 1 is erase outside, 2 is erase inside. A
    // right click alternates between erase inside and select. The cursor is the arrow in select
    // mode and a bitmap cursor while erasing.
    ASSERT_EQ(w->MouseMode(), mmEraseInside);
    rightClick();
    EXPECT_EQ(w->MouseMode(), mmSelect);
    EXPECT_EQ(e.RadioGroup3->checkedId(), 0);
    EXPECT_TRUE(e.Rubberband2->ShowGrabHandles);
    EXPECT_EQ(cell->cursor().shape(), Qt::ArrowCursor);
    rightClick();
    EXPECT_EQ(w->MouseMode(), mmEraseInside);
    EXPECT_EQ(e.RadioGroup3->checkedId(), 2);
    EXPECT_FALSE(e.Rubberband2->ShowGrabHandles);
    Key(Qt::Key_Alt);  // Alt steps the mode too
    EXPECT_EQ(w->MouseMode(), mmSelect);
    w->SetMouseMode(mmEraseOutside);  // chosen in the main window: the cell keeps the erase cursor
    EXPECT_EQ(e.RadioGroup3->checkedId(), 1);
    EXPECT_EQ(cell->cursor().shape(), Qt::BitmapCursor);
}

// Five rubberbands are checked: both panes, editor 1's page and cell, and editor 2. Each shows
// grab handles exactly when the mode is mmSelect. Ending the sequence on mmSelect after erasing
// tests both directions.
TEST_F(FullScreenTest, GrabHandlesFollowTheMouseModeInEveryViewAndBackToThePane) {
    w->SetMouseMode(mmEraseInside);
    TFFullScreen& e1 = OpenEditor1(0);
    EXPECT_EQ(e1.RadioGroup3->checkedId(), 2) << "editor 1 opens showing the mode";
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(w->FFullScrn, nullptr);
    TFFullScrn& e2 = *w->FFullScrn;
    const std::pair<const char*, TRubberbandMouseHandler*> bands[] = {
        {"left pane", w->LeftRubberband},     {"right pane", w->RightRubberband}, {"editor 1", e1.Rubberband1},
        {"editor 1 cell", e1.Rubberband2},    {"editor 2", e2.Rubberband1},
    };
    for (TMouseMode mode : {mmSelect, mmEraseOutside, mmEraseInside, mmSelect}) {
        SCOPED_TRACE(mode);
        w->SetMouseMode(mode);
        for (const auto& [name, band] : bands) EXPECT_EQ(band->ShowGrabHandles, mode == mmSelect) << name;
    }
    // Erasing when the editors close: the pane takes no stale flag back.
    w->SetMouseMode(mmEraseOutside);
    // Editor 1 closes first, then editor 2. After each close the left pane band still hides its
    // handles while erasing.
    for (QWidget* editor : {static_cast<QWidget*>(w->FFullScreen.data()), static_cast<QWidget*>(w->FFullScrn.data())}) {
        editor->close();
        Settle();
        EXPECT_FALSE(w->LeftRubberband->ShowGrabHandles);
    }
    w->SetMouseMode(mmSelect);
    EXPECT_TRUE(w->LeftRubberband->ShowGrabHandles);
}

// Runs once in the 1:1 view and once in quarters. Return crops only in select mode. Each command
// changes the page's size, and the grid must be rebuilt on the new size.
TEST_F(FullScreenTest, CellGridFollowsAPageOfAnotherSize) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "1:1" : "quarters");
        TFFullScreen& e = OpenEditor1(mode);
        w->SetMouseMode(mmSelect);  // the crop acts only in it
        const std::pair<const char*, Qt::Key> commands[] = {
            {"quarter turn", Qt::Key_1}, {"crop to the margins", Qt::Key_Return}, {"paper size", Qt::Key_T}};
        for (const auto& [name, key] : commands) {
            SCOPED_TRACE(name);
            const TSize before{e.ImageScrollBox1->Graphic().Width(), e.ImageScrollBox1->Graphic().Height()};
            Key(key);
            const TDibGraphic& page = e.ImageScrollBox1->Graphic();
            const TSize after{page.Width(), page.Height()};
            ASSERT_NE(after, before) << "the command changes the page's size";
            EXPECT_EQ(e.Grid().PageSize(), after);
            // Every page pixel lies in a cell (quarters: all but an odd last row or column).
            const TRect last = e.Grid().CellRectOf(e.Grid().CellCount() - 1);
            if (mode == 1) {
                EXPECT_EQ(last.Right, after.Width);
                EXPECT_EQ(last.Bottom, after.Height);
            } else {
                // In quarters the last cell is the bottom-right quarter. After the quarter turn
                // the page is 1700 by 1300, giving {850, 650, 1700, 1300}. A width of 1301 would
                // end at 1300 and leave the last column outside every cell.
                EXPECT_EQ(last, (TRect{after.Width / 2, after.Height / 2, after.Width / 2 * 2, after.Height / 2 * 2}));
            }
            EXPECT_TRUE(CellAgreesWithPage(e));
        }
        // Esc undoes only the paper size, and the grid must match the restored page. Closing the
        // editor and going to file 0 again comes before the next mode opens editor 1.
        Key(Qt::Key_Escape);  // undo of the paper size: the page of before, its own grid again
        EXPECT_EQ(e.Grid().PageSize(), (TSize{e.ImageScrollBox1->Graphic().Width(), e.ImageScrollBox1->Graphic().Height()}));
        EXPECT_TRUE(CellAgreesWithPage(e));
        e.close();
        Settle();
        w->GoToFile(0);
    }
}

// Quarters of the 1300 by 1700 page are 650 by 850. D steps through all four. Each quarter is
// shown at one zoom no larger than 100 %, inside the viewport and touching one side to within a
// pixel.
TEST_F(FullScreenTest, QuarterIsShownWholeWithoutScrollBars) {
    TFFullScreen& e = OpenEditor1(2);
    const TImageScrollBox& cell = *e.ImageScrollBox2;
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(e.CellRect.Width(), 650);
        ASSERT_EQ(e.CellRect.Height(), 850);
        EXPECT_FALSE(cell.HorzScrollBarVisible());
        EXPECT_FALSE(cell.VertScrollBarVisible());
        // The whole quarter on the view, at one zoom, never enlarged, filling the view one way.
        const double zoom = cell.ZoomPercent() / 100.0;
        EXPECT_LE(zoom, 1.0);
        EXPECT_NEAR(cell.DisplayWidth(), 650 * zoom, 1.0);
        EXPECT_NEAR(cell.DisplayHeight(), 850 * zoom, 1.0);
        const QSize room = cell.viewport()->size();
        EXPECT_LE(cell.DisplayWidth(), room.width());
        EXPECT_LE(cell.DisplayHeight(), room.height());
        EXPECT_TRUE(cell.DisplayHeight() >= room.height() - 1 || cell.DisplayWidth() >= room.width() - 1)
            << cell.DisplayWidth() << "x" << cell.DisplayHeight() << " in " << room.width() << "x" << room.height();
        EXPECT_TRUE(CellAgreesWithPage(e));
        Key(Qt::Key_D);
    }
}

// Edits made in editor 1 stay out of the pane until it closes. Ctrl+F4 first closes editor 1,
// which hands the page to the pane and to editor 2. It then closes editor 2, and finally, with the
// list focused, hides the main window.
TEST_F(FullScreenTest, CtrlF4ClosesEditorOneThenTwoThenTheWindow) {
    TFFullScreen& e1 = OpenEditor1(0);
    Key(Qt::Key_3);  // turned half round in editor 1 (ActiveView is its page view)
    TTiffGraphic turned;
    turned.Assign(&e1.ImageScrollBox1->Graphic());
    ASSERT_FALSE(SamePixels(turned, *original));
    EXPECT_TRUE(SamePixels(w->LeftPane().Graphic(), *original)) << "the pane waits for the editor to close";

    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(w->FFullScrn, nullptr);
    // Editor 1's view stays the active view even after editor 2 opens.
    EXPECT_EQ(w->ActiveView(), e1.ImageScrollBox1) << "editor 1 comes first while it exists";
    QApplication::setActiveWindow(w->FFullScrn);

    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w->FFullScreen, nullptr);
    ASSERT_NE(w->FFullScrn, nullptr);
    EXPECT_TRUE(SamePixels(w->LeftPane().Graphic(), turned));
    EXPECT_TRUE(SamePixels(w->FFullScrn->ImageScrollBox1->Graphic(), turned)) << "editor 2 goes on with it";
    EXPECT_EQ(w->ActiveView(), w->FFullScrn->ImageScrollBox1);

    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w->FFullScrn, nullptr);
    EXPECT_TRUE(SamePixels(w->LeftPane().Graphic(), turned));
    EXPECT_TRUE(w->isVisible());
    // With no editor left, the active view is the main window's own view again.
    EXPECT_EQ(w->ActiveView(), w->ImageScrollBox1);

    QApplication::setActiveWindow(w.get());
    w->ListBox1->setFocus();
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
}

// An editor stays on top of the main window: a dialog opened while it exists must open over it, or it
// stays hidden behind the editor and holds every key.
TEST_F(FullScreenTest, DialogsOpenOverTheOpenEditor) {
    // Queues a zero-delay timer before the key. The key opens a modal dialog, and the dialog's
    // event loop runs the timer, which records the dialog's parent and closes it so Key returns.
    // Without a modal dialog the result stays nullptr.
    const auto parentOfDialogOpenedBy = [](Qt::Key key) {
        QWidget* parent = nullptr;
        QTimer::singleShot(0, [&parent] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                parent = dialog->parentWidget();
                dialog->close();
            }
        });
        Key(key);
        return parent;
    };
    TFFullScreen& e1 = OpenEditor1(0);
    EXPECT_EQ(parentOfDialogOpenedBy(Qt::Key_H), &e1) << "the options";
    e1.close();
    Settle();
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(w->FFullScrn, nullptr);
    QApplication::setActiveWindow(w->FFullScrn);
    EXPECT_EQ(parentOfDialogOpenedBy(Qt::Key_H), w->FFullScrn.data()) << "the options over editor 2";
    w->FFullScrn->close();
    Settle();
    QApplication::setActiveWindow(w.get());
    w->ListBox1->setFocus();
    EXPECT_EQ(parentOfDialogOpenedBy(Qt::Key_H), w.get()) << "no editor: over the main window";
}

// Editor 2 starts with Btn4 checked. One notch toward the user scrolls exactly six single steps,
// so the maximum must exceed six steps for no clipping to hide the count.
TEST_F(FullScreenTest, EditorTwoWheelScrollsSixLinesOnlyInFitWidth) {
    Key(Qt::Key_M, Qt::ControlModifier);
    TFFullScrn* e = w->FFullScrn;
    ASSERT_NE(e, nullptr);
    QApplication::setActiveWindow(e);
    Settle();
    QScrollBar* bar = e->ImageScrollBox1->verticalScrollBar();
    ASSERT_TRUE(e->Btn4->isChecked());
    ASSERT_GT(bar->maximum(), 6 * bar->singleStep());
    const int start = bar->value();
    Wheel(e->ImageScrollBox1->viewport(), -120);
    EXPECT_EQ(bar->value(), start + 6 * bar->singleStep());

    // A new page keeps the scroll position.
    const int kept = bar->value();
    // Going to a page again leaves the vertical scroll position where the wheel put it.
    w->GoToFile(0);
    Settle();
    EXPECT_EQ(bar->value(), kept);

    // Btn3 switches to fit-to-page and unchecks Btn4. The wheel then leaves the scroll bar's value
    // unchanged.
    e->Btn3->trigger();
    Settle();
    EXPECT_FALSE(e->Btn4->isChecked());
    EXPECT_EQ(e->ImageScrollBox1->ZoomMode(), zmFitToPage);
    const int fitted = bar->value();
    Wheel(e->ImageScrollBox1->viewport(), -120);
    EXPECT_EQ(bar->value(), fitted);

    // Corrections run on the editor's page from its buttons.
    e->skewBtn->trigger();
    EXPECT_TRUE(w->PageCommands().HasUndo());
}

}  // namespace
}  // namespace lumi
