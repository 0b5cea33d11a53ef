#pragma once
// TPaintBox: a plain area painted by its owner (the magnifier and the minimap of full-screen editor 1).

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <functional>

namespace lumi {

class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter& painter)> OnPaint;
    std::function<void(QPoint at)> OnPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (OnPaint) OnPaint(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (OnPress) OnPress(event->position().toPoint());
    }
};

}  // namespace lumi
