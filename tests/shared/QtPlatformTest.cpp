// The Qt side of the platform layer, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/qt/QtMsgBox.h"
#include "platform/qt/QtPlatform.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

// Counts the pixels whose coverage is above 128, that is more than half covered, in the columns
// from `from` up to but not including `to`, over every row.
int CoveredPixels(const TTextMask& mask, int from, int to) {
    int n = 0;
    for (int y = 0; y < mask.Height; ++y)
        for (int x = from; x < to; ++x) n += mask.At(x, y) > 128;
    return n;
}

TEST(QtPlatformTest, InstallsItselfAndTheBusyCursor) {
    {
        // While the install object lives, Platform() is the Qt platform. When it ends, the
        // headless platform is back, as the checks after the block show.
        TQtPlatformInstall install;
        EXPECT_EQ(&Platform(), &install.Platform());
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // The reported DPI is the screen's logical DPI rounded to the nearest whole number.
        EXPECT_EQ(Platform().ScreenLogicalDpiX(), std::lround(screen->logicalDotsPerInchX()));
        EXPECT_EQ(Platform().ScreenLogicalDpiY(), std::lround(screen->logicalDotsPerInchY()));

        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        {
            // Constructing the scope sets the wait cursor as the application's override, and
            // destroying it removes it.
            TBusyCursorScope outer;
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // A nested scope adds no second override, so once both end no override is left.
            TBusyCursorScope inner;  // nesting sets it once
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(Platform().ScreenLogicalDpiX(), 96);  // headless again
    // With no Qt platform installed, a busy scope changes no cursor.
    TBusyCursorScope busy;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtPlatformTest, ProcessMessagesRunsPendingEvents) {
    TQtPlatform platform;
    bool ran = false;
    // A zero-delay single shot is only queued, so ran stays false until pending events are
    // processed.
    QTimer::singleShot(0, [&] { ran = true; });
    platform.ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(QtPlatformTest, TimerFiresFromTheEventLoop) {
    TQtPlatform platform;
    auto timer = platform.CreateTimer();
    int fired = 0;
    timer->SetOnTimer([&] {
        // Stopping inside the third callback ends the wait loop below, so fired must come out
        // exactly 3.
        if (++fired == 3) timer->Stop();
    });
    timer->SetInterval(5);
    EXPECT_EQ(timer->Interval(), 5);
    // A new timer is disabled until Start, even after its interval and handler are set.
    EXPECT_FALSE(timer->Enabled());
    timer->Start();
    EXPECT_TRUE(timer->Enabled());
    QElapsedTimer clock;
    clock.start();
    while (timer->Enabled() && clock.elapsed() < test::kHangMs) platform.ProcessMessages();
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->Enabled());
}

TEST(QtPlatformTest, TextBecomesACoverageMaskOfTheCellHeight) {
    TQtPlatform platform;
    TFontSpec font;
    font.PixelHeight = 40;
    // The mask holds one byte of coverage per pixel, Width times Height bytes. Its height is the
    // font's pixel height, whatever the glyphs are.
    const TTextMask mask = platform.TextRasterizer().Render(font, "가나 Ab");
    EXPECT_EQ(mask.Height, 40);
    ASSERT_GT(mask.Width, 60);
    ASSERT_EQ(mask.Coverage.size(), static_cast<std::size_t>(mask.Width) * mask.Height);
    // Hangul glyphs are drawn (the font has them), with smooth edges.
    EXPECT_GT(CoveredPixels(mask, 0, mask.Width / 3), 40);
    // Values strictly between 0 and 255 can only come from antialiased edges.
    const bool partial = std::any_of(mask.Coverage.begin(), mask.Coverage.end(), [](auto c) { return c > 0 && c < 255; });
    EXPECT_TRUE(partial);

    // Wider text, wider mask; bold covers more; an empty line is empty.
    const TTextMask longer = platform.TextRasterizer().Render(font, "가나 Ab 가나 Ab");
    // Doubling the text must more than grow the width by half: a mask 100 wide must give one over
    // 150.
    EXPECT_GT(longer.Width, mask.Width * 3 / 2);
    font.Bold = true;
    const TTextMask bold = platform.TextRasterizer().Render(font, "가나 Ab");
    EXPECT_GT(CoveredPixels(bold, 0, bold.Width), CoveredPixels(mask, 0, mask.Width));
    const TTextMask empty = platform.TextRasterizer().Render(font, "");
    EXPECT_EQ(empty.Width, 0);
    EXPECT_EQ(empty.Height, 40);
    // A pixel height of 0 renders nothing, whatever the text.
    font.PixelHeight = 0;
    EXPECT_EQ(platform.TextRasterizer().Render(font, "x").Width, 0);
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// A full-screen editor is a modal window that stays on top: a box shown while it is up must stand over it,
// whichever window is active then.
TEST(QtMessageBoxTest, StandsOverTheModalWindowThatIsUp) {
    // The main window stays active while the modal editor is up, so the message box cannot just
    // take the active window as its owner.
    QWidget mainWindow;
    mainWindow.show();
    QDialog editor(&mainWindow);
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    QApplication::setActiveWindow(&mainWindow);
    QWidget* owner = nullptr;
    // The box blocks inside QtMessageBox. This zero-delay timer, queued before the call, runs in
    // the box's own event loop, records the parent of the visible box and accepts it so the call
    // returns.
    QTimer::singleShot(0, [&owner] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                owner = box->parentWidget();
                box->accept();
            }
    });
    QtMessageBox("저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.", 0);
    EXPECT_EQ(owner, &editor);
}

}  // namespace
}  // namespace lumi
