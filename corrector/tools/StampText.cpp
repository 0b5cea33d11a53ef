#include "corrector/tools/StampText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace lumi {

namespace {
// A line wider than this is cut: no page number needs more, and the mask stays small.
constexpr int kMaxMaskWidth = 20000;
}  // namespace

TTextMask TQtStampRenderer::Render(const TStampFont& spec, const std::string& text) const {
    TTextMask mask;
    if (spec.PixelHeight <= 0 || text.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return mask;
    QFont font(QString::fromStdString(spec.Name));
    font.setPixelSize(spec.PixelHeight);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.StrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    mask.Width = std::clamp(metrics.horizontalAdvance(line), 0, kMaxMaskWidth);
    mask.Height = std::max(metrics.height(), 1);
    mask.Coverage.assign(static_cast<std::size_t>(mask.Width) * mask.Height, 0);
    if (mask.Width == 0) return mask;

    QImage image(mask.Width, mask.Height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QRect(0, 0, mask.Width, mask.Height), Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, line);
    }
    for (int y = 0; y < mask.Height; ++y) {
        const uchar* row = image.constScanLine(y);
        std::copy(row, row + mask.Width, mask.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * mask.Width);
    }
    return mask;
}

}  // namespace lumi
