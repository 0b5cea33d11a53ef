// The mouse modes of the main window and what it does on the mouse events of its two panes.
//
//   cmdMouseSelect, cmdMouseEraseOutside, cmdMouseEraseInside (menu "마우스모드(Alt)", toolbar group),
//   cmdMouseModeCycle (Alt; a right-button release on a pane)
//   release (left)  the line-extension command follows the band (mmSelect); in the erase modes the band
//                   is erased at once (outside or inside); the margins are taken from the released
//                   pane's outline and the other pane shows the same outline
//   polygon closed  its inside is whited (mmSelect, mmEraseInside) or its outside (mmEraseOutside)
//   strip           a press on the strip left of the left pane starts a band at the page's left edge
//   wheel           over the active pane only: a page down or up (Ctrl: sideways); the other pane follows
// Settings read and written: the four margins (from the outline).

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <functional>

#include "corrector/F_ViewTrans.h"

namespace lumi {

namespace {

using C = TCommandId;

// Hands the events of one widget to a function (True: consumed).
class TEventFilter : public QObject {
public:
    TEventFilter(QObject* parent, std::function<bool(QEvent*)> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return handler_(event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent*)> handler_;
};

// A dotted frame with the erased part hatched: outside it ("outer") or inside it ("inner").
QCursor EraseCursor(bool outside) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QRect frame(8, 8, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
    if (outside) {
        QRegion around(QRect(0, 0, 32, 32));
        painter.setClipRegion(around.subtracted(QRegion(frame)));
        painter.drawRect(0, 0, 32, 32);
        painter.setClipping(false);
    } else {
        painter.drawRect(frame);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(frame);
    painter.end();
    return QCursor(picture, 0, 0);
}

}  // namespace

QCursor MouseModeCursor(TMouseMode mode) {
    if (mode == mmEraseOutside) return EraseCursor(true);
    if (mode == mmEraseInside) return EraseCursor(false);
    return QCursor(Qt::ArrowCursor);
}

TModeCursor::~TModeCursor() {
    if (pushed_) QApplication::restoreOverrideCursor();
}

void TModeCursor::Show(TMouseMode mode) {
    if (mode == mmSelect) {
        if (pushed_) QApplication::restoreOverrideCursor();
        pushed_ = false;
        return;
    }
    if (pushed_)
        QApplication::changeOverrideCursor(MouseModeCursor(mode));
    else
        QApplication::setOverrideCursor(MouseModeCursor(mode));
    pushed_ = true;
}

void TFViewTrans::BuildMouseModeCommands() {
    AddCommand(C::cmdMouseSelect, "일반 선택", "마우스모드 - 일반선택", true, [this] { SetMouseMode(mmSelect); });
    AddCommand(C::cmdMouseEraseOutside, "외부영역 제거", "마우스모드 - 선택 외부영역 제거", true,
               [this] { SetMouseMode(mmEraseOutside); });
    AddCommand(C::cmdMouseEraseInside, "내부영역 제거", "마우스모드 - 선택 내부영역 제거", true,
               [this] { SetMouseMode(mmEraseInside); });
    AddCommand(C::cmdMouseModeCycle, "마우스모드(Alt)", "", false, [this] { StepMouseMode(); });
    auto* group = new QActionGroup(this);
    for (C id : {C::cmdMouseSelect, C::cmdMouseEraseOutside, C::cmdMouseEraseInside}) group->addAction(Action(id));
    Action(C::cmdMouseSelect)->setChecked(true);
    ConnectPaneMouse();
}

void TFViewTrans::StepMouseMode() { SetMouseMode(NextMouseMode(state_.MouseMode(), 0)); }

void TFViewTrans::SetMouseMode(TMouseMode mode) {
    state_.SetMouseMode(mode);
    SettlePastes();  // the band goes: a paste floating in it is written in, not lost with it
    ActiveRubberband()->RemoveBand();
    for (TRubberbandMouseHandler* band : {LeftRubberband, RightRubberband}) band->ShowGrabHandles = state_.MouseMode() == mmSelect;
    Action(state_.MouseMode() == mmEraseOutside  ? C::cmdMouseEraseOutside
           : state_.MouseMode() == mmEraseInside ? C::cmdMouseEraseInside
                                         : C::cmdMouseSelect)
        ->setChecked(true);
    const QCursor cursor = MouseModeCursor(state_.MouseMode());
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->viewport()->setCursor(cursor);
    EditorsFollowMouseMode();
    modeCursor_.Show(state_.MouseMode());
}

void TFViewTrans::ConnectPaneMouse() {
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) {
        view->viewport()->installEventFilter(new TEventFilter(this, [this, view](QEvent* e) {
            return e->type() == QEvent::Wheel && PaneWheel(view, static_cast<QWheelEvent*>(e));
        }));
        view->OnImageMouseUp = [this](TImageScrollBox* sender, TMouseButton button, TShiftState, int, int) {
            RunGuarded([&] { ViewMouseUp(sender, button); });
        };
    }
    // The strip left of the left pane: a press starts a band at the page's left edge, and the drag and
    // release over the strip go on to the pane.
    if (auto* strip = findChild<QWidget*>(QStringLiteral("Label10")))
        strip->installEventFilter(new TEventFilter(this, [this](QEvent* e) {
            if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove &&
                e->type() != QEvent::MouseButtonRelease)
                return false;
            const auto* mouse = static_cast<QMouseEvent*>(e);
            QWidget* viewport = ImageScrollBox1->viewport();
            QPoint at = viewport->mapFromGlobal(mouse->globalPosition().toPoint());
            if (e->type() == QEvent::MouseButtonPress) {
                if (mouse->button() != Qt::LeftButton) return true;
                if (!state_.LeftPaneActive() && !SelectPane(TPaneSide::Left)) return true;
                headerTarget_ = ImageScrollBox1;
                at.setX(0);
            }
            ForwardToPane(e->type(), at);
            return true;
        }));
    for (TRubberbandMouseHandler* band : {LeftRubberband, RightRubberband})
        band->OnPolygonClosed = [this](TRubberbandMouseHandler& sender, TImageScrollBox& view, int) {
            PolygonErase(sender, view);
        };
}

void TFViewTrans::ViewMouseUp(TImageScrollBox* view, TMouseButton button) {
    if (button == TMouseButton::mbRight) {
        StepMouseMode();
        return;
    }
    Action(C::cmdLineExtension)->setEnabled(state_.MouseMode() == mmSelect && ActiveRubberband()->BandVisible());
    if (state_.MouseMode() == mmEraseOutside) EraseSelection(true);
    if (state_.MouseMode() == mmEraseInside) EraseSelection(false);
    const TRect outline = view->Outline();
    state_.SetMargins(outline);
    // From one pane to the other; from an editor's view to both panes.
    for (TImageScrollBox* other : {ImageScrollBox1, ImageScrollBox2})
        if (other != view && other->Outline() != outline) other->SetOutline(outline);
    RefreshParamEdits();
}

bool TFViewTrans::PaneWheel(TImageScrollBox* view, QWheelEvent* event) {
    // Over the inactive pane the wheel does nothing.
    if (view != ActiveView() || event->angleDelta().y() == 0) return true;
    QScrollBar* bar = event->modifiers() & Qt::ControlModifier ? view->horizontalScrollBar() : view->verticalScrollBar();
    // Toward the user (a negative turn) is a page down.
    bar->triggerAction(event->angleDelta().y() < 0 ? QAbstractSlider::SliderPageStepAdd
                                                   : QAbstractSlider::SliderPageStepSub);
    FollowScroll(view);
    return true;
}

}  // namespace lumi
