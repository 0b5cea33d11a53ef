/*
 * Draws the magnifier. Show stores the caller's drawing function and schedules a repaint, and
 * paintEvent runs it over the whole window with a blue pen, or fills white before the first Show.
 * Closing saves the position, then the widget deletes itself.
 */
#include "corrector/F_ViewZoom.h"

#include <QCloseEvent>
#include <QPainter>

#include "shared/Utils.h"

namespace lumi {

TFViewZoom::TFViewZoom(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the background is never erased
    setWindowTitle(QStringLiteral("루미독(Lumidoc) - 확대 보기"));
    setFixedSize(292, 273);
    setAutoFillBackground(false);
    TPoint position;
    LoadFormPos("FViewZoom", position);
    // A zero in either saved coordinate keeps the default placement.
    if (position.X != 0 && position.Y != 0) move(position.X, position.Y);
}

void TFViewZoom::Show(TDraw draw) {
    draw_ = std::move(draw);
    update();
}

void TFViewZoom::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!draw_) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.setPen(Qt::blue);
    draw_(painter, Rect(0, 0, width(), height()));
}

void TFViewZoom::closeEvent(QCloseEvent* event) {
    SaveFormPos("FViewZoom", TPoint{x(), y()});
    QWidget::closeEvent(event);
}

}  // namespace lumi
