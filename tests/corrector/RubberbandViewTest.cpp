// The rubber band driven through a real document view (offscreen) with the press, move and release
// sequences a person makes; the band, regions, handles, events and the pixels on screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"
#include "image/Canvas.h"
#include "shared/DibClipboard.h"

namespace lumi {
namespace {

using test::BlackBox;
using test::MessageOf;

const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kRed = qRgb(255, 0, 0);

std::unique_ptr<TDibGraphic> MakePage(int w, int h, TImageFormat format, TRgbQuadColor fill = kWhite) {
    auto page = std::make_unique<TDibGraphic>();
    page->NewImage(w, h, format, nullptr, 300, 300);
    page->Fill(fill);
    return page;
}

class RubberbandViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = std::make_unique<TImageScrollBox>();
        view_->resize(620, 520);
        auto handler = std::make_unique<TRubberbandMouseHandler>(*view_);
        band_ = handler.get();
        view_->SetMouseHandler(std::move(handler));
        view_->OnRubberbandChange = [this](const TRect& r) { changes_.push_back(r); };
        view_->show();
        QApplication::processEvents();
    }

    void Show(const TDibGraphic& page) {
        view_->AssignGraphic(page);
        QApplication::processEvents();
    }

    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = view_->viewport();
        QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonPress, p, b, b); }
    void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { Send(QEvent::MouseMove, p, Qt::NoButton, held); }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
    void Click(QPoint p) {
        Press(p);
        Release(p);
    }
    void Drag(QPoint from, QPoint to) {
        Press(from);
        Move((from + to) / 2, Qt::LeftButton);
        Move(to, Qt::LeftButton);
        Release(to);
    }
    QImage Screen() const { return view_->viewport()->grab().toImage(); }

    std::unique_ptr<TImageScrollBox> view_;
    TRubberbandMouseHandler* band_ = nullptr;
    std::vector<TRect> changes_;
};

TEST_F(RubberbandViewTest, DrawResizeAndMoveTheBand) {
    Show(*MakePage(400, 300, pxRgb24));
    band_->SetCrossLine(false);
    band_->ShowGrabHandles = true;

    Drag({100, 80}, {40, 20});
    ASSERT_TRUE(band_->BandVisible());
    EXPECT_EQ(band_->GetBand(), (TRect{40, 20, 100, 80}));  // normalised at the release
    EXPECT_EQ(changes_.back(), (TRect{40, 20, 100, 80}));

    // Dotted grey with navy gaps along the top edge, a navy square at the corner, white elsewhere.
    const QImage screen = Screen();
    for (int x = 45; x < 95; ++x) {
        const QRgb c = screen.pixel(x, 20) & 0xFFFFFF;
        ASSERT_TRUE(c == (kGrey & 0xFFFFFF) || c == (kNavy & 0xFFFFFF)) << x;
    }
    EXPECT_EQ(screen.pixel(38, 18), kNavy);
    EXPECT_EQ(screen.pixel(70, 50), qRgb(255, 255, 255));

    // Hover cursors, then a corner and an edge.
    Move({100, 80});
    EXPECT_EQ(view_->PictureCursor(), Qt::SizeFDiagCursor);
    Move({70, 50});
    EXPECT_EQ(view_->PictureCursor(), Qt::OpenHandCursor);
    Drag({100, 80}, {120, 90});
    EXPECT_EQ(band_->GetBand(), (TRect{40, 20, 120, 90}));
    Drag({70, 20}, {75, 10});  // top edge: only the row follows
    EXPECT_EQ(band_->GetBand(), (TRect{40, 10, 120, 90}));
    Drag({40, 50}, {30, 60});  // left edge: only the column follows
    EXPECT_EQ(band_->GetBand(), (TRect{30, 10, 120, 90}));

    // A drag with no width leaves no band and fires nothing at the release.
    Click({200, 200});
    changes_.clear();
    Drag({250, 100}, {250, 150});
    EXPECT_FALSE(band_->BandVisible());
    EXPECT_EQ(changes_.back(), (TRect{250, 100, 250, 150}));  // the last move's; the release fires none
    EXPECT_EQ(MessageOf([&] { band_->GetBand(); }), "A region is not selected");
}

// A band may start off the page: pressed right of it or below it, it starts at the page's last column
// or row and is drawn alike.
TEST_F(RubberbandViewTest, BandPressedRightOfOrBelowThePageStartsOnItsEdge) {
    struct TCase {
        const char* name;
        QPoint from, to;
        TRect band;
    } cases[] = {
        {"right of the page", {500, 100}, {300, 150}, {300, 100, 399, 150}},
        {"below the page", {100, 450}, {150, 250}, {100, 250, 150, 299}},
        {"right of and below", {600, 500}, {350, 250}, {350, 250, 399, 299}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(*MakePage(400, 300, pxRgb24));
        ASSERT_EQ(view_->DisplayWidth(), 400);
        Drag(c.from, c.to);
        ASSERT_TRUE(band_->BandVisible());
        EXPECT_EQ(band_->GetBand(), c.band);
        EXPECT_EQ(band_->GetBandImageRect(), (TRect{c.band.Left, c.band.Top, c.band.Right + 1, c.band.Bottom + 1}));
        band_->RemoveBand();
    }
}

TEST_F(RubberbandViewTest, ScrolledViewKeepsTheBandInContentCoordinates) {
    Show(*MakePage(1600, 1200, pxRgb24));
    ASSERT_TRUE(view_->HorzScrollBarVisible());
    view_->SetHorzScrollPos(100);
    view_->SetVertScrollPos(50);
    Drag({10, 10}, {60, 70});
    EXPECT_EQ(band_->GetBand(), (TRect{110, 60, 160, 120}));
    Move({60, 70});
    EXPECT_EQ(view_->PictureCursor(), Qt::SizeFDiagCursor);
    band_->RemoveBand();
    view_->PasteGraphic(*MakePage(30, 20, pxRgb24));
    EXPECT_EQ(band_->GetBand(), (TRect{100, 50, 129, 69}));  // at the top-left of the visible part
}

TEST_F(RubberbandViewTest, MovingStopsAtTheBorderAndResumesFromThere) {
    Show(*MakePage(400, 300, pxRgb24));
    band_->SetBand(TRect{300, 10, 351, 51});
    Press({325, 30});
    Move({370, 30}, Qt::LeftButton);
    EXPECT_EQ(band_->Band(), (TBand{345, 10, 395, 50}));
    Move({380, 30}, Qt::LeftButton);  // would cross the right edge: stays
    EXPECT_EQ(band_->Band(), (TBand{345, 10, 395, 50}));
    Move({375, 30}, Qt::LeftButton);  // back by 5 from where the pointer was
    EXPECT_EQ(band_->Band(), (TBand{340, 10, 390, 50}));
    Release({375, 30});
    EXPECT_EQ(changes_.back(), (TRect{340, 10, 390, 50}));
}

TEST_F(RubberbandViewTest, ClickAwayRemovesTheBandThenAClickStartsAPolygon) {
    Show(*MakePage(400, 300, pxRgb24));
    Drag({10, 10}, {60, 60});
    changes_.clear();
    Click({200, 200});
    EXPECT_FALSE(band_->BandVisible());
    EXPECT_EQ(changes_, (std::vector<TRect>{TRect{}}));
    EXPECT_FALSE(band_->BandJustRemoved());  // the click cleared it
    EXPECT_EQ(band_->GrabHandle(), ghBottomRight);
    EXPECT_FALSE(band_->HasPolygon());

    Click({200, 200});
    EXPECT_EQ(band_->GrabHandle(), ghPolygon);
    EXPECT_EQ(band_->PolygonPoints(), (std::vector<TPoint>{{200, 200}}));

    // A right press outside a visible band removes it like a left one.
    band_->ClearPolygonDisplay(true, true);
    Drag({10, 10}, {60, 60});
    Press({200, 200}, Qt::RightButton);
    Release({200, 200}, Qt::RightButton);
    EXPECT_FALSE(band_->BandVisible());
    EXPECT_TRUE(band_->BandJustRemoved());
}

TEST_F(RubberbandViewTest, RegionsAreFramedKeptAndRescaled) {
    Show(*MakePage(800, 600, pxRgb24));
    view_->SetZoomPercent(50);
    ASSERT_EQ(view_->DisplayWidth(), 400);

    band_->AddRegion();  // no band: nothing
    EXPECT_TRUE(band_->Regions().empty());
    Drag({10, 10}, {50, 50});
    band_->AddRegion();
    Drag({100, 100}, {140, 120});
    band_->AddRegion();
    EXPECT_FALSE(band_->BandVisible());
    // In image pixels each region covers its band's last column and row, two page pixels each.
    EXPECT_EQ(band_->GetRegions(), (std::vector<TRect>{{20, 20, 102, 102}, {200, 200, 282, 242}}));
    EXPECT_EQ(view_->DisplayGraphic().GetPixel(10, 30), MakeRgbQuad(255, 0, 0));
    EXPECT_EQ(Screen().pixel(100, 110), kRed);

    view_->SetZoomPercent(100);  // regions follow the display
    EXPECT_EQ(band_->Regions().front(), (TRect{20, 20, 100, 100}));
    EXPECT_EQ(band_->GetRegions().front(), (TRect{20, 20, 101, 101}));
    EXPECT_EQ(view_->DisplayGraphic().GetPixel(20, 50), MakeRgbQuad(255, 0, 0));

    // A band survives the zoom change the same way.
    Drag({300, 300}, {340, 340});
    view_->SetZoomPercent(50);
    EXPECT_EQ(band_->GetBand(), (TRect{150, 150, 170, 170}));

    band_->ClearRegions();
    EXPECT_TRUE(band_->GetRegions().empty());
}

// A band kept as a region covers in the page what the band itself does for Ctrl+X, crop and copy, its
// last column and row included, at every zoom; the region is kept as the band was drawn.
TEST_F(RubberbandViewTest, ABandKeptAsARegionCoversWhatTheBandCovers) {
    Show(*MakePage(2400, 3200, pxBilevel));
    for (float zoom : {100.0f, 33.0f, 25.0f, 12.5f}) {
        SCOPED_TRACE(zoom);
        view_->SetZoomPercent(zoom);
        band_->SelectAll();
        const TRect whole = band_->GetBandImageRect();
        ASSERT_EQ(whole, (TRect{0, 0, 2400, 3200}));
        const TRect drawn = band_->GetBand();
        band_->AddRegion();
        Drag({30, 40}, {90, 110});
        const TRect inside = band_->GetBandImageRect();
        band_->AddRegion();
        EXPECT_EQ(band_->GetRegions(), (std::vector<TRect>{whole, inside}));
        EXPECT_EQ(band_->Regions().front(), drawn);
        band_->ClearRegions();
    }
}

TEST_F(RubberbandViewTest, SelectAllCopyAndCrop) {
    Show(*MakePage(800, 600, pxRgb24));
    view_->SetZoomPercent(50);
    TDibGraphic copy;
    EXPECT_EQ(MessageOf([&] { band_->CopyTo(&copy); }), "A region is not selected");
    EXPECT_EQ(MessageOf([&] { band_->CopyTo(nullptr); }), "Graphic not assigned!");

    band_->SelectAll();
    EXPECT_EQ(band_->GetBand(), (TRect{0, 0, 399, 299}));
    EXPECT_EQ(band_->GetBandImageRect(), (TRect{0, 0, 800, 600}));
    band_->CopyTo(&copy);
    EXPECT_EQ(copy.Width(), 800);  // the band's last column and row are in it
    EXPECT_EQ(copy.Height(), 600);

    band_->RemoveBand();
    Drag({10, 20}, {110, 70});
    view_->CropToSelection();
    EXPECT_EQ(view_->Graphic().Width(), 202);  // display columns 10 .. 110, two page pixels each
    EXPECT_EQ(view_->Graphic().Height(), 102);
    EXPECT_FALSE(band_->BandVisible());
}

// Select all, then crop, as often as the operator likes: the page keeps every pixel, the last column
// and row with their marks included.
TEST_F(RubberbandViewTest, SelectAllThenCropKeepsTheWholePage) {
    auto page = MakePage(2400, 3200, pxBilevel);
    page->SetPixel(2399, 3199, kBlack);
    view_->SetZoomMode(zmFitToPage);
    Show(*page);
    ASSERT_LT(view_->DisplayWidth(), 2400);  // fitted: one display pixel covers several of the page
    for (int i = 0; i < 2; ++i) {
        band_->SelectAll();
        view_->CropToSelection();
        EXPECT_EQ(view_->Graphic().Width(), 2400);
        EXPECT_EQ(view_->Graphic().Height(), 3200);
    }
    EXPECT_EQ(view_->Graphic().GetPixel(2399, 3199), kBlack);
    band_->SelectAll();
    TDibGraphic copy;
    band_->CopyTo(&copy);
    EXPECT_EQ(copy.Width(), 2400);
    EXPECT_EQ(copy.Height(), 3200);
    EXPECT_EQ(copy.GetPixel(2399, 3199), kBlack);
}

// A paste larger than the page runs past its right and bottom edges: dropped, each pixel lands where
// the preview showed it, the part past the edges cut off, nothing scaled.
TEST_F(RubberbandViewTest, PastePastTheEdgesDropsUnscaledWhereShown) {
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        Show(*MakePage(300, 200, pxBilevel));
        ASSERT_EQ(view_->DisplayWidth(), 300);
        auto picture = MakePage(400, 300, pxBilevel);
        picture->SetPixel(200, 100, kBlack);
        picture->SetPixel(299, 199, kBlack);
        band_->TransparentPaste = transparent;
        view_->PasteGraphic(*picture);
        QApplication::processEvents();
        EXPECT_EQ(Screen().pixel(200, 100), qRgb(0, 0, 0)) << "the preview";
        band_->DropPaste(&band_->FloatGraphic());
        const TDibGraphic& result = view_->Graphic();
        ASSERT_EQ(result.Width(), 300);
        EXPECT_EQ(result.GetPixel(200, 100), kBlack);
        EXPECT_EQ(result.GetPixel(299, 199), kBlack) << "the page's last pixel";
        EXPECT_EQ(result.GetPixel(150, 66), kWhite) << "not squeezed";
        EXPECT_EQ(result.GetPixel(298, 198), kWhite);
    }
}

// A paste as large as the page or larger covers all of it: a press outside the paste as drawn, beside or
// below the page, drops it, cut at the page's edges. A press or a drag on it, off the page too, leaves
// it floating, shown, where it was.
TEST_F(RubberbandViewTest, PasteCoveringThePageIsDroppedByAPressOutsideIt) {
    struct TCase {
        const char* name;
        int width, height;
        QPoint onIt, outside;
    } cases[] = {
        {"larger, pressed beside the page", 400, 300, {350, 100}, {450, 100}},
        {"larger, pressed below the page", 400, 300, {100, 250}, {100, 350}},
        {"larger, pressed beside and below", 400, 300, {380, 280}, {500, 400}},
        {"same size, pressed beside the page", 300, 200, {150, 100}, {350, 100}},
        {"same size, pressed below the page", 300, 200, {150, 100}, {100, 260}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(*MakePage(300, 200, pxBilevel));
        ASSERT_EQ(view_->DisplayWidth(), 300);
        auto picture = MakePage(c.width, c.height, pxBilevel);
        picture->SetPixel(200, 100, kBlack);
        picture->SetPixel(299, 199, kBlack);
        band_->TransparentPaste = false;
        view_->PasteGraphic(*picture);

        Drag({150, 100}, {170, 130});  // a drag inside: the paste has nowhere to go on the page
        Click(c.onIt);
        ASSERT_FALSE(band_->FloatGraphic().IsEmpty());
        EXPECT_TRUE(band_->BandVisible());
        EXPECT_EQ(band_->GetBand(), (TRect{0, 0, c.width - 1, c.height - 1}));
        EXPECT_EQ(Screen().pixel(200, 100), qRgb(0, 0, 0)) << "still shown";

        Click(c.outside);
        EXPECT_TRUE(band_->FloatGraphic().IsEmpty());
        EXPECT_FALSE(band_->BandVisible());
        const TDibGraphic& result = view_->Graphic();
        ASSERT_EQ(result.Width(), 300);
        EXPECT_EQ(result.GetPixel(200, 100), kBlack);
        EXPECT_EQ(result.GetPixel(299, 199), kBlack) << "the page's last pixel";
        EXPECT_EQ(result.GetPixel(150, 66), kWhite) << "not squeezed";
    }
}

// A zoom change while a paste floats moves it with the page and keeps its size and its place in image
// pixels: dropped at any zoom it is written at its own size where it was placed (20 x 10 display pixels
// from the corner at the first zoom). Into a band the operator drew it is still stretched.
TEST_F(RubberbandViewTest, PasteKeepsItsSizeThroughZoomChanges) {
    struct TCase {
        const char* name;
        float placed, dropped;
        bool intoADrawnBand;
        TRect written;
    } cases[] = {
        {"placed at 25 %, dropped at 100 %", 25, 100, false, {80, 40, 381, 243}},
        {"placed at 100 %, dropped at 30 %", 100, 30, false, {20, 10, 321, 213}},
        {"placed at 12.5 %, dropped at 33 %", 12.5f, 33, false, {160, 80, 461, 283}},
        {"drawn band at 100 %, dropped at 50 %", 100, 50, true, {0, 0, 100, 50}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(*MakePage(1200, 900, pxBilevel));
        view_->SetZoomPercent(c.placed);
        band_->TransparentPaste = false;
        if (c.intoADrawnBand) Drag({0, 0}, {99, 49});
        view_->PasteGraphic(*MakePage(301, 203, pxBilevel, kBlack));
        if (!c.intoADrawnBand) Drag({10, 10}, {30, 20});  // moved by (20, 10) display pixels
        view_->SetZoomPercent(c.dropped);
        band_->DropPaste(&band_->FloatGraphic());
        EXPECT_EQ(BlackBox(view_->Graphic()), c.written);
    }
}

TEST_F(RubberbandViewTest, CrossLineFollowsThePointerAndLeavesWithIt) {
    Show(*MakePage(400, 300, pxRgb24));
    int rebuilds = 0;
    view_->OnRedraw = [&](TDibGraphic&) { ++rebuilds; };
    Move({190, 140});
    Drag({20, 20}, {100, 90});  // band moves repaint strips, never the display copy
    Move({200, 150});
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(band_->CrossPos(), (TPoint{200, 150}));
    QImage screen = Screen();
    EXPECT_EQ(screen.pixel(200, 10), kGrey);
    EXPECT_EQ(screen.pixel(10, 150), kGrey);
    EXPECT_EQ(screen.pixel(10, 10), qRgb(255, 255, 255));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view_->viewport(), &leave);
    EXPECT_EQ(band_->CrossPos(), (TPoint{-1, -1}));
    EXPECT_EQ(Screen().pixel(200, 10), qRgb(255, 255, 255));

    band_->SetCrossLine(false);
    Move({210, 150});
    EXPECT_EQ(Screen().pixel(210, 10), qRgb(255, 255, 255));
}

TEST_F(RubberbandViewTest, PolygonClosesCancelsAndErases) {
    Show(*MakePage(400, 300, pxRgb24, MakeRgbQuad(128, 128, 128)));
    int closedWith = 0;
    std::vector<TPoint> seen;
    band_->OnPolygonClosed = [&](TRubberbandMouseHandler& sender, TImageScrollBox&, int count) {
        closedWith = count;
        seen = sender.GetPolygon(true);
        sender.ErasePolygon(true);
    };

    Click({50, 50});
    Move({120, 45});
    EXPECT_EQ(band_->RubberPoint(), (TPoint{120, 45}));
    EXPECT_EQ(Screen().pixel(44, 44), kRed);  // the closing square's frame
    Click({150, 40});
    Click({150, 140});
    QEvent leave(QEvent::Leave);  // leaving wipes the drawing and keeps the polygon
    QApplication::sendEvent(view_->viewport(), &leave);
    EXPECT_EQ(Screen().pixel(44, 44), qRgb(128, 128, 128));
    EXPECT_EQ(band_->PolygonPoints().size(), 3u);
    Move({60, 60});
    EXPECT_EQ(Screen().pixel(44, 44), kRed);
    Click({50, 50});
    EXPECT_EQ(closedWith, 3);
    EXPECT_EQ(seen, (std::vector<TPoint>{{50, 50}, {150, 40}, {150, 140}}));
    EXPECT_FALSE(band_->HasPolygon());
    EXPECT_EQ(view_->DisplayGraphic().GetPixel(130, 80), kWhite);  // erased inside
    EXPECT_EQ(view_->DisplayGraphic().GetPixel(60, 200), MakeRgbQuad(128, 128, 128));

    // Too early a close cancels; so does the cancel box; neither fires the event.
    closedWith = 0;
    Click({300, 100});
    Click({350, 100});
    Click({300, 100});
    EXPECT_FALSE(band_->HasPolygon());
    Click({300, 100});
    Click({300, 110});  // the cancel box below the first corner
    EXPECT_FALSE(band_->HasPolygon());
    EXPECT_EQ(closedWith, 0);

    // A crossing corner is refused; ClearRegions abandons an open polygon.
    Click({10, 10});
    Click({100, 100});
    Click({100, 10});
    Click({10, 100});
    EXPECT_EQ(band_->PolygonPoints().size(), 3u);
    band_->ClearRegions();
    EXPECT_FALSE(band_->HasPolygon());
}

TEST_F(RubberbandViewTest, PasteFloatsAndDropsIntoThePage) {
    // A 1-bit page, half black; a true-colour paste with a black square on white.
    auto page = MakePage(400, 300, pxBilevel);
    page->Canvas().BrushColor = kBlack;
    page->Canvas().FillRect(TRect{0, 0, 20, 300});
    page->Canvas().BrushColor = kWhite;
    Show(*page);
    auto picture = MakePage(40, 40, pxRgb24);
    picture->Canvas().BrushColor = kBlack;
    picture->Canvas().FillRect(TRect{30, 30, 40, 40});

    view_->PasteGraphic(*picture);
    EXPECT_EQ(band_->FloatGraphic().ImageFormat(), pxBilevel);
    EXPECT_EQ(band_->GetBand(), (TRect{0, 0, 39, 39}));  // at the scroll origin, its size at 100 %
    EXPECT_EQ(Screen().pixel(35, 35), qRgb(0, 0, 0));
    Press({300, 200});  // outside: dropped, transparent
    Release({300, 200});
    EXPECT_TRUE(band_->FloatGraphic().IsEmpty());
    EXPECT_EQ(view_->Graphic().GetPixel(10, 10), kBlack);  // white lets the page show
    EXPECT_EQ(view_->Graphic().GetPixel(32, 32), kBlack);
    EXPECT_EQ(view_->Graphic().GetPixel(25, 10), kWhite);

    // Opaque: the paste covers, stretched into a band drawn first.
    band_->TransparentPaste = false;
    Drag({0, 100}, {40, 140});
    view_->PasteGraphic(*picture);
    band_->DropPaste(&band_->FloatGraphic());
    EXPECT_EQ(view_->Graphic().GetPixel(10, 110), kWhite);
    EXPECT_EQ(view_->Graphic().GetPixel(35, 135), kBlack);

    // Nothing to paste onto.
    view_->Clear();
    view_->PasteGraphic(*picture);
    EXPECT_TRUE(band_->FloatGraphic().IsEmpty());
    EXPECT_FALSE(band_->BandVisible());
}

TEST_F(RubberbandViewTest, PasteIsShownSmoothedAndInvertedAsTheView) {
    Show(*MakePage(800, 600, pxBilevel));
    view_->SetZoomPercent(50);
    view_->SetAntiAliased(true);
    auto picture = MakePage(40, 40, pxBilevel);
    view_->PasteGraphic(*picture);
    EXPECT_EQ(band_->FloatDisplay().ImageFormat(), pxGray256);  // smoothed at its display size
    EXPECT_EQ(band_->FloatDisplay().Width(), 20);
    EXPECT_EQ(band_->FloatDisplay().GetPixel(5, 5), kWhite);
    view_->SetInvert(true);
    EXPECT_EQ(band_->FloatDisplay().GetPixel(5, 5), kBlack);
    EXPECT_EQ(band_->FloatGraphic().GetPixel(5, 5), kWhite);  // the page's copy stays as pasted
}

TEST_F(RubberbandViewTest, TransparentPasteOnAPalettePageCombinesColours) {
    auto page = MakePage(100, 100, pxColor256, MakeRgbQuad(255, 102, 0));
    const std::uint8_t index = page->GetPixelIndex(5, 5);
    ASSERT_NE(page->GetPixel(5, 5), kWhite);
    Show(*page);
    auto picture = MakePage(10, 10, pxRgb24);
    picture->SetPixel(9, 9, kBlack);
    view_->PasteGraphic(*picture);
    band_->DropPaste(&band_->FloatGraphic());
    EXPECT_EQ(view_->Graphic().GetPixelIndex(5, 5), index);  // white kept the page's colour
    EXPECT_EQ(view_->Graphic().GetPixel(9, 9), kBlack);
}

TEST_F(RubberbandViewTest, TransparentPasteDropsTheAndOfTheColoursItsPreviewShowed) {
    struct TCase {
        const char* Name;
        TRgbQuadColor Page, Paste, And;
    } cases[] = {
        {"green on red", MakeRgbQuad(255, 0, 0), MakeRgbQuad(0, 255, 0), MakeRgbQuad(0, 0, 0)},
        {"two greys", MakeRgbQuad(0x80, 0x80, 0x80), MakeRgbQuad(0x7F, 0x7F, 0x7F), MakeRgbQuad(0, 0, 0)},
        {"mixed", MakeRgbQuad(0xF0, 0xCC, 0x0F), MakeRgbQuad(0x3C, 0xFF, 0xF0), MakeRgbQuad(0x30, 0xCC, 0x00)},
        {"white lets the page show", MakeRgbQuad(0x12, 0x34, 0x56), kWhite, MakeRgbQuad(0x12, 0x34, 0x56)},
    };
    const auto onScreen = [](TRgbQuadColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(*MakePage(400, 300, pxRgb24, c.Page));
        view_->PasteGraphic(*MakePage(40, 40, pxRgb24, c.Paste));
        QApplication::processEvents();
        EXPECT_EQ(Screen().pixel(20, 20), onScreen(c.And)) << "the preview";
        band_->DropPaste(&band_->FloatGraphic());
        QApplication::processEvents();
        EXPECT_EQ(view_->Graphic().GetPixel(20, 20), c.And) << "the drop";
        EXPECT_EQ(Screen().pixel(20, 20), onScreen(c.And)) << "the page as shown after the drop";
        EXPECT_EQ(view_->Graphic().GetPixel(60, 20), c.Page) << "outside the band";
    }
    // On an inverted view the preview shows the negative of what the drop gives.
    Show(*MakePage(400, 300, pxRgb24, MakeRgbQuad(0xF0, 0xCC, 0x0F)));
    view_->SetInvert(true);
    view_->PasteGraphic(*MakePage(40, 40, pxRgb24, MakeRgbQuad(0x3C, 0xFF, 0xF0)));
    QApplication::processEvents();
    EXPECT_EQ(Screen().pixel(20, 20), qRgb(0xCF, 0x33, 0xFF));
    view_->SetInvert(false);

    // A palette page: the AND mapped back to the palette (red and green give its black).
    auto palettePage = MakePage(100, 100, pxColor256, MakeRgbQuad(255, 0, 0));
    ASSERT_EQ(palettePage->GetPixel(5, 5), MakeRgbQuad(255, 0, 0));
    Show(*palettePage);
    view_->PasteGraphic(*MakePage(10, 10, pxRgb24, MakeRgbQuad(0, 255, 0)));
    band_->DropPaste(&band_->FloatGraphic());
    EXPECT_EQ(view_->Graphic().GetPixel(5, 5), kBlack);
}

TEST_F(RubberbandViewTest, OneBitPasteWithWhiteAtIndexZeroShowsAsItsPixels) {
    // The clipboard's 1-bit picture: white at index 0, a black square at 30..39.
    QImage mono(40, 40, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 30; y < 40; ++y)
        for (int x = 30; x < 40; ++x) mono.setPixel(x, y, 1);
    TDibGraphic picture;
    LoadFromQImage(picture, mono);
    ASSERT_EQ(picture.GetPixel(5, 5), kWhite);

    for (TImageFormat format : {pxBilevel, pxRgb24}) {
        SCOPED_TRACE(format);
        Show(*MakePage(800, 600, format));
        view_->SetZoomPercent(50);
        view_->SetAntiAliased(true);
        view_->PasteGraphic(picture);
        const TDibGraphic& shown = band_->FloatDisplay();
        ASSERT_EQ(shown.Width(), 20);
        EXPECT_EQ(shown.GetPixel(5, 5), kWhite) << "smoothed: white stays white";
        EXPECT_EQ(shown.GetPixel(17, 17), kBlack);
        EXPECT_EQ(band_->FloatGraphic().GetPixel(5, 5), kWhite) << "the paste's colours as pasted";
        EXPECT_EQ(band_->FloatGraphic().GetPixel(35, 35), kBlack);
        band_->DropPaste(&band_->FloatGraphic());
        EXPECT_EQ(view_->Graphic().GetPixel(5, 5), kWhite) << "white let the page show";
        EXPECT_EQ(view_->Graphic().GetPixel(35, 35), kBlack);
        view_->SetAntiAliased(false);
    }
}

TEST_F(RubberbandViewTest, OutlineIsDraggedOnlyWhileShown) {
    Show(*MakePage(400, 300, pxRgb24));
    view_->SetOutline(TRect{10, 10, 10, 10});
    Press({0, 0});
    Release({0, 0});
    EXPECT_EQ(view_->Outline(), (TRect{10, 10, 10, 10}));  // hidden: no grab at the page corner
    band_->ClearPolygonDisplay(true, true);

    view_->SetShowOutline(true);
    const TRect r = view_->OutlineRect();
    Move({r.Left, (r.Top + r.Bottom) / 2});
    EXPECT_EQ(band_->GrabHandle(), ohLeftEdge);
    EXPECT_EQ(view_->PictureCursor(), Qt::SplitHCursor);
    Press({r.Left, (r.Top + r.Bottom) / 2});
    Move({r.Left + 30, (r.Top + r.Bottom) / 2}, Qt::LeftButton);
    EXPECT_FALSE(band_->BandVisible());
    Release({r.Left + 30, (r.Top + r.Bottom) / 2});
    EXPECT_GT(view_->Outline().Left, 10);
    EXPECT_EQ(view_->Outline().Top, 10);
    EXPECT_EQ(band_->GrabHandle(), ghNone);
}

TEST_F(RubberbandViewTest, MagnifierCopiesUnscaledPixelsAndCrossesTheCentre) {
    auto page = MakePage(400, 300, pxBilevel);
    page->SetPixel(52, 53, kBlack);
    Show(*page);
    QImage lens(20, 20, QImage::Format_RGB32);
    lens.fill(Qt::green);
    {
        QPainter painter(&lens);
        painter.setPen(Qt::red);
        band_->DrawMagnifier(painter, TRect{0, 0, 20, 20}, TPoint{50, 50});  // from (41, 41)
    }
    EXPECT_EQ(lens.pixel(11, 12), qRgb(0, 0, 0));
    EXPECT_EQ(lens.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(lens.pixel(9, 3), kRed);  // the cross at (w div 2 - 1, h div 2 - 1)
    EXPECT_EQ(lens.pixel(3, 9), kRed);

    lens.fill(Qt::green);
    {
        QPainter painter(&lens);
        band_->DrawMagnifier(painter, TRect{0, 0, 20, 20}, TPoint{0, 0});  // at the corner: off the page stays
    }
    EXPECT_EQ(lens.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(lens.pixel(15, 15), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace lumi
