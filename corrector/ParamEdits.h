#pragma once
// TParamEdits: the eight parameter edits (speck width and height, the four margins, the rotation angle,
// the move distance; Tags 10, 11, 20..23, 30, 40) of the main window's parameter toolbar and of each
// full-screen editor, described once in kParamEditDefs.
//
// A change hands the Tag, the text as an integer (1 when it is not one) and as a number to SetParam; a
// text that is not a number yet sets nothing. The key filter lets only digits, Backspace and Enter
// through, and "." only into the angle edit. The main window's edits select their whole text when left,
// an editor's when entered. Refresh shows the settings' values without firing the change.

#include <QObject>
#include <array>
#include <functional>

#include "corrector/OptionsMapping.h"
#include "shared/Utils.h"

class QLineEdit;
class QWidget;

namespace lumi {

struct TParamEditDef {
    TParamTag Tag;
    const char* Hint;
    const char* Before;  // the labels around the edit on the main window's toolbar
    const char* After;
    int MaxLength;
};

inline constexpr std::array<TParamEditDef, 8> kParamEditDefs = {{
    {ptSpotWidth, "잡티 넓이", "잡티", nullptr, 4},
    {ptSpotHeight, "잡티 높이", "X", "px", 4},
    {ptMarginLeft, "테두리 왼쪽", "테두리 L", nullptr, 3},
    {ptMarginTop, "테두리 위쪽", "T", nullptr, 3},
    {ptMarginRight, "테두리 오른쪽", "R", nullptr, 3},
    {ptMarginBottom, "테두리 아래쪽", "B", "mm", 3},
    {ptRotateAngle, "회전각도", "회전", "°", 6},
    {ptMoveDistance, "이동거리", "이동", "mm", 3},
}};

class TParamEdits : public QObject {
public:
    using TSetParam = std::function<void(int tag, int intValue, float floatValue)>;
    enum class TSelectAll { OnLeave, OnEnter };
    // The edits are made as children of Parent (placed by the caller, in the order of kParamEditDefs).
    TParamEdits(QWidget* parent, TSelectAll selectAll, TSetParam setParam);

    std::array<QLineEdit*, 8> Edits{};
    QLineEdit* EditOfTag(int tag) const;
    void Refresh(const TEnvSettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSelectAll selectAll_;
    TSetParam setParam_;
    void Changed(int tag, const QString& text);
};

}  // namespace lumi
