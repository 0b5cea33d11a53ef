#include "corrector/tools/StampText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

#include "platform/qt/QtPlatform.h"

namespace lumi {

namespace {
// A line wider than this is cut: no page number needs more, and the mask stays small.
constexpr int kMaxMaskWidth = 20000;
}  // namespace

TTextMask TQtStampRenderer::Render(const TStampFont& stampFont, const std::string& text) const {
    TTextMask mask;
    if (stampFont.PixelHeight <= 0 || text.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return mask;
    QFont font(QString::fromStdString(stampFont.Name));
    font.setPixelSize(stampFont.PixelHeight);
    font.setBold(stampFont.Bold);
    font.setItalic(stampFont.Italic);
    font.setUnderline(stampFont.Underline);
    font.setStrikeOut(stampFont.StrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int width = std::clamp(metrics.horizontalAdvance(line), 0, kMaxMaskWidth);
    const int height = std::max(metrics.height(), 1);
    // Drawn into the line's box, not at its baseline: underline and strike-out stand where the box
    // layout puts them.
    return PaintTextMask(width, height, font, [&](QPainter& painter) {
        painter.drawText(QRect(0, 0, width, height), Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, line);
    });
}

}  // namespace lumi
