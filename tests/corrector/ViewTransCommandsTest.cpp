// The correction and editing commands through the real main window on the offscreen platform: keys and
// mouse on the panes, real scans. Each command must change the page exactly as its routine does on a copy,
// a selection must limit the change, and Esc must give the page back exactly.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "correction/BilevelOps.h"
#include "correction/ContentBox.h"
#include "correction/DarkenLighten.h"
#include "correction/Despeckle.h"
#include "correction/LDLibDeskew.h"
#include "correction/PageMargins.h"
#include "correction/RvLib.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/view/BandGeometry.h"
#include "image/Canvas.h"
#include "platform/BusyCursor.h"
#include "shared/DibClipboard.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

using C = TCommandId;
namespace fs = std::filesystem;

// Same size, format, palette and pixel bits (the padding after the last pixel of a row not compared).
::testing::AssertionResult SamePage(const TDibGraphic& a, const TDibGraphic& b) {
    // Size, format and palette are compared first, so the row loop only runs on pages with the
    // same layout.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "size " << a.Width() << "x" << a.Height() << " vs " << b.Width() << "x"
                                             << b.Height();
    if (a.ImageFormat() != b.ImageFormat()) return ::testing::AssertionFailure() << "format differs";
    if (!(a.LogPalette() == b.LogPalette())) return ::testing::AssertionFailure() << "palette differs";
    // A row is Width * BitCount bits: whole bytes go through memcmp and the last partial byte
    // through a mask. A 1-bit row 1701 wide is 212 bytes plus 5 bits, and 0xFF00 >> 5 = 0x07F8
    // leaves the byte 0xF8, the 5 high bits. With no partial byte the mask is unused.
    const int bits = a.Width() * a.BitCount();
    const int whole = bits / 8, rest = bits % 8;
    const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00 >> rest);
    for (int y = 0; y < a.Height(); ++y) {
        // ScanLine is reached through a non-const reference; the row bytes are only read.
        const std::uint8_t* ra = const_cast<TDibGraphic&>(a).ScanLine(y);
        const std::uint8_t* rb = const_cast<TDibGraphic&>(b).ScanLine(y);
        if (std::memcmp(ra, rb, whole) != 0 || (rest && ((ra[whole] ^ rb[whole]) & mask)))
            return ::testing::AssertionFailure() << "row " << y << " differs";
    }
    return ::testing::AssertionSuccess();
}

// What a command acts on, as the window had it just before the key.
struct TContext {
    TEnvSettings Settings;
    // Kept regions are what the protecting commands pass to their routine, here the band alone.
    std::vector<TRect> Regions;  // the band as a kept region, image pixels
    TRect Band;                  // the band in image pixels, right and bottom exclusive
    float SkewAngle = 0;         // measured on the page
    bool Shift = false;
    // Turns the settings' margins into a pixel rectangle for this page, so the result depends on
    // the page it is given.
    TRect Margins(const TDibGraphic& page) const {
        TRect r;
        MarginsToRect(page, Settings.MarginTop, Settings.MarginBottom, Settings.MarginLeft, Settings.MarginRight, r);
        return r;
    }
};

using TExpect = std::function<void(TDibGraphic& page, const TContext& c)>;

struct TCommandCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    bool WithBand;  // the case draws a band first
    TExpect Expect;
};

// Turns the page in place by the given angle in degrees: 90, 180 or 270 for the quarter and half
// turn keys.
void Quarter(TDibGraphic& page, double angle) {
    TRvRotateTransform t;
    t.Angle = angle;
    t.Apply(page);
}

// A 1-bit page is turned from a backup copy into itself, with `grow` deciding whether the page
// grows; other formats turn in place, with `keep` passed through. Deskew uses no growth and
// keeping.
void TurnPage(TDibGraphic& page, float angle, bool grow, bool keep) {
    TDibGraphic backup;
    if (page.ImageFormat() == pxBilevel) {
        backup.Assign(&page);
        RotateBWAngleWhite(backup, page, grow, 15.0, angle);
    } else {
        RotateImage(page, &backup, keep, angle);
    }
}

// Built once and shared by the test. Each entry pairs a key and its modifiers with the routine the
// window is expected to run, applied by the test to a copy of the page.
const std::vector<TCommandCase>& Cases() {
    static const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    static const std::vector<TCommandCase> cases = {
        {"deskew", Qt::Key_Z, none, false, [](TDibGraphic& p, const TContext& c) { TurnPage(p, c.SkewAngle, false, true); }},
        {"deskew drops the band", Qt::Key_Z, none, true,
         [](TDibGraphic& p, const TContext& c) { TurnPage(p, c.SkewAngle, false, true); }},
        {"despeckle", Qt::Key_X, none, false,
         [](TDibGraphic& p, const TContext& c) { Despeckle(p, c.Settings.SpotWidth, c.Settings.SpotHeight, 216, {}, false); }},
        {"despeckle protects the band", Qt::Key_X, none, true,
         [](TDibGraphic& p, const TContext& c) { Despeckle(p, c.Settings.SpotWidth, c.Settings.SpotHeight, 216, c.Regions, false); }},
        {"despeckle inside the band", Qt::Key_X, shift, true,
         [](TDibGraphic& p, const TContext& c) { Despeckle(p, c.Settings.SpotWidth, c.Settings.SpotHeight, 216, c.Regions, true); }},
        {"darken", Qt::Key_F, none, false,
         [](TDibGraphic& p, const TContext& c) {
             if (p.ImageFormat() == pxBilevel) DarkenBW(p, c.Settings.BoldLevel, {}, false);
             else DarkenRGB(p, c.Settings.BoldLevel, 216, {}, false);
         }},
        {"darken inside the band", Qt::Key_F, shift, true,
         [](TDibGraphic& p, const TContext& c) {
             if (p.ImageFormat() == pxBilevel) DarkenBW(p, c.Settings.BoldLevel, c.Regions, true);
             else DarkenRGB(p, c.Settings.BoldLevel, 216, c.Regions, true);
         }},
        {"lighten protects the band", Qt::Key_L, none, true,
         [](TDibGraphic& p, const TContext& c) {
             if (p.ImageFormat() == pxBilevel) LightenBW(p, c.Settings.BoldLevel, c.Regions, false);
             else LightenRGB(p, c.Settings.BoldLevel, 216, c.Regions, false);
         }},
        {"centre", Qt::Key_C, none, false,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             AlignContent(p, &b, caCenter, 0, caCenter, 0, c.Settings.CenterHorzLine, c.Settings.CenterVertLine, 216);
         }},
        {"remove border", Qt::Key_V, none, false, [](TDibGraphic& p, const TContext& c) { EraseOutside(p, c.Margins(p)); }},
        {"remove border outside the band", Qt::Key_V, none, true, [](TDibGraphic& p, const TContext& c) { EraseOutside(p, c.Band); }},
        {"crop to margins", Qt::Key_Return, none, false, [](TDibGraphic& p, const TContext& c) { CropToRect(p, c.Margins(p)); }},
        {"fit to margins", Qt::Key_G, none, false,
         [](TDibGraphic& p, const TContext& c) {
             TRect s;
             TDibGraphic b;
             if (FitSourceRect(p, c.Settings.CenterHorzLine, c.Settings.CenterVertLine, 216, s)) FitToMargins(p, &b, s, c.Margins(p));
         }},
        {"fit the band to the margins", Qt::Key_G, none, true,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             FitToMargins(p, &b, c.Band, c.Margins(p));
         }},
        {"paper size", Qt::Key_T, none, false,
         [](TDibGraphic& p, const TContext&) {
             TDibGraphic b;
             SetPaperSize(p, &b, 210, 297, true, false);
         }},
        {"enlarge", Qt::Key_B, none, false, [](TDibGraphic& p, const TContext& c) { TDibGraphic b; ZoomImage(p, &b, c.Settings.ScalePercent, true); }},
        {"shrink", Qt::Key_N, none, false, [](TDibGraphic& p, const TContext& c) { TDibGraphic b; ZoomImage(p, &b, c.Settings.ScalePercent, false); }},
        {"quarter turn left", Qt::Key_1, none, false, [](TDibGraphic& p, const TContext&) { Quarter(p, 270); }},
        {"quarter turn right", Qt::Key_2, none, false, [](TDibGraphic& p, const TContext&) { Quarter(p, 90); }},
        {"half turn", Qt::Key_3, none, false, [](TDibGraphic& p, const TContext&) { Quarter(p, 180); }},
        {"rotate right", Qt::Key_R, none, false,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             if (p.ImageFormat() == pxBilevel) {
                 b.Assign(&p);
                 RotateBWAngleWhite(b, p, false, 45.0, c.Settings.RotateAngle);
             } else {
                 RotateImage(p, &b, false, c.Settings.RotateAngle);
             }
         }},
        {"to grey", Qt::Key_Slash, none, false,
         [](TDibGraphic& p, const TContext&) {
             TConvertToGrayTransform t;
             t.SetFormat(pxRgb24);
             // Only 24-bit pages change: for the others the command is expected to leave the page
             // as it is.
             if (p.ImageFormat() == pxRgb24) t.Apply(p);
         }},
        {"move right", Qt::Key_D, none, false,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             // The move distance, in millimetres, becomes pixels at the page's resolution: X for a
             // move right, Y for a move up.
             ShiftImage(p, &b, 1, MmToPixels(p, {c.Settings.MoveDistance, c.Settings.MoveDistance}).X);
         }},
        {"move up", Qt::Key_W, none, false,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             ShiftImage(p, &b, -2, MmToPixels(p, {c.Settings.MoveDistance, c.Settings.MoveDistance}).Y);
         }},
        {"erase inside the band", Qt::Key_X, ctrl, true,
         [](TDibGraphic& p, const TContext& c) {
             p.Canvas().BrushColor = kWhite;
             p.Canvas().FillRect(c.Band);
         }},
        {"erase outside the band", Qt::Key_Z, ctrl, true,
         [](TDibGraphic& p, const TContext& c) {
             TDibGraphic b;
             CenterRect(p, b, c.Band);
         }},
    };
    return cases;
}

class ViewTransCommandsTest : public ::testing::Test {
protected:
    // Per-test temporary folder; the fixture's other members record message boxes and hold the
    // window.
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::unique_ptr<TFViewTrans> w;

    // The settings folder under the generic config location is removed so each test starts from
    // defaults, and the folder chooser is answered at once with an empty string, so no dialog
    // waits.
    void SetUp() override {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        fs::remove_all(fs::path(config.toStdString()) / "Norvale");
        SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
    }
    void TearDown() override {
        // The window is destroyed before the folder hook is cleared.
        w.reset();
        SetSelectFolderHook(nullptr);
    }

    void Open(const std::vector<std::string>& files) {
        w = std::make_unique<TFViewTrans>();
        w->resize(1000, 760);
        w->show();
        QApplication::setActiveWindow(w.get());
        w->AddFiles(files);  // no save folder: the overwrite warning, answered; nothing is saved here
        // Clearing the recorded boxes after loading leaves only the messages of the test's own
        // actions.
        boxes.Texts.clear();
        QApplication::processEvents();
    }

    TImageScrollBox& Left() const { return *w->ImageScrollBox1; }
    TDibGraphic& Page() const { return w->ImageScrollBox1->Graphic(); }

    // Every key goes to the file list, ListBox1, through which the window's shortcuts are expected
    // to act.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w->ListBox1, key, mods); }

    void Mouse(QEvent::Type type, QPoint picture, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* target = Left().viewport();
        // Picture coordinates become viewport coordinates by adding the picture's offset in the
        // pane.
        const QPointF p(picture.x() + Left().PictureLeft(), picture.y() + Left().PictureTop());
        QMouseEvent event(type, p, target->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // A drag on the left pane in picture coordinates.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        // Press, a move halfway, a move to the end and a release; the moves carry the held button
        // as a real drag would.
        Mouse(QEvent::MouseButtonPress, from, button, button);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button);
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // The band drawn as the operator would, then what the command will see of it.
    TRect DrawBand(TContext& c) {
        // The band runs from (40, 60) to (170, 230) in picture coordinates; GetBandImageRect gives
        // it in image pixels.
        Drag({40, 60}, {170, 230});
        const TRubberbandMouseHandler& band = *w->LeftRubberband;
        EXPECT_TRUE(band.BandVisible());
        c.Band = band.GetBandImageRect();
        c.Regions = {c.Band};  // as a kept region the band covers what it covers for Ctrl+X
        return c.Band;
    }
};

TEST_F(ViewTransCommandsTest, EachCommandChangesThePageAsItsRoutineAndEscGivesItBack) {
    LUMI_REQUIRE_CORPUS();
    const fs::path scans = test::CorpusDir() / "scans";
    const std::vector<std::string> files = {(scans / "feyn.tif").string(), (scans / "1555.007.jpg").string(),
                                            (scans / "jpeg-coded.tif").string()};
    Open(files);
    int changed = 0;
    for (std::size_t file = 0; file < files.size(); ++file) {
        for (const TCommandCase& k : Cases()) {
            SCOPED_TRACE(testing::Message() << fs::path(files[file]).filename() << ": " << k.Name);
            // Each case starts from the first file on the left pane and must find a page there.
            w->GoToFile(0);
            QApplication::processEvents();
            ASSERT_FALSE(Page().IsEmpty());
            TDibGraphic original, expected;
            original.Assign(&Page());
            TContext c;
            // Settings are read before the key so the expected routine gets the values the window
            // will use.
            c.Settings = w->CurrentSettings();
            c.Shift = k.Mods & Qt::ShiftModifier;
            // The band is drawn on the shown page before the skew is measured and before the key
            // is sent.
            if (k.WithBand) DrawBand(c);
            {
                TDibGraphic work;
                // Skew is measured on the full-size original, as the window is expected to measure
                // it; the scratch page is freed at the end of the block.
                c.SkewAngle = MeasureSkew(original, &work);
            }
            expected.Assign(&original);
            k.Expect(expected, c);

            Key(k.Key, k.Mods);
            // After the key the page must equal the routine's result on the copy, bit for bit.
            EXPECT_TRUE(SamePage(Page(), expected));
            // Counts the cases whose routine changes the page at all; the final check needs more
            // than 55 of them.
            if (!SamePage(expected, original)) ++changed;
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is off again";
            // The busy cursor count must fall back to zero after every command.
            EXPECT_EQ(TBusyCursor::Count(), 0);
            // The streamed message is evaluated only when the check fails, so front() is read only
            // when a box was recorded.
            EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
            boxes.Texts.clear();

            // When the command left the band visible, the first Esc removes it and the second
            // undoes the command.
            if (w->LeftRubberband->BandVisible()) Key(Qt::Key_Escape);  // the band first
            Key(Qt::Key_Escape);
            EXPECT_TRUE(SamePage(Page(), original)) << "Esc gives the page back exactly";
        }
        w->GoToFile(1);
    }
    // 26 cases on each of three files: more than 55 of the 78 must change the page.
    EXPECT_GT(changed, 55) << "the cases change their pages (a few, like grey on 1-bit, leave them)";
}

// Z at a zoom that shows the whole page straightens it as well as at full size: the skew is measured on
// the page, not on the small display copy. A scan skewed by almost 3 degrees, lines written across and
// down the page (the second measured a quarter turn on), and in a full-screen editor.
TEST_F(ViewTransCommandsTest, DeskewAtFitZoomStraightensThePage) {
    LUMI_REQUIRE_CORPUS();
    TTiffGraphic scan;
    scan.LoadFromFile((test::CorpusDir() / "scans" / "feyn.tif").string());
    TTiffGraphic turned;
    RotateBWAngleWhite(scan, turned, false, 15.0, 2.0f);  // feyn's own skew was about -0.9 degrees
    TTiffGraphic down;
    down.Assign(&turned);
    // The down copy is turned a quarter so its lines run down the page; the skew lambda turns it
    // back by 90 before measuring.
    Quarter(down, 270.0);
    const TSaveSettings save;
    SaveTiffPages(1, [&](int) -> TDibGraphic& { return turned; }, dir.File("across.tif"), save);
    SaveTiffPages(1, [&](int) -> TDibGraphic& { return down; }, dir.File("down.tif"), save);
    Open({dir.File("across.tif"), dir.File("down.tif")});

    for (const int direction : {100, 200}) {
        SCOPED_TRACE(testing::Message() << "writing direction " << direction);
        // Direction 100 takes the first file, 200 the second.
        w->GoToFile(direction == 100 ? 0 : 1);
        w->SetWritingDirection(direction);
        Left().SetZoomMode(zmFullPage);
        QApplication::processEvents();
        // Below 30 % the whole page is in the pane, so the display copy is much smaller than the
        // page.
        ASSERT_LT(Left().ZoomPercent(), 30.0f) << "the whole page in the pane";
        TDibGraphic measured, work;
        // Measures the page as it is now, turning the down page a quarter first so both files are
        // measured across their lines.
        const auto skew = [&] {
            measured.Assign(&Page());
            if (direction == 200) Quarter(measured, 90.0);
            return MeasureSkew(measured, &work);
        };
        ASSERT_LT(skew(), -2.5f) << "turned first";
        Key(Qt::Key_Z);
        // After Z the page must be straight within 0.15 degrees, as at full size.
        EXPECT_NEAR(skew(), 0.0f, 0.15f);
    }

    // The same in full-screen editor 1, which shows the whole page.
    SaveTiffPages(1, [&](int) -> TDibGraphic& { return turned; }, dir.File("editor.tif"), save);
    Open({dir.File("editor.tif")});
    w->SetWritingDirection(100);
    // The full-screen editor opens on the current page; the window is then made active so Z
    // reaches it.
    w->Action(C::cmdFullScreen1)->trigger();
    ASSERT_NE(w->FFullScreen, nullptr);
    QApplication::setActiveWindow(w->FFullScreen);
    QApplication::processEvents();
    TImageScrollBox& editor = w->FFullScreen->PageView();
    ASSERT_LT(editor.ZoomPercent(), 30.0f);
    TDibGraphic work;
    ASSERT_LT(MeasureSkew(editor.Graphic(), &work), -2.5f);
    // Triggering the window's deskew action is expected to act on the open editor's page, not on
    // the pane behind it.
    w->Action(C::cmdDeskew)->trigger();  // Z, acting on the editor's page while it is open
    QApplication::processEvents();
    EXPECT_NEAR(MeasureSkew(editor.Graphic(), &work), 0.0f, 0.15f);
    w->FFullScreen->close();
    QApplication::processEvents();
}

TEST_F(ViewTransCommandsTest, EscLadderPolygonBandUndoReload) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    TDibGraphic original;
    original.Assign(&Page());

    // Key 2, a quarter turn right, is snapshotted; key 3, a half turn, becomes the command Esc
    // undoes later.
    Key(Qt::Key_2);
    TDibGraphic turned;
    turned.Assign(&Page());
    Key(Qt::Key_3);
    // An open polygon goes first, and only it.
    Click({50, 50});
    Click({150, 60});
    ASSERT_TRUE(w->LeftRubberband->HasPolygon());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w->LeftRubberband->HasPolygon());
    EXPECT_EQ(Page().Width(), turned.Width());
    // Then a band, and only it.
    TContext c;
    DrawBand(c);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w->LeftRubberband->BandVisible());
    // Removing the band leaves the undo copy of the half turn in place.
    EXPECT_FALSE(w->PageCommands().UndoBuffer.IsEmpty());
    // Then the last command, then the file.
    Key(Qt::Key_Escape);
    // The third Esc undoes the half turn, giving back the page as it was after key 2.
    EXPECT_TRUE(SamePage(Page(), turned));
    Key(Qt::Key_Escape);
    // The fourth Esc, with nothing left to undo, reloads the file: the page before both turns,
    // with the file name kept.
    EXPECT_TRUE(SamePage(Page(), original));
    EXPECT_FALSE(Left().FileName().empty());
}

TEST_F(ViewTransCommandsTest, EscStillUndoesAfterAPolygonMeetsABandShownByACommand) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    Drag({30, 40}, {70, 90});
    // Y adds the dragged band as a fixed area, so key 4 has one to select.
    Key(Qt::Key_Y);  // one fixed area for the key 4
    TDibGraphic picture;
    picture.NewImage(30, 20, pxRgb24, nullptr, 300, 300);
    picture.Fill(kBlack);
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        bool KeepsUndo;  // the command keeps its own undo copy (the page as it was just before it)
    } commands[] = {
        {"select all", Qt::Key_A, Qt::ControlModifier, false},
        {"paste", Qt::Key_V, Qt::ControlModifier, true},
        {"fixed area", Qt::Key_4, Qt::NoModifier, false},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.Name);
        w->GoToFile(0);
        TDibGraphic original;
        original.Assign(&Page());
        // The quarter turn leaves an undo copy, so the second Esc below shows whether the command
        // kept or replaced it.
        Key(Qt::Key_2);  // a command that keeps the undo copy
        TDibGraphic turned;
        turned.Assign(&Page());
        // A 30 x 20 black picture on the clipboard gives Ctrl+V something to paste.
        AssignToClipboard(picture);

        Click({60, 70});  // a polygon opens
        ASSERT_TRUE(w->LeftRubberband->HasPolygon());
        // Each command shows a band, which must close the open polygon.
        Key(command.Key, command.Mods);
        ASSERT_TRUE(w->LeftRubberband->BandVisible());
        EXPECT_FALSE(w->LeftRubberband->HasPolygon()) << "the band ends the polygon, corners and all";
        // Moving away and back next to the first corner must not bring the closed polygon back.
        Mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseMove, {61, 71}, Qt::NoButton, Qt::NoButton);
        EXPECT_FALSE(w->LeftRubberband->HasPolygon());

        Key(Qt::Key_Escape);  // the band (and a paste in it) first
        EXPECT_FALSE(w->LeftRubberband->BandVisible());
        Key(Qt::Key_Escape);  // then the undo copy
        // A paste keeps the page just before it, the turned page; select all and fixed area keep
        // none, so the file's page comes back.
        EXPECT_TRUE(SamePage(Page(), command.KeepsUndo ? turned : original)) << "Esc gives the page back";

        // And a polygon opened afterwards is still one Esc away from gone.
        Click({60, 70});
        // A new polygon after all this is removed by a single Esc.
        ASSERT_TRUE(w->LeftRubberband->HasPolygon());
        Key(Qt::Key_Escape);
        EXPECT_FALSE(w->LeftRubberband->HasPolygon());
    }
}

// Select all, then Shift+X: the band, kept as a region by the Shift key, takes in every pixel of the
// page, the last column and row too, at every zoom; a speck in each corner goes.
TEST_F(ViewTransCommandsTest, SelectAllThenShiftXCleansTheWholePage) {
    const std::string file = dir.File("specks.tif");
    {
        TTiffGraphic page;
        page.NewImage(2400, 3200, pxBilevel, nullptr, 300, 300);
        page.Canvas().FillRect({0, 0, 2400, 3200});
        // One black speck in each corner, the last column and row included.
        for (auto [x, y] : {std::pair{0, 0}, {2399, 0}, {0, 3199}, {2399, 3199}}) page.SetPixel(x, y, kBlack);
        TSaveSettings settings;
        SaveTiffPages(1, [&](int) -> TDibGraphic& { return page; }, file, settings);
    }
    Open({file});
    // Zoom 0 keeps the fitted zoom the pane starts with; 25 and 12.5 are set on the pane.
    for (float zoom : {0.0f, 25.0f, 12.5f}) {  // 0: the fitted zoom the pane starts with
        SCOPED_TRACE(zoom);
        w->GoToFile(0);
        QApplication::processEvents();
        if (zoom > 0) Left().SetZoomPercent(zoom);
        // Going back to the file restores the bottom-right speck that the previous zoom's pass
        // removed.
        ASSERT_EQ(Page().GetPixel(2399, 3199), kBlack);
        Key(Qt::Key_A, Qt::ControlModifier);
        // Select all makes the band the whole page; Shift+X keeps it as a region and despeckles
        // inside it.
        Key(Qt::Key_X, Qt::ShiftModifier);
        for (auto [x, y] : {std::pair{0, 0}, {2399, 0}, {0, 3199}, {2399, 3199}})
            EXPECT_EQ(Page().GetPixel(x, y), kWhite) << x << ", " << y;
    }
}

TEST_F(ViewTransCommandsTest, MouseModesCycleAndEraseWhatWasDragged) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    EXPECT_EQ(w->MouseMode(), mmSelect);
    const std::pair<TMouseMode, C> cycle[] = {
        {mmEraseOutside, C::cmdMouseEraseOutside}, {mmEraseInside, C::cmdMouseEraseInside}, {mmSelect, C::cmdMouseSelect}};
    for (auto [mode, item] : cycle) {
        // Alt steps the mouse mode from select to erase outside, to erase inside, back to select;
        // the menu item of the mode is checked each time.
        Key(Qt::Key_Alt);
        EXPECT_EQ(w->MouseMode(), mode);
        EXPECT_TRUE(w->Action(item)->isChecked());
        // The erase modes set an application-wide override cursor, which select removes.
        EXPECT_EQ(QApplication::overrideCursor() != nullptr, mode != mmSelect) << "the erase cursor is application-wide";
    }

    // A right click steps the mode and erases nothing.
    TDibGraphic original;
    original.Assign(&Page());
    w->SetMouseMode(mmEraseInside);
    // A right click in erase inside steps to the next mode, select, without erasing.
    Click({80, 80}, Qt::RightButton);
    EXPECT_EQ(w->MouseMode(), mmSelect);
    EXPECT_TRUE(SamePage(Page(), original));

    // Erase inside: the dragged band is white at once.
    w->SetMouseMode(mmEraseInside);
    TContext c;
    Drag({40, 60}, {170, 230});
    // In erase inside the band is used at once, so none stays on screen.
    EXPECT_FALSE(w->LeftRubberband->BandVisible()) << "the band is consumed";
    TDibGraphic expected;
    expected.Assign(&original);
    {
        // The band is mapped to image pixels the way the pane maps it, from the current image and
        // display sizes.
        const TSize image{Page().Width(), Page().Height()}, display{Left().DisplayWidth(), Left().DisplayHeight()};
        TBand band;
        band.X1 = 40, band.Y1 = 60, band.X2 = 170, band.Y2 = 230;
        const TRect r = BandImageRect(band, image, display);
        expected.Canvas().FillRect(r);
    }
    EXPECT_TRUE(SamePage(Page(), expected));
    // Esc undoes the erase, giving the original page back.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(SamePage(Page(), original));

    // Erase outside: only the band's content is kept, centred.
    w->SetMouseMode(mmEraseOutside);
    Drag({40, 60}, {170, 230});
    {
        const TSize image{Page().Width(), Page().Height()}, display{Left().DisplayWidth(), Left().DisplayHeight()};
        TBand band;
        band.X1 = 40, band.Y1 = 60, band.X2 = 170, band.Y2 = 230;
        const TRect r = BandImageRect(band, image, display);
        expected.Assign(&original);
        TDibGraphic b;
        // Erase outside keeps only the band's content, centred on the page.
        CenterRect(expected, b, r);
    }
    EXPECT_TRUE(SamePage(Page(), expected));
    w->SetMouseMode(mmSelect);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Ctrl+X and Ctrl+Z act only in mmSelect.
    Key(Qt::Key_Escape);
    w->SetMouseMode(mmEraseInside);
    w->LeftRubberband->SelectAll();
    TDibGraphic before;
    before.Assign(&Page());
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePage(Page(), before));
    w->SetMouseMode(mmSelect);
}

TEST_F(ViewTransCommandsTest, ClosedPolygonErasesInsideOrOutside) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    // Clicking the four corners and then the first again closes the polygon.
    const std::vector<QPoint> corners = {{60, 60}, {220, 70}, {200, 260}, {70, 240}};
    for (TMouseMode mode : {mmSelect, mmEraseOutside}) {
        SCOPED_TRACE(mode);
        w->GoToFile(0);
        w->SetMouseMode(mode);
        TDibGraphic original;
        original.Assign(&Page());
        for (QPoint p : corners) Click(p);
        std::vector<TPoint> points;
        // The image points are taken while the polygon is still open, to draw the expected result
        // with the same corners.
        for (QPoint p : corners) points.push_back(w->LeftRubberband->ImagePoint({p.x(), p.y()}));
        Click(corners.front());  // closes it
        EXPECT_FALSE(w->LeftRubberband->HasPolygon());
        TDibGraphic expected;
        expected.Assign(&original);
        if (mode == mmSelect) {
            // In select mode a closed polygon whitens its inside: a white polygon drawn on the
            // copy.
            expected.Canvas().PenColor = kWhite;
            expected.Canvas().Polygon(points);
        } else {
            TDibGraphic mask;
            mask.NewImage(expected.Width(), expected.Height(), pxBilevel, nullptr, 300, 300);
            mask.Canvas().FillRect({0, 0, mask.Width(), mask.Height()});
            mask.Canvas().BrushColor = kBlack;
            mask.Canvas().Polygon(points);
            // The mask is white outside the polygon and black inside; SrcPaint ORs it onto the
            // page, so outside becomes white and inside keeps its pixels.
            expected.Canvas().BitBlt(0, 0, mask.Width(), mask.Height(), mask, 0, 0, TRasterOp::SrcPaint);
        }
        EXPECT_TRUE(SamePage(Page(), expected));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(SamePage(Page(), original));
    }
    w->SetMouseMode(mmSelect);
}

TEST_F(ViewTransCommandsTest, CopyPasteThroughTheClipboard) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    QApplication::clipboard()->clear();
    TDibGraphic original;
    original.Assign(&Page());
    // With an empty clipboard Ctrl+V makes no floating paste.
    Key(Qt::Key_V, Qt::ControlModifier);  // nothing on the clipboard: nothing happens
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());

    TContext c;
    DrawBand(c);
    Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(QApplication::clipboard()->image().isNull());
    // The clipboard picture is as wide as the band in image pixels.
    EXPECT_EQ(QApplication::clipboard()->image().width(), c.Band.Width()) << "the band's part, its last column included";
    // Ctrl+C is expected to leave the undo copy empty.
    EXPECT_TRUE(w->PageCommands().UndoBuffer.IsEmpty()) << "the copy uses up the undo copy";

    // The menu item both chooses opaque pasting and pastes at once, so a floating picture appears
    // and the item is checked.
    w->RunCommand(C::cmdPasteOpaque);  // the menu item sets the mode and pastes at once
    EXPECT_FALSE(w->LeftRubberband->FloatGraphic().IsEmpty());
    EXPECT_FALSE(w->LeftRubberband->TransparentPaste);
    EXPECT_TRUE(w->Action(C::cmdPasteOpaque)->isChecked());

    // A command turning the band into a region first writes the paste: no old paste comes back later.
    Key(Qt::Key_X, Qt::ShiftModifier);
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
    TContext again;
    DrawBand(again);
    EXPECT_TRUE(w->LeftRubberband->FloatGraphic().IsEmpty());
}

TEST_F(ViewTransCommandsTest, FixedAreasAddStepClearAndErase) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    for (int i = 0; i < 3; ++i) {
        // Three 40 x 50 bands, 60 pixels apart, each added as a fixed area by Y.
        Drag({30 + 60 * i, 40}, {70 + 60 * i, 90});
        Key(Qt::Key_Y);
    }
    EXPECT_EQ(w->ImageScrollBox1->FixedAreas().size(), 3u);
    // Adding an area puts it in both panes' lists.
    EXPECT_EQ(w->ImageScrollBox2->FixedAreas().size(), 3u) << "every view's list";
    EXPECT_FALSE(w->LeftRubberband->BandVisible());

    // X uses the selection and resets the area cursor, so 4 then selects index 0 and 5 steps from
    // there to 2, the last of three.
    Key(Qt::Key_X);  // a command that used the selection: the cursor starts again
    Key(Qt::Key_4);
    EXPECT_EQ(w->FixedAreaIndex, 0);
    EXPECT_TRUE(w->LeftRubberband->BandVisible());
    Key(Qt::Key_5);
    EXPECT_EQ(w->FixedAreaIndex, 2);

    // Clearing resets the cursor: after two new areas, 5 selects the last of them, not a stale index.
    Key(Qt::Key_Escape);
    // Ctrl+Y clears the areas and sets the index to -1.
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->FixedAreaIndex, -1);
    for (int i = 0; i < 2; ++i) {
        Drag({30 + 60 * i, 140}, {70 + 60 * i, 190});
        Key(Qt::Key_Y);
    }
    // From -1, with two new areas, 5 selects index 1, the last of them.
    Key(Qt::Key_5);
    EXPECT_EQ(w->FixedAreaIndex, 1);
    EXPECT_TRUE(boxes.Texts.empty());

    // Y without a band whites every fixed area.
    Key(Qt::Key_Escape);
    // Y with no band whitens every fixed area; every seventh pixel of each is checked for index 1.
    Key(Qt::Key_Y);
    for (const TRect& r : w->ImageScrollBox1->FixedAreas())
        for (int y = r.Top; y < r.Bottom; y += 7)
            for (int x = r.Left; x < r.Right; x += 7) ASSERT_EQ(Page().GetPixelIndex(x, y), 1u) << x << "," << y;
}

TEST_F(ViewTransCommandsTest, PaperKindFromTheMenuTakesItsSizeAndAnOversizedPageIsRefused) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    TEnvSettings s = w->CurrentSettings();
    // The paper size is set to 2480 x 3508 under kind 60 before the A5 item is chosen.
    s.PaperKind = 60;  // pixels
    s.PaperWidth = 2480;
    s.PaperHeight = 3508;
    w->ApplyOptions(s);
    w->RunCommand(C::cmdPaperA5);
    // The A5 item sets 148 x 210, the values MmToPixels converts below as millimetres.
    EXPECT_EQ(w->CurrentSettings().PaperWidth, 148);
    EXPECT_EQ(w->CurrentSettings().PaperHeight, 210);
    EXPECT_TRUE(w->Action(C::cmdPaperSize)->toolTip().endsWith("A5"));
    Key(Qt::Key_T);
    // T sets the page to A5 at the page's own resolution.
    EXPECT_EQ(Page().Width(), MmToPixels(Page(), {148, 210}).X);
    EXPECT_EQ(Page().Height(), MmToPixels(Page(), {148, 210}).Y);

    // A page the image model cannot hold: refused with a message, nothing changed, cursor back.
    s = w->CurrentSettings();
    s.PaperKind = 60;
    // A size this large is expected to be refused with one message box.
    s.PaperWidth = 200000;
    s.PaperHeight = 200000;
    w->ApplyOptions(s);
    TDibGraphic before, undo;
    before.Assign(&Page());
    undo.Assign(&w->PageCommands().UndoBuffer);
    Key(Qt::Key_T);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("Invalid paper size"), std::string::npos);
    EXPECT_TRUE(SamePage(Page(), before));
    // The undo copy is compared with one taken before the key, so the refusal must not touch it.
    EXPECT_TRUE(SamePage(w->PageCommands().UndoBuffer, undo)) << "the undo copy is untouched";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(TBusyCursor::Count(), 0);
}

TEST_F(ViewTransCommandsTest, PressOnTheStripStartsABandAtThePageLeftEdge) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    // The strip is found by its object name; ASSERT stops the test if it is absent.
    auto* strip = w->findChild<QWidget*>(QStringLiteral("Label10"));
    ASSERT_NE(strip, nullptr);
    QWidget* viewport = Left().viewport();
    // The press is 2 pixels into the strip, at the height of viewport row 80, mapped through the
    // window into strip coordinates.
    const QPoint pressAt(2, viewport->mapTo(w.get(), QPoint(0, 80)).y() - strip->mapTo(w.get(), QPoint(0, 0)).y());
    // The drag ends inside the viewport at (150, 200), reached from the strip through global
    // coordinates.
    const QPoint end = viewport->mapToGlobal(QPoint(150, 200));
    auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(strip, QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
    send(strip, QEvent::MouseMove, strip->mapFromGlobal(end), Qt::LeftButton);
    send(strip, QEvent::MouseButtonRelease, strip->mapFromGlobal(end), Qt::NoButton);
    ASSERT_TRUE(w->LeftRubberband->BandVisible());
    // The band starts at the page's left edge both on the display and in image pixels.
    EXPECT_EQ(w->LeftRubberband->GetBand().Left, 0);
    EXPECT_EQ(w->LeftRubberband->GetBandImageRect().Left, 0);
}

TEST_F(ViewTransCommandsTest, ReleaseTakesTheMarginsFromTheOutlineAndWheelFollows) {
    LUMI_REQUIRE_CORPUS();
    Open({(test::CorpusDir() / "scans" / "feyn.tif").string()});
    // Release with a band enables the line extension; without one it does not.
    Drag({40, 60}, {170, 230});
    // A release with a band enables the line extension; a click with no band disables it again.
    EXPECT_TRUE(w->Action(C::cmdLineExtension)->isEnabled());
    Click({300, 300});
    EXPECT_FALSE(w->Action(C::cmdLineExtension)->isEnabled());
    Key(Qt::Key_Escape);

    // The outline, moved on the left pane, becomes the margins and the right pane's outline.
    TRect outline = w->ImageScrollBox1->Outline();
    // The outline moves 7 pixels; the next release takes the margins from it and passes it to the
    // right pane.
    outline.Left += 7;
    w->ImageScrollBox1->SetOutline(outline);
    Click({300, 300});
    Key(Qt::Key_Escape);
    EXPECT_EQ(w->CurrentSettings().MarginLeft, outline.Left);
    EXPECT_EQ(w->ImageScrollBox2->Outline(), outline);

    // The wheel at 100 %: over the active pane a page down, the other pane follows.
    w->RunCommand(C::cmdZoomOriginal);
    QApplication::processEvents();
    QWidget* viewport = Left().viewport();
    const QPoint at = viewport->rect().center();
    // The cursor is placed over the pane's centre as well, where the wheel event is sent.
    QCursor::setPos(viewport->mapToGlobal(at));
    // An angle delta of -120 is one notch of the wheel toward the user, a scroll down.
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(Left().VertScrollPos(), 0);
    // The right pane is checked only when it has a page to scroll.
    if (!w->ImageScrollBox2->Graphic().IsEmpty()) {
        EXPECT_EQ(w->ImageScrollBox2->VertScrollPos(), Left().VertScrollPos()) << "the other pane follows";
    }
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

TEST(ViewTransToolOpeners, EmptyListWarnsAndOpensNothing) {
    test::TMsgBoxRecorder boxes;
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    for (auto [key, mods] : {std::pair{Qt::Key_U, Qt::KeyboardModifiers(Qt::NoModifier)},
                             std::pair{Qt::Key_U, Qt::KeyboardModifiers(Qt::ControlModifier)},
                             std::pair{Qt::Key_I, Qt::KeyboardModifiers(Qt::ControlModifier)}})
        QTest::keyClick(w.ListBox1, key, mods);
    w.RunCommand(TCommandId::cmdConvertFiles);
    w.RunCommand(TCommandId::cmdPageNumbers);
    // Three keys and two menu commands give five boxes, all with the same text.
    EXPECT_EQ(boxes.Texts, std::vector<std::string>(5, "작업할 파일을 선택하세요."));
    // No modal window is left open after the warnings.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace lumi
