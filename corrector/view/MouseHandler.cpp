#include "corrector/view/MouseHandler.h"

#include <QCursor>
#include <QGuiApplication>

#include "corrector/view/ImageScrollBox.h"

namespace lumi {

TDragMouseHandler::TDragMouseHandler(TImageScrollBox& view) : TMouseHandler(view) {
    view.SetPictureCursor(Qt::OpenHandCursor);
}

TDragMouseHandler::~TDragMouseHandler() {
    // Never leave the closed hand pushed when the handler goes in the middle of a pan.
    if (cursorPushed_) {
        const QCursor* c = QGuiApplication::overrideCursor();
        if (c && c->shape() == Qt::ClosedHandCursor) QGuiApplication::restoreOverrideCursor();
    }
}

void TDragMouseHandler::MouseDown(TMouseButton button, TShiftState /*shift*/, int x, int y) {
    const TImageScrollBox& view = View();
    if (!view.HorzScrollBarVisible() && !view.VertScrollBarVisible()) return;
    if (button == TMouseButton::mbRight) return;
    MouseIsDown = true;
    StartX = x;
    StartY = y;
    if (!cursorPushed_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
        cursorPushed_ = true;
    }
}

void TDragMouseHandler::MouseMove(TShiftState /*shift*/, int x, int y) {
    if (!MouseIsDown) return;
    TImageScrollBox& view = View();
    view.SetHorzScrollPos(view.HorzScrollPos() + StartX - x);
    view.SetVertScrollPos(view.VertScrollPos() + StartY - y);
    if (view.OnEndScroll) view.OnEndScroll(&view);
}

void TDragMouseHandler::MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/) {
    if (!MouseIsDown) return;
    if (cursorPushed_) {
        // Taken back only when still ours: a cursor someone set during the pan stays.
        const QCursor* c = QGuiApplication::overrideCursor();
        if (c && c->shape() == Qt::ClosedHandCursor) QGuiApplication::restoreOverrideCursor();
        cursorPushed_ = false;
    }
    MouseIsDown = false;
}

}  // namespace lumi
