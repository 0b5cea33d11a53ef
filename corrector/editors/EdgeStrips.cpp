/*
 * Passes a left-button drag on a strip to the page view that target_ names at the moment of the
 * press. The press is moved onto the picture edge or corner that the tag picks. Moves and the
 * release that follow are converted to that view's viewport coordinates and sent to it. pressed_
 * is the state shared by the three handlers; as a QPointer it goes null if the view is deleted,
 * which stops the forwarding.
 */
#include "corrector/editors/EdgeStrips.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>

#include "corrector/view/ImageScrollBox.h"

namespace lumi {

TEdgeStrip::TEdgeStrip(int tag, std::function<TImageScrollBox*()> target, QWidget* parent)
    : QLabel(parent), tag_(tag), target_(std::move(target)) {}

QPoint TEdgeStrip::EdgePoint(const TImageScrollBox& view, QPoint global) const {
    const QPoint at = view.viewport()->mapFromGlobal(global);
    const int left = view.PictureLeft();
    const int top = view.PictureTop();
    // Right and bottom are the last shown pixel, not one past it; max keeps them at left and top
    // when nothing is shown.
    const int right = left + std::max(view.DisplayWidth() - 1, 0);
    const int bottom = top + std::max(view.DisplayHeight() - 1, 0);
    const int x = std::clamp(at.x(), left, right);
    const int y = std::clamp(at.y(), top, bottom);
    switch (tag_) {
        case 1: return {x, top};
        case 2: return {right, y};
        case 3: return {x, bottom};
        case 4: return {left, y};
        case 11: return {left, top};
        case 12: return {right, top};
        case 13: return {right, bottom};
        // Tag 14 and any unknown tag land on the bottom-left corner.
        default: return {left, bottom};
    }
}

void TEdgeStrip::Forward(QEvent::Type type, QPoint viewportPoint, Qt::MouseButtons buttons) {
    if (!pressed_) return;
    QWidget* viewport = pressed_->viewport();
    // The event's own button is always left; the held buttons are passed separately, so that a
    // release reports none held.
    QMouseEvent forwarded(type, viewportPoint, viewport->mapToGlobal(viewportPoint), Qt::LeftButton, buttons,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &forwarded);
}

void TEdgeStrip::mousePressEvent(QMouseEvent* event) {
    // Cleared first, so that after a refused press the later moves and the release forward
    // nothing.
    pressed_ = nullptr;
    TImageScrollBox* view = target_ ? target_() : nullptr;
    if (event->button() != Qt::LeftButton || !view || view->DisplayWidth() < 1) return;
    // A top or bottom strip only serves the picture's width.
    const QPoint at = view->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    // On a top or bottom strip, a press right of the picture's last column starts nothing.
    if ((tag_ == 1 || tag_ == 3) && at.x() > view->PictureLeft() + view->DisplayWidth() - 1) return;
    pressed_ = view;
    Forward(QEvent::MouseButtonPress, EdgePoint(*view, event->globalPosition().toPoint()), Qt::LeftButton);
}

void TEdgeStrip::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_)
        Forward(QEvent::MouseMove, pressed_->viewport()->mapFromGlobal(event->globalPosition().toPoint()), Qt::LeftButton);
}

void TEdgeStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_)
        Forward(QEvent::MouseButtonRelease, pressed_->viewport()->mapFromGlobal(event->globalPosition().toPoint()),
                Qt::NoButton);
    pressed_ = nullptr;
}

}  // namespace lumi
