// The document view as a widget on the offscreen platform: geometry, scroll bars, mouse dispatch to the
// handler and the events, the Ctrl-drag shift, the pan handler, scroll notifications and overlays.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QTest>
#include <string>
#include <vector>

#include "corrector/view/ImageScrollBox.h"
#include "TestSupport.h"
#include "image/Errors.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

using test::MessageOf;

// A shown view whose client area is Width x Height.
std::unique_ptr<TImageScrollBox> MakeView(int width, int height, TZoomMode mode = zmFitToPage) {
    auto view = std::make_unique<TImageScrollBox>();
    // The frame runs on both sides, so twice its width is added to get a viewport of exactly width
    // x height.
    const int frame = 2 * view->frameWidth();
    view->resize(width + frame, height + frame);
    view->show();
    // The fitting, bar and paint checks that follow depend on the size the window has once it is
    // shown, so the window must first be exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::kHangMs));
    view->SetZoomMode(mode);
    return view;
}

// The same resolution is used both ways; every test page starts white.
void MakePage(TDibGraphic& page, int w, int h, TImageFormat format = pxBilevel, std::uint16_t dpi = 300) {
    page.NewImage(w, h, format, nullptr, dpi, dpi);
    page.Fill(kWhite);
}

// Records every call in order, as "name x y".
class TRecordingHandler : public TMouseHandler {
public:
    // The log is held by reference and shared with the event lambdas of RecordEvents, so handler
    // calls and events land in one vector in the order they happened.
    TRecordingHandler(TImageScrollBox& view, std::vector<std::string>& log) : TMouseHandler(view), log_(log) {}
    void Activate() override { log_.push_back("Activate"); }
    void Deactivate() override { log_.push_back("Deactivate"); }
    void MouseDown(TMouseButton, TShiftState shift, int x, int y) override {
        // A press carrying ssDouble is logged as HDownDouble, so the double-click test can tell
        // the flagged press from a plain one.
        log_.push_back(Entry((shift & ssDouble) ? "HDownDouble" : "HDown", x, y));
    }
    void MouseMove(TShiftState, int x, int y) override { log_.push_back(Entry("HMove", x, y)); }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { log_.push_back(Entry("HUp", x, y)); }
    void DblClick() override { log_.push_back("HDbl"); }
    // One format, "name x y", serves both the handler and the event lambdas, so expected logs can
    // be written as plain string lists.
    static std::string Entry(const char* name, int x, int y) {
        return std::string(name) + " " + std::to_string(x) + " " + std::to_string(y);
    }

private:
    std::vector<std::string>& log_;
};

// The E entries come from the view's image events and the H entries from the handler, so a test
// can see which of the two gets each mouse step first.
void RecordEvents(TImageScrollBox& view, std::vector<std::string>& log) {
    view.OnImageMouseDown = [&log](TImageScrollBox*, TMouseButton, TShiftState, int x, int y) {
        log.push_back(TRecordingHandler::Entry("EDown", x, y));
    };
    view.OnImageMouseMove = [&log](TImageScrollBox*, TShiftState, int x, int y) {
        log.push_back(TRecordingHandler::Entry("EMove", x, y));
    };
    view.OnImageMouseUp = [&log](TImageScrollBox*, TMouseButton, TShiftState, int x, int y) {
        log.push_back(TRecordingHandler::Entry("EUp", x, y));
    };
    view.OnImageDblClick = [&log](TImageScrollBox*) { log.push_back("EDbl"); };
}

// A move with keyboard modifiers (QTest's own moves carry none).
void MoveWith(QWidget* w, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // For a move, the event's own button is NoButton and the held buttons go in the next argument.
    // sendEvent delivers the event at once, so the view's state can be checked on the next line.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, buttons, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

TEST(ViewWidget, FitToPageOfAnA4Page) {
    auto view = MakeView(533, 719);
    std::vector<float> zooms;
    view->OnZoomChange = [&zooms](TImageScrollBox*, float z) { zooms.push_back(z); };
    int redraws = 0;
    view->OnRedraw = [&redraws](TDibGraphic&) { ++redraws; };
    TDibGraphic page;
    MakePage(page, 2480, 3508);
    view->AssignGraphic(page);
    // The height decides, because 719 / 3508 (about 0.20496) is below 533 / 2480 (about 0.2149),
    // so the zoom is about 20.496 %.
    EXPECT_EQ(view->ZoomPercent(), 20.496009826660156f);
    // The zoom event fires once, with the same value, and the page is redrawn once.
    EXPECT_EQ(zooms, std::vector<float>{20.496009826660156f});
    EXPECT_EQ(redraws, 1);
    // trunc(2480 x 0.20496...) = 508, so the display is 25 columns narrower than the client and no
    // bar is needed.
    EXPECT_EQ(view->DisplayWidth(), 508);
    EXPECT_EQ(view->DisplayHeight(), 719);
    // The display copy is RGB even for a bilevel page.
    EXPECT_EQ(view->DisplayGraphic().ImageFormat(), pxRgb24);
    EXPECT_FALSE(view->HorzScrollBarVisible());
    EXPECT_FALSE(view->VertScrollBarVisible());
    EXPECT_EQ(view->ImageRect(), (TRect{0, 0, 508, 719}));
    // The display's far corner maps back to the page's far corner.
    EXPECT_EQ(view->DisplayToImage({508, 719}), (TPoint{2480, 3508}));
}

// Trunc(Side x 1.0 x (Percent / 100)) with the quotient at extended precision.
int FormulaSide(int side, float percent) {
    // The float percent is widened before the division, so the quotient keeps extended precision
    // rather than being rounded back to float before the product.
    return static_cast<int>(static_cast<long double>(side) * 1.0L * (static_cast<long double>(percent) / 100.0L));
}

TEST(ViewWidget, DisplaySizeIsTheFormulaAtEveryWindowHeight) {
    // An A4 page fitted into windows 300 to 1400 pixels high, wide enough that the height decides. From
    // the tallest window down, so that each display copy the view makes fits in the memory of the one
    // before: growing, each would first be cleared and paged in.
    constexpr int kWidth = 1200;
    auto view = MakeView(kWidth, 1400);
    TDibGraphic page;
    MakePage(page, 2480, 3508);
    view->AssignGraphic(page);
    const int frame = 2 * view->frameWidth();
    std::vector<int> wrong;
    for (int height = 1400; height >= 300; --height) {
        view->resize(kWidth + frame, height + frame);
        // This guards the loop: if the viewport did not follow the resize, the zoom checks below
        // would test the wrong height.
        ASSERT_EQ(view->viewport()->height(), height);
        const float percent = view->ZoomPercent();
        // The fit percent is the height over 3508, computed in double, rounded to float and then
        // scaled by 100 in float. The test asks for equality to that exact float.
        ASSERT_EQ(percent, 100.0f * static_cast<float>(static_cast<double>(height) / 3508)) << height;
        if (view->DisplayWidth() != FormulaSide(2480, percent) || view->DisplayHeight() != FormulaSide(3508, percent))
            wrong.push_back(height);
    }
    // 1101 heights from 1400 down to 300 inclusive; any mismatch lists its height.
    EXPECT_EQ(wrong, std::vector<int>{}) << wrong.size() << " of 1101 heights";
    // With a 351-row client, the rounded percent times 3508 falls just under 351, so truncation
    // gives 350: the display ends one row short of the client, and the width is trunc(2480 x
    // 0.1000570...) = 248.
    view->resize(kWidth + frame, 351 + frame);
    EXPECT_EQ(view->DisplayWidth(), 248);
    EXPECT_EQ(view->DisplayHeight(), 350);
}

TEST(ViewWidget, OriginalSizeShowsBothBarsWithRangesFromZero) {
    auto view = MakeView(533, 719, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 2480, 3508);
    view->AssignGraphic(page);
    EXPECT_EQ(view->DisplayWidth(), 2480);
    ASSERT_TRUE(view->HorzScrollBarVisible());
    ASSERT_TRUE(view->VertScrollBarVisible());
    // Each bar runs from 0 to the page size less the viewport size, so at the maximum the last
    // column or row sits at the viewport's edge.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 2480 - view->viewport()->width());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 3508 - view->viewport()->height());
    view->SetHorzScrollPos(100);
    view->SetVertScrollPos(1 << 20);  // kept within the range
    // The picture's offset is the negated scroll position.
    EXPECT_EQ(view->PictureLeft(), -100);
    // The oversized position is clamped, so the picture's top is minus the bar's maximum.
    EXPECT_EQ(view->PictureTop(), -view->verticalScrollBar()->maximum());
    // A rezoom puts the positions back to 0.
    std::vector<float> zooms;
    view->OnZoomChange = [&zooms](TImageScrollBox*, float z) { zooms.push_back(z); };
    // A percent switches the mode to zmPercent, fires the zoom event once and gives a display of
    // 2480 x 0.5 = 1240 columns.
    view->SetZoomPercent(50);
    EXPECT_EQ(view->ZoomMode(), zmPercent);
    EXPECT_EQ(zooms, std::vector<float>{50.0f});
    EXPECT_EQ(view->HorzScrollPos(), 0);
    EXPECT_EQ(view->DisplayWidth(), 1240);
}


// Every row and column of a page at 100 % can be scrolled to, also when the page exceeds the view one
// way only by less than the other bar takes.
TEST(ViewWidget, OneBarTakingRoomDecidesTheOtherAgain) {
    // The bar extent comes from the style of a throwaway view, so the cases fit whatever style the
    // platform uses.
    const int extent = MakeView(10, 10)->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct TCase {
        const char* name;
        int w, h;
        bool horz, vert;
    } cases[] = {
        {"wider, a few rows taller than the client under the bar", 600, 719 - extent + 5, true, true},
        {"taller, a few columns wider than the client beside the bar", 533 - extent + 5, 800, true, true},
        {"wider, fits under the bar", 600, 719 - extent, true, false},
        {"fits", 533, 719, false, false},
    };
    // Each case gets a fresh 533 x 719 view at original size, so no bar state carries over from
    // the case before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = MakeView(533, 719, zmOriginalSize);
        TDibGraphic page;
        MakePage(page, c.w, c.h);
        view->AssignGraphic(page);
        EXPECT_EQ(view->HorzScrollBarVisible(), c.horz);
        EXPECT_EQ(view->VertScrollBarVisible(), c.vert);
        // The last row and column come into the client at the bars' ends.
        EXPECT_EQ(view->viewport()->width() + view->horizontalScrollBar()->maximum(), std::max(c.w, view->viewport()->width()));
        EXPECT_EQ(view->viewport()->height() + view->verticalScrollBar()->maximum(), std::max(c.h, view->viewport()->height()));
    }
}
TEST(ViewWidget, ZoomPercentSetterIgnoresWhatItShould) {
    auto view = MakeView(300, 300, zmOriginalSize);
    // Without a page the call leaves the mode unchanged.
    view->SetZoomPercent(50);  // empty view: ignored
    EXPECT_EQ(view->ZoomMode(), zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 600, 600);
    view->AssignGraphic(page);
    // Neither 0.1 nor a negative percent changes the zoom; it stays at the 100 % of original size.
    view->SetZoomPercent(0.1f);
    view->SetZoomPercent(-5);
    EXPECT_EQ(view->ZoomPercent(), 100.0f);
    view->SetZoomPercent(25);
    // 600 x 0.25 = 150.
    EXPECT_EQ(view->DisplayWidth(), 150);
}

TEST(ViewWidget, CenteredPicturePaintsInTheMiddle) {
    auto view = MakeView(400, 300);
    view->SetCentered(true);
    TDibGraphic page;
    MakePage(page, 100, 50, pxRgb24);
    page.Fill(MakeRgbQuad(255, 0, 0));
    view->AssignGraphic(page);
    // Trunc((outer size - display size) / 2), the outer size including the frame.
    const int left = (view->width() - 100) / 2;
    const int top = (view->height() - 50) / 2;
    EXPECT_EQ(view->ImageRect(), (TRect{left, top, left + 100, top + 50}));
    // The viewport is grabbed, which holds what was really painted, not just the geometry.
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(left + 50, top + 25), QColor(255, 0, 0));
    // Two columns left of the picture and two rows below its last row (top + 49) lie outside the
    // red area.
    EXPECT_NE(shot.pixelColor(left - 2, top + 25), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(left + 50, top + 52), QColor(255, 0, 0));
}

TEST(ViewWidget, TinyViewKeepsAPositiveZoom) {
    auto view = MakeView(1, 1);
    TDibGraphic page;
    MakePage(page, 2480, 3508);
    // The view is shrunk to nothing after it is shown, so fitting has no client area to work with.
    view->resize(0, 0);
    view->AssignGraphic(page);
    // The zoom stays above zero, the display keeps at least one column, and a one-pixel drag still
    // maps to a nonzero image distance.
    EXPECT_GT(view->ZoomPercent(), 0.0f);
    EXPECT_EQ(view->DisplayWidth(), 1);
    EXPECT_GT(view->DragDistanceToImage(1), 0);
}

TEST(ViewWidget, HiddenViewDoesNotRedraw) {
    TImageScrollBox view;
    TDibGraphic page;
    MakePage(page, 50, 50);
    // The page is assigned while the view has never been shown.
    view.AssignGraphic(page);
    // No display copy is built while the view is hidden.
    EXPECT_TRUE(view.DisplayGraphic().IsEmpty());
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::kHangMs));
    // Showing the view builds the display copy; here it has the page's width of 50.
    EXPECT_EQ(view.DisplayWidth(), 50);  // shown: built
}

TEST(ViewWidget, MouseGoesToTheHandlerFirstThenTheEvents) {
    auto view = MakeView(400, 400);
    TDibGraphic page;
    MakePage(page, 200, 100);
    view->AssignGraphic(page);
    std::vector<std::string> log;
    view->SetMouseHandler(std::make_unique<TRecordingHandler>(*view, log));
    RecordEvents(*view, log);
    QWidget* vp = view->viewport();
    // Right of and below the page: the handler gets the press where it is (what it drew past the page is
    // hit there), the event gets it limited to the page.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    QTest::mouseMove(vp, QPoint(310, 260));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(310, 260));
    // Only the press event is limited to (199, 99), the page's last column and row. The move and
    // release events carry the raw point, as the handler calls do.
    const std::vector<std::string> expected = {"HDown 300 250", "EDown 199 99", "HMove 310 260",
                                               "EMove 310 260", "HUp 310 260", "EUp 310 260"};
    EXPECT_EQ(log, expected);

    log.clear();  // a double click: the press Qt swallows comes after the double-click calls, flagged
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The double click yields the handler's and the event's double-click calls, then a press
    // flagged ssDouble. Its release comes from the explicit release on the next line.
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    const std::vector<std::string> dbl = {"HDown 10 10", "EDown 10 10", "HUp 10 10",         "EUp 10 10",
                                          "HDbl",        "EDbl",        "HDownDouble 10 10", "EDown 10 10",
                                          "HUp 10 10",   "EUp 10 10"};
    EXPECT_EQ(log, dbl);
}

TEST(ViewWidget, ActivateAndDeactivateComeInPairsAroundGeometryChanges) {
    auto view = MakeView(300, 300);
    TDibGraphic page;
    MakePage(page, 600, 600);
    view->AssignGraphic(page);
    std::vector<std::string> log;
    view->SetMouseHandler(std::make_unique<TRecordingHandler>(*view, log));
    // A redraw without a rezoom leaves the handler alone.
    view->Redraw(false);  // same zoom, no rezoom: no calls
    EXPECT_TRUE(log.empty());
    // A rezooming redraw calls Activate and Deactivate once each, in that order.
    view->Redraw(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Activate", "Deactivate"}));
    log.clear();
    view->SetCentered(true);  // the centring itself is wrapped as well
    // Centring calls a pair around a rezooming redraw that calls its own pair, so the pairs nest
    // two deep.
    EXPECT_EQ(log, (std::vector<std::string>{"Activate", "Activate", "Deactivate", "Deactivate"}));
}

// A page with one black pixel at (X, Y) in a view at 50 %.
std::unique_ptr<TImageScrollBox> MarkedPageAtHalf(int x, int y) {
    auto view = MakeView(400, 400);
    TDibGraphic page;
    MakePage(page, 400, 400);
    // The page is 400 x 400 in a 400 x 400 view, then set to 50 %, so the display is 200 x 200.
    page.SetPixel(x, y, kBlack);
    view->AssignGraphic(page);
    view->SetZoomPercent(50);
    return view;
}

TEST(ViewWidget, CtrlDragShiftsThePageByTheDistanceInImagePixels) {
    auto view = MarkedPageAtHalf(101, 101);  // display pixel (50, 50) samples page pixel (101, 101)
    std::vector<std::string> log;
    view->SetMouseHandler(std::make_unique<TRecordingHandler>(*view, log));
    QWidget* vp = view->viewport();
    // A press with Ctrl held starts the shift instead of going to the handler.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    MoveWith(vp, QPoint(70, 60), Qt::LeftButton, Qt::ControlModifier);
    // The preview moves the display copy only.
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(50, 50)), 0xFFFFFFu);
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(70, 60)), 0u);
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(101, 101)), 0u);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(70, 60));
    // The drag from (50, 50) to (70, 60) is 20 x 10 display pixels, which is 40 x 20 page pixels
    // at 50 %, so the mark moves from (101, 101) to (141, 121).
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(141, 121)), 0u);
    // The old place of the mark is white, so the page is moved, not copied.
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(101, 101)), 0xFFFFFFu);
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(70, 60)), 0u);  // redrawn from the shifted page
    // The handler saw only the release.
    EXPECT_EQ(log, (std::vector<std::string>{"HUp 70 60"}));
}

TEST(ViewWidget, CtrlReleasedBeforeTheButtonLeavesThePage) {
    auto view = MarkedPageAtHalf(100, 100);
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    MoveWith(vp, QPoint(70, 60), Qt::LeftButton, Qt::ControlModifier);
    // The release comes without Ctrl, so no shift is applied.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
    // The mark stays at (100, 100), and (140, 120), where a 40 x 20 shift would have put it, stays
    // white.
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(100, 100)), 0u);
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(140, 120)), 0xFFFFFFu);
}

// A 300 x 200 view at original size showing a 2000 x 2000 page: both bars shown.
std::unique_ptr<TImageScrollBox> ScrollableView() {
    auto view = MakeView(300, 200, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 2000, 2000);
    view->AssignGraphic(page);
    return view;
}

TEST(ViewWidget, PanKeepsTheGrabbedPointUnderThePointer) {
    auto view = ScrollableView();
    // The open hand is offered because the 2000 x 2000 page exceeds the 300 x 200 client both
    // ways.
    EXPECT_EQ(view->PictureCursor(), Qt::OpenHandCursor);
    int ends = 0;
    view->OnEndScroll = [&ends](TImageScrollBox*) { ++ends; };
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(vp, QPoint(50, 70));
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(50, 70));
    // A right-button drag scrolls neither way and fires no end of scroll.
    EXPECT_EQ(view->HorzScrollPos(), 0);  // the right button never pans
    EXPECT_EQ(ends, 0);

    QTest::mousePress(vp, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    // During a middle-button pan, the closed hand is shown as an application override cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(vp, QPoint(50, 70));
    // The pointer moved by (-50, -30), so the view scrolled by (50, 30) and the grabbed page point
    // stays under the pointer.
    EXPECT_EQ(view->HorzScrollPos(), 50);
    EXPECT_EQ(view->VertScrollPos(), 30);
    // The end of scroll fires for the move itself, before the button is released.
    EXPECT_EQ(ends, 1);
    QTest::mouseRelease(vp, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 70));
    // The release removes the override cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ViewWidget, PageThatFitsIsNotPanned) {
    auto view = MakeView(300, 300);
    TDibGraphic page;
    MakePage(page, 200, 200);
    view->AssignGraphic(page);
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The 200 x 200 page fits the 300 x 300 client, so a press sets no override cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(view->PictureCursor(), Qt::OpenHandCursor);
}

TEST(ViewWidget, ScrollBarDragFiresOneBeginAndOneEnd) {
    auto view = ScrollableView();
    int begins = 0, ends = 0;
    view->OnBeginScroll = [&begins](TImageScrollBox*) { ++begins; };
    view->OnEndScroll = [&ends](TImageScrollBox*) { ++ends; };
    // Setting the position from code fires neither notification.
    view->SetVertScrollPos(40);  // programmatic: no notification
    EXPECT_EQ(begins + ends, 0);
    QScrollBar* bar = view->verticalScrollBar();
    const QPoint pageArea(bar->width() / 2, bar->height() - 30);  // below the thumb
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, pageArea);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, pageArea);
    // A click in the trough pages the view down once, with exactly one begin and one end.
    EXPECT_GT(view->VertScrollPos(), 40);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // The thumb dragged down in steps: one begin at the first move, the end only at the release.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QPoint thumb =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    const int before = view->VertScrollPos();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    // Five moves of 6 pixels: the begin fires at the first, and none of them fires an end.
    for (int step = 1; step <= 5; ++step) {
        MoveWith(bar, thumb + QPoint(0, 6 * step), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(begins, 2) << step;
        EXPECT_EQ(ends, 1) << step;
    }
    int endedAt = -1;
    // The end handler is replaced so the test can record the position at the moment the end fires.
    view->OnEndScroll = [&](TImageScrollBox* sender) {
        ++ends;
        endedAt = sender->VertScrollPos();
    };
    // The release is 30 pixels below the press, where the fifth move left the thumb.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(0, 30));
    EXPECT_GT(view->VertScrollPos(), before);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    // The end fires after the final position is set, so it reports where the drag stopped.
    EXPECT_EQ(endedAt, view->VertScrollPos());
}

// A wheel turn over the bar (Delta: toward the user negative).
void WheelOver(QWidget* target, int delta) {
    // The wheel is aimed at the centre of the target. The angle delta is vertical only and the
    // pixel delta is empty.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(ViewWidget, WheelOverAScrollBarEndsEachScrollItBegins) {
    auto view = ScrollableView();
    int begins = 0, ends = 0;
    std::vector<int> endedAt;
    view->OnBeginScroll = [&begins](TImageScrollBox*) { ++begins; };
    view->OnEndScroll = [&](TImageScrollBox* sender) {
        ++ends;
        endedAt.push_back(sender->VertScrollPos());
    };
    QScrollBar* bar = view->verticalScrollBar();
    // A negative delta turns toward the user and scrolls down.
    WheelOver(bar, -120);
    const int first = view->VertScrollPos();
    EXPECT_GT(first, 0);
    EXPECT_EQ(begins, 1);
    // The end reports the position after the move, so it fires after the scroll, not before.
    EXPECT_EQ(endedAt, std::vector<int>{first}) << "the end comes after the move";
    WheelOver(bar, -120);
    EXPECT_GT(view->VertScrollPos(), first);
    // Each turn is its own scroll, with one begin and one end.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    view->SetVertScrollPos(0);
    // At the top a turn upward cannot move the view. Whether or not it begins a scroll, begins and
    // ends stay equal.
    WheelOver(bar, 120);  // at the top already: whatever it begins, it ends
    EXPECT_EQ(begins, ends);
    // A key scrolls in one step as well.
    view->setFocus();
    // The key goes to the view itself, not to the bar.
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_GT(view->VertScrollPos(), 0);
    EXPECT_EQ(begins, ends);
    // The end after a key scroll also reports the new position.
    EXPECT_EQ(endedAt.back(), view->VertScrollPos());
    // A right press opens the bar's menu, which takes the release: the next wheel still ends its scroll.
    QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                           Qt::RightButton, Qt::NoModifier);
    // The press is sent straight to the bar, and no release follows it.
    QCoreApplication::sendEvent(bar, &rightPress);
    WheelOver(bar, -120);
    EXPECT_EQ(begins, ends);
}

// Columns of display row Y whose pixel is not white.
std::vector<int> MarkedColumns(const TDibGraphic& display, int y) {
    // Any pixel that is not 0xFFFFFF counts as marked, whatever its colour.
    std::vector<int> xs;
    for (int x = 0; x < display.Width(); ++x)
        if (ToUInt(display.GetPixel(x, y)) != 0xFFFFFFu) xs.push_back(x);
    return xs;
}

TEST(ViewWidget, GridLinesArePaintedIntoTheDisplayCopy) {
    // The 999 x 500 page is shown at original size, so display columns are page columns.
    auto view = MakeView(1000, 1000, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 999, 500);
    view->AssignGraphic(page);
    view->SetGridVertLines(4);
    view->SetGridHorzLines(0);
    view->SetShowGrid(true);
    // Four vertical lines split 999 columns into five parts of trunc(999 / 5) = 199, so the lines
    // fall at the multiples of 199 and no horizontal line crosses row 10.
    EXPECT_EQ(MarkedColumns(view->DisplayGraphic(), 10), (std::vector<int>{199, 398, 597, 796}));
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(199, 10)), 0x808080u);
    // The grid is painted into the display copy only; CleanDisplay holds the page without it.
    EXPECT_TRUE(MarkedColumns(view->CleanDisplay(), 10).empty());  // the clean copy has none
    // A count of zero or below removes every vertical line.
    for (int count : {0, -1}) {
        SCOPED_TRACE(count);
        view->SetGridVertLines(count);
        EXPECT_TRUE(MarkedColumns(view->DisplayGraphic(), 10).empty());
    }
}

TEST(ViewWidget, OutlineIsPaintedAndGrabbedOnlyWhileShown) {
    // The 2480 x 3508 page at 50 % gives a 1240 x 1754 display.
    auto view = MakeView(1300, 1800, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 2480, 3508);
    view->AssignGraphic(page);
    view->SetZoomPercent(50);
    view->SetOutline(TRect{30, 30, 20, 20});
    EXPECT_EQ(view->OutlineHandleAt({0, 0}), ohNone);  // never painted: (0, 0, 0, 0), but hidden
    view->SetShowOutline(true);
    // The margins 30, 30, 20, 20 become a display rect inset 177 from the left and top and 118
    // from the right and bottom, since 1240 - 1122 = 1754 - 1636 = 118.
    EXPECT_EQ(view->OutlineRect(), (TRect{177, 177, 1122, 1636}));
    // A point on the left edge grabs that edge.
    EXPECT_EQ(view->OutlineHandleAt({177, 600}), ohLeftEdge);
    const std::vector<int> marked = MarkedColumns(view->DisplayGraphic(), 600);
    // The right edge is painted at 1121, one column inside the exclusive right bound of 1122.
    EXPECT_EQ(marked, (std::vector<int>{177, 1121}));
    EXPECT_EQ(MarkedColumns(view->DisplayGraphic(), 176),  // the corner squares
              (std::vector<int>{175, 176, 177, 178, 1120, 1121, 1122, 1123}));
    // Dragging the left edge to 354, twice its 177, doubles the left margin from 30 to 60 and
    // leaves the other three as they were.
    view->DragOutline(354, 600, oeLeft);
    EXPECT_EQ(view->Outline(), (TRect{60, 30, 20, 20}));
    view->SetShowOutline(false);
    // Once the outline is hidden, nothing on it can be grabbed.
    EXPECT_EQ(view->OutlineHandleAt({354, 600}), ohNone);
}

TEST(ViewWidget, OutlineDragOnAPageWithoutResolutionKeepsTheMargins) {
    auto view = MakeView(300, 300, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 200, 200);
    // Both resolutions are zeroed on the source page.
    page.SetXPelsPerMeter(0);
    page.SetYPelsPerMeter(0);
    view->AssignGraphic(page);
    // The view's own page is zeroed as well.
    view->Graphic().SetXPelsPerMeter(0);
    view->Graphic().SetYPelsPerMeter(0);
    view->SetOutline(TRect{5, 6, 7, 8});
    view->SetShowOutline(true);
    // With no resolution, even a drag of all four edges leaves every margin as it was.
    view->DragOutline(50, 50, oeLeft | oeTop | oeRight | oeBottom);
    EXPECT_EQ(view->Outline(), (TRect{5, 6, 7, 8}));
}

TEST(ViewWidget, EraseRectWhitensTheDisplayAndKeepsTheOutline) {
    auto view = MakeView(300, 300, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 200, 200, pxRgb24);
    page.Fill(MakeRgbQuad(10, 20, 30));
    view->AssignGraphic(page);
    // The outline is left at the view's default margins, which here put the frame on the page
    // edges.
    view->SetShowOutline(true);  // margins 0: the frame runs along the page edges
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        view->SetInvert(invert);
        view->EraseRect(TRect{0, 50, 199, 60});  // right and bottom inclusive
        // An erased area is white, or black when the view is inverted.
        const std::uint32_t erased = invert ? 0u : 0xFFFFFFu;
        EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(100, 60)), erased);
        // Row 61 is past the inclusive bottom of 60, so it keeps the page colour.
        EXPECT_NE(ToUInt(view->DisplayGraphic().GetPixel(100, 61)), erased);
        EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(0, 55)), 0x808080u);    // outline painted again
        EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(199, 55)), 0x808080u);
        // The fill (10, 20, 30) reads back as 0x0A141E, so EraseRect changes only the display.
        EXPECT_EQ(ToUInt(view->Graphic().GetPixel(100, 55)), 0x0A141Eu);  // the page is the caller's
    }
}

TEST(ViewWidget, FixedAreas) {
    auto view = MakeView(300, 300, zmOriginalSize);
    TDibGraphic page;
    MakePage(page, 200, 200);
    page.Fill(kBlack);
    view->AssignGraphic(page);
    view->SetInvert(true);
    // With no fixed areas the call does nothing, even though the drag handler is installed.
    EXPECT_NO_THROW(view->SelectFixedArea(0));  // empty list: nothing, even without a band handler
    const std::vector<TRect> areas{TRect{10, 10, 20, 20}, TRect{190, 190, 260, 260}};  // the second leaves the page
    view->AddFixedAreas(areas);
    view->AddFixedAreas(areas);
    // The list keeps duplicates, so adding the same two areas twice gives four.
    EXPECT_EQ(view->FixedAreas().size(), 4u);
    view->SetShowFixed(true);
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(10, 15)), 0x808080u);  // framed
    // Fixed areas are framed, not filled, so the inside still shows the black page inverted to
    // white.
    EXPECT_EQ(ToUInt(view->DisplayGraphic().GetPixel(15, 15)), 0xFFFFFFu);  // not filled (inverted black)
    view->EraseFixedAreas();
    // Erasing writes white into the page itself, unaffected by the inversion of the display.
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(15, 15)), 0xFFFFFFu);  // white on the page, whatever Invert
    // An area that runs past the page is erased as far as the page goes: (199, 199) is the page's
    // last pixel.
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(199, 199)), 0xFFFFFFu);
    // (25, 25) lies outside both areas and stays black.
    EXPECT_EQ(ToUInt(view->Graphic().GetPixel(25, 25)), 0u);
    // With areas in the list, selecting one needs the rubberband handler and throws under the drag
    // handler.
    EXPECT_EQ(MessageOf([&] { view->SelectFixedArea(0); }), "Rubberband mouse handler not active");
    view->ClearFixedAreas();
    EXPECT_TRUE(view->FixedAreas().empty());
}

// Records the view's calls into the selection handler.
class TRecordingSelection : public TSelectionMouseHandler {
public:
    // Every override only logs its name, so the test sees which selection calls the view makes and
    // in what order.
    TRecordingSelection(TImageScrollBox& view, std::vector<std::string>& log)
        : TSelectionMouseHandler(view), log_(log) {}
    void RemoveBand() override { log_.push_back("RemoveBand"); }
    void ClearPaste() override { log_.push_back("ClearPaste"); }
    void ClearRegions() override { log_.push_back("ClearRegions"); }
    void RefreshFloat() override { log_.push_back("RefreshFloat"); }
    void EraseCrossLine() override { log_.push_back("EraseCrossLine"); }
    void ClearPolygonDisplay(bool reset, bool clearPoints) override {
        // Each flag is logged as 1 or 0, in argument order.
        log_.push_back(std::string("ClearPolygonDisplay ") + (reset ? "1" : "0") + (clearPoints ? "1" : "0"));
    }
    void Crop() override { log_.push_back("Crop"); }
    void CopyTo(TDibGraphic*) override { log_.push_back("CopyTo"); }
    void Paste(const TDibGraphic&) override { log_.push_back("Paste"); }
    void SetBand(const TRect& r) override {
        // The band is logged as left, top, right and bottom.
        log_.push_back("SetBand " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                       std::to_string(r.Right) + " " + std::to_string(r.Bottom));
    }

private:
    std::vector<std::string>& log_;
};

TEST(ViewWidget, ViewCallsTheSelectionHandlerWhereItMust) {
    auto view = MakeView(400, 400);
    std::vector<std::string> log;
    view->SetMouseHandler(std::make_unique<TRecordingSelection>(*view, log));
    // SelectionHandler finds the installed handler because it derives from TSelectionMouseHandler.
    ASSERT_NE(view->SelectionHandler(), nullptr);
    TDibGraphic page;
    MakePage(page, 800, 800);
    struct TCase {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> calls;
    };
    const TCase cases[] = {
        {"a new page", [&] { view->AssignGraphic(page); }, {"ClearPaste", "ClearRegions"}},
        {"smoothing of a 1-bit page", [&] { view->SetAntiAliased(true); }, {"RefreshFloat"}},
        {"inversion", [&] { view->SetInvert(true); }, {"RefreshFloat"}},
        {"the pointer leaves",
         [&] {
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(view->viewport(), &leave);
         },
         {"ClearPolygonDisplay 00", "EraseCrossLine"}},
        {"crop", [&] { view->CropToSelection(); }, {"Crop", "RemoveBand"}},
        {"copy", [&] { view->CopySelection(&page); }, {"CopyTo"}},
        {"paste", [&] { view->PasteGraphic(page); }, {"Paste"}},
        {"fixed area at 50 %",
         [&] {
             // The 800 x 800 page is fitted into 400 x 400 at 50 %, so each coordinate is halved
             // and truncated: 101, 201, 301 and 401 become 50, 100, 150 and 200.
             view->AddFixedArea(TRect{101, 201, 301, 401});
             view->SelectFixedArea(0);
         },
         {"SetBand 50 100 150 200"}},
        {"clear", [&] { view->Clear(); }, {"RemoveBand", "ClearPaste", "ClearRegions"}},
        {"a failed load", [&] { EXPECT_ANY_THROW(view->LoadFile("/nonexistent/page.tif")); },
         {"RemoveBand", "ClearPaste", "ClearRegions"}},
    };
    // The cases run in order on one view, each starting from the state the ones before left, so
    // the page assigned first is the one later cases act on.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.action();
        EXPECT_EQ(log, c.calls);
    }
}

TEST(ViewWidget, SelectionCommandsNeedTheSelectionHandler) {
    auto view = MakeView(100, 100);
    TDibGraphic page;
    MakePage(page, 50, 50);
    for (const auto& command : std::vector<std::function<void()>>{
             [&] { view->CropToSelection(); }, [&] { view->CopySelection(&page); },
             [&] { view->PasteGraphic(page); }}) {
        // Under the default drag handler, each of the three commands throws with this message.
        EXPECT_EQ(MessageOf(command), "Rubberband mouse handler not active");
    }
}

TEST(ViewWidget, HandlerInstallationAndOwnership) {
    auto view = MakeView(100, 100);
    // A new view installs a drag handler of its own and owns it.
    EXPECT_EQ(view->MouseHandlerType(), mhDrag);
    ASSERT_NE(dynamic_cast<TDragMouseHandler*>(view->MouseHandler()), nullptr);
    EXPECT_TRUE(view->MouseHandlerOwnership());
    std::vector<std::string> log;
    TRecordingHandler kept(*view, log);
    // Given a raw pointer, the view does not take ownership of the caller's handler.
    view->SetMouseHandler(&kept);  // the caller's
    EXPECT_FALSE(view->MouseHandlerOwnership());
    EXPECT_EQ(view->MouseHandler(), &kept);
    view->SetMouseHandlerType(mhNone);
    // mhNone leaves no handler at all, and the cursor falls back to the arrow.
    EXPECT_EQ(view->MouseHandler(), nullptr);
    EXPECT_EQ(view->PictureCursor(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace lumi
