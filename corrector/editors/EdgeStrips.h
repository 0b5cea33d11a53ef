#pragma once
// TEdgeStrip: a thin strip (or corner square) beside a page view of a full-screen editor. A left press
// on it starts a press on the page view at the matching edge of the picture (top, bottom, left, right,
// or a corner), so that a band can begin exactly on the page's edge; the drag and release that follow
// over the strip go to the same view.
//
// Tags as the editors name them: 1 top, 2 right, 3 bottom, 4 left; 11 top-left, 12 top-right,
// 13 bottom-right, 14 bottom-left.

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <functional>

namespace lumi {

class TImageScrollBox;

class TEdgeStrip : public QLabel {
public:
    // Target names the view the press goes to at the moment of the press.
    TEdgeStrip(int tag, std::function<TImageScrollBox*()> target, QWidget* parent);
    int Tag() const { return tag_; }

    // The point of View's viewport where a press on this strip at Global lands.
    QPoint EdgePoint(const TImageScrollBox& view, QPoint global) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int tag_;
    std::function<TImageScrollBox*()> target_;
    QPointer<TImageScrollBox> pressed_;
    void Forward(QEvent::Type type, QPoint viewportPoint, Qt::MouseButtons buttons);
};

}  // namespace lumi
