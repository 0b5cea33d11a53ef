#pragma once
// The page tools' progress in a dialog: a progress bar, the name being written in a line edit (when
// there is one), the message queue run at every step, and a stop asked for by closing the dialog.

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

#include "corrector/tools/ToolProgress.h"

namespace lumi {

class TToolProgressBar : public IToolProgress {
public:
    explicit TToolProgressBar(QProgressBar* bar, QLineEdit* nameEdit = nullptr) : bar_(bar), nameEdit_(nameEdit) {}

    void Reset(int maximum) override;
    void Grow(int by) override;
    void Advance() override;
    void ShowName(const std::string& name) override;
    bool Stopped() const override { return stopped_; }

    void RequestStop() { stopped_ = true; }
    void ClearStop() { stopped_ = false; }

private:
    QPointer<QProgressBar> bar_;
    QPointer<QLineEdit> nameEdit_;
    bool stopped_ = false;
};

}  // namespace lumi
