#pragma once
// TFViewZoom: the magnifier, a small tool window that stays on top and shows the page around the pointer
// unscaled, with a blue cross at its centre. It opens where it was last closed ("FViewZoom" position, when
// both numbers are set), stores that position when closed and then frees itself.

#include <QWidget>
#include <functional>

#include "image/Geometry.h"

class QPainter;

namespace lumi {

class TFViewZoom : public QWidget {
    Q_OBJECT
public:
    explicit TFViewZoom(QWidget* owner);

    // Paints the magnified page into (0, 0, width, height); set on every pointer move over a page.
    using TDraw = std::function<void(QPainter& painter, const TRect& r)>;
    void Show(TDraw draw);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TDraw draw_;
};

}  // namespace lumi
