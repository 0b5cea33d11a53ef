/*
 * Makes one line edit per Tag in kTags, which are children of the parent, and sends each parsed
 * text change with its Tag to the setter. It also filters the keys typed into them. Refresh fills
 * the edits from the settings with their signals blocked, so showing values sends nothing back.
 * Edits is filled only by the constructor.
 */
#include "corrector/editors/EditorParamEdits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "corrector/OptionsMapping.h"

namespace lumi {

namespace {

// Any tag not listed, 40 among them, falls to the default hint.
const char* HintOf(int tag) {
    switch (tag) {
        case 10: return "잡티 넓이";
        case 11: return "잡티 높이";
        case 20: return "테두리 왼쪽";
        case 21: return "테두리 위쪽";
        case 22: return "테두리 오른쪽";
        case 23: return "테두리 아래쪽";
        case 30: return "회전각도";
        default: return "이동거리";
    }
}

}  // namespace

TEditorParamEdits::TEditorParamEdits(QWidget* parent, TSetParam setParam)
    : QObject(parent), setParam_(std::move(setParam)) {
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        const int tag = kTags[i];
        auto* edit = new QLineEdit(parent);
        edit->setProperty("Tag", tag);
        edit->setToolTip(QString::fromUtf8(HintOf(tag)));
        // The angle edit takes six characters so it can hold a decimal such as 123.45; the other
        // edits take three digits.
        edit->setMaxLength(tag == 30 ? 6 : 3);
        edit->setFocusPolicy(Qt::ClickFocus);  // the keys stay with the page until an edit is clicked
        edit->installEventFilter(this);
        // The Tag is captured by value, so each edit reports its own Tag.
        connect(edit, &QLineEdit::textChanged, this, [this, tag](const QString& text) { Changed(tag, text); });
        Edits[i] = edit;
    }
}

QLineEdit* TEditorParamEdits::EditOfTag(int tag) const {
    for (std::size_t i = 0; i < kTags.size(); ++i)
        if (kTags[i] == tag) return Edits[i];
    return nullptr;
}

void TEditorParamEdits::Refresh(const TEnvSettings& s) {
    // The values follow the order of kTags. Each margin shows at least 1, so a MarginLeft of 0
    // shows as "1".
    const int values[] = {s.SpotWidth, s.SpotHeight, std::max(s.MarginLeft, 1), std::max(s.MarginTop, 1),
                          std::max(s.MarginRight, 1), std::max(s.MarginBottom, 1), 0, s.MoveDistance};
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        // Without the blocker, setText would fire textChanged and Changed would send the shown
        // value straight back to the setter.
        const QSignalBlocker blocker(Edits[i]);
        Edits[i]->setText(kTags[i] == ptRotateAngle ? QString::number(static_cast<double>(s.RotateAngle), 'f', 2)
                                                    : QString::number(values[i]));
    }
}

void TEditorParamEdits::Changed(int tag, const QString& text) {
    const auto value = ParseParamText(text);
    // Nothing is sent when the text does not parse or no setter was given.
    if (value && setParam_) setParam_(tag, value->IntValue, value->FloatValue);
}

bool TEditorParamEdits::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are checked, so control keys pass through.
        if (text.size() == 1 && text[0].isPrint() && !ParamKeyAllowed(text[0].unicode(), edit->property("Tag").toInt()))
            return true;
    } else if (edit && event->type() == QEvent::FocusIn) {
        // Deferred to the event loop, so the selection is made after the focus change completes.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumi
