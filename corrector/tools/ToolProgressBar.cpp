/*
 * Shows a tool run's progress in a Qt bar and an optional line edit, each skipped once destroyed,
 * and runs pending events after every step or name.
 */
#include "corrector/tools/ToolProgressBar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>

namespace lumi {

void TToolProgressBar::Reset(int maximum) {
    if (!bar_) return;
    bar_->setRange(0, std::max(maximum, 0));
    bar_->setValue(0);
}

void TToolProgressBar::Grow(int by) {
    if (bar_ && by > 0) bar_->setMaximum(bar_->maximum() + by);
}

void TToolProgressBar::Advance() {
    // Capped at the maximum, so surplus steps leave the bar full.
    if (bar_ && bar_->value() < bar_->maximum()) bar_->setValue(bar_->value() + 1);
    QCoreApplication::processEvents();
}

void TToolProgressBar::ShowName(const std::string& name) {
    if (nameEdit_) nameEdit_->setText(QString::fromStdString(name));
    QCoreApplication::processEvents();
}

}  // namespace lumi
