#pragma once
// TEditorParamEdits: the eight parameter edits of a full-screen editor (speck width and height, the four
// margins, the rotation angle, the move distance; Tags 10, 11, 20..23, 30, 40). A change hands the Tag,
// the text as an integer (1 when it is not one) and as a number to the main window's SetParam; the key
// filter lets only digits, Backspace and Enter through, and "." only into the angle edit; entering an
// edit selects its whole text. Refresh shows the main window's values without firing the change.

#include <QObject>
#include <array>
#include <functional>

#include "shared/Utils.h"

class QLineEdit;
class QWidget;

namespace lumi {

class TEditorParamEdits : public QObject {
public:
    using TSetParam = std::function<void(int tag, int intValue, float floatValue)>;
    // The edits are made as children of Parent (placed by the caller).
    TEditorParamEdits(QWidget* parent, TSetParam setParam);

    static constexpr std::array<int, 8> kTags = {10, 11, 20, 21, 22, 23, 30, 40};
    std::array<QLineEdit*, 8> Edits{};
    QLineEdit* EditOfTag(int tag) const;
    void Refresh(const TEnvSettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSetParam setParam_;
    void Changed(int tag, const QString& text);
};

}  // namespace lumi
