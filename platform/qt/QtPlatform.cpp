/*
 * Implements the Qt side of the platform interface: the primary screen's dpi, a timer that
 * forwards QTimer timeouts to a stored handler, text rendering into 8-bit coverage masks, the
 * event pump and the busy cursor. Each entry point that needs a GUI first checks that the
 * application object is a QGuiApplication and otherwise falls back: 96 dpi, a mask with no pixels,
 * or no cursor change. That check lets the same code run in a process without a GUI.
 * TQtPlatformInstall registers a TQtPlatform and the busy-cursor hook when constructed, and
 * removes both in reverse order when destroyed.
 */
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace lumi {

namespace {

// Null when there is no application object or it is only a QCoreApplication, so screen queries are
// made only under a GUI application.
const QScreen* PrimaryScreen() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::primaryScreen();
}

// Rounds to the nearest whole dpi, so 95.6 gives 96 and 143.9 gives 144; a result of 0 or below,
// such as 0.4 rounding to 0, falls back to 96.
int DpiOr96(double dpi) {
    const long rounded = std::lround(dpi);
    return rounded > 0 ? static_cast<int>(rounded) : 96;
}

// Largest mask we render; a longer line is cut at the right.
constexpr int kMaxMaskSide = 32767;
// Cap on width times height of a mask (2^26 = 67,108,864 coverage bytes); Render divides it by the
// height to get the width limit.
constexpr long long kMaxMaskPixels = 1LL << 26;

}  // namespace

// --- TQtTimer ---------------------------------------------------------------------------------------

TQtTimer::TQtTimer() {
    // One second until SetInterval is called.
    timer_.setInterval(1000);
    // The lambda captures this, which holds because the QTimer is a member and goes with the
    // object; a timeout with no handler set does nothing.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (handler_) handler_();
    });
}

void TQtTimer::SetInterval(int milliseconds) { timer_.setInterval(milliseconds); }
int TQtTimer::Interval() const { return timer_.interval(); }
void TQtTimer::Start() { timer_.start(); }
void TQtTimer::Stop() { timer_.stop(); }
bool TQtTimer::Enabled() const { return timer_.isActive(); }
// Replaces any earlier handler; an empty function makes later timeouts no-ops.
void TQtTimer::SetOnTimer(std::function<void()> handler) { handler_ = std::move(handler); }

// --- TQtTextRasterizer -------------------------------------------------------------------------------

TTextMask TQtTextRasterizer::Render(const TFontSpec& fontSpec, const std::string& text) const {
    // Height starts as PixelHeight clamped at 0; Width stays 0 and Coverage empty on the early
    // return below.
    TTextMask mask;
    mask.Height = std::max(fontSpec.PixelHeight, 0);
    // QFont and QPainter need a GUI application, so without one the mask keeps its height but has
    // width 0 and no pixels.
    if (mask.Height == 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return mask;
    // Clamped so the image side and the pixel-count division below stay in range.
    mask.Height = std::min(mask.Height, kMaxMaskSide);

    QFont font(QString::fromStdString(fontSpec.Name));
    font.setBold(fontSpec.Bold);
    font.setItalic(fontSpec.Italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    // PixelHeight is the height of the character cell (ascent plus descent): size the font so
    // that its cell fits that height.
    font.setPixelSize(mask.Height);
    // When the cell at that pixel size is taller than wanted, the size is scaled by height/cell: a
    // height of 20 and a cell of 23 give 20*20/23 = 17, never below 1.
    const int cell = QFontMetrics(font).height();
    if (cell > mask.Height) font.setPixelSize(std::max(1, mask.Height * mask.Height / cell));

    const QFontMetrics metrics(font);
    // Taken as UTF-8 with its explicit length, so embedded zero bytes are kept.
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Width limit example: a 100-pixel height gives 67,108,864/100 = 671,088, capped at 32767; a
    // 4096-pixel height gives 16384.
    const int widthLimit = static_cast<int>(std::min<long long>(kMaxMaskSide, kMaxMaskPixels / mask.Height));
    // Advance of the whole line clamped to the limit; glyphs past it fall outside the image and
    // are dropped.
    const int width = std::min(std::max(metrics.horizontalAdvance(line), 0), widthLimit);
    // Baseline at the ascent, so the top of the cell is the mask's top row.
    return PaintTextMask(width, mask.Height, font,
                         [&](QPainter& painter) { painter.drawText(0, metrics.ascent(), line); });
}

// Coverage is row-major, Width bytes per row, 0 for no ink up to 255 for full ink; it is
// zero-filled first, so a zero side returns the given sizes with nothing drawn.
TTextMask PaintTextMask(int width, int height, const QFont& font, const std::function<void(QPainter&)>& draw) {
    TTextMask mask;
    mask.Width = width;
    mask.Height = height;
    mask.Coverage.assign(static_cast<std::size_t>(width) * height, 0);
    if (width == 0 || height == 0) return mask;

    // One byte per pixel, so the white pen's antialiased coverage can be read straight from the
    // scan lines.
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        // Scoped so the painter finishes before the pixels are read below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255));
        draw(painter);
    }
    // Row by row because QImage pads scan lines to 4 bytes: a 10-pixel row occupies 12 bytes, of
    // which only the first 10 go into Coverage.
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        std::copy(row, row + width, mask.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    return mask;
}

// --- TQtPlatform -------------------------------------------------------------------------------------

int TQtPlatform::ScreenLogicalDpiX() const {
    const QScreen* screen = PrimaryScreen();
    return screen ? DpiOr96(screen->logicalDotsPerInchX()) : 96;
}

int TQtPlatform::ScreenLogicalDpiY() const {
    const QScreen* screen = PrimaryScreen();
    return screen ? DpiOr96(screen->logicalDotsPerInchY()) : 96;
}

std::unique_ptr<ITimer> TQtPlatform::CreateTimer() const { return std::make_unique<TQtTimer>(); }

// Does nothing before the application object exists.
void TQtPlatform::ProcessMessages() const {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Qt keeps a stack of override cursors, so each true must be matched by one false; each false pops
// one entry.
void TQtPlatform::ShowBusyCursor(bool busy) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

// --- TQtPlatformInstall -------------------------------------------------------------------------------

TQtPlatformInstall::TQtPlatformInstall() {
    // Registers the member's address; the destructor unregisters it before the member is
    // destroyed.
    SetPlatform(&platform_);
    TBusyCursor::SetHook(&TQtPlatform::ShowBusyCursor);
}

// Reverse of the constructor: the hook goes first, then the platform.
TQtPlatformInstall::~TQtPlatformInstall() {
    TBusyCursor::SetHook({});
    SetPlatform(nullptr);
}

}  // namespace lumi
