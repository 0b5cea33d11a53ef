/*
 * Builds one QLineEdit per entry of kParamEditDefs, so Edits[i] always belongs to
 * kParamEditDefs[i], and stores each Tag as a property that the shared key filter reads. Text
 * changes go through Changed to SetParam, and Refresh writes values back without reaching
 * SetParam.
 */
#include "corrector/ParamEdits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace lumi {

TParamEdits::TParamEdits(QWidget* parent, TSelectAll selectAll, TSetParam setParam)
    : QObject(parent), selectAll_(selectAll), setParam_(std::move(setParam)) {
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        const TParamEditDef& def = kParamEditDefs[i];
        auto* edit = new QLineEdit(parent);
        edit->setProperty("Tag", static_cast<int>(def.Tag));
        edit->setToolTip(QString::fromUtf8(def.Hint));
        edit->setMaxLength(def.MaxLength);
        edit->setFocusPolicy(Qt::ClickFocus);  // the keys stay with the page until an edit is clicked
        edit->installEventFilter(this);
        // The tag is captured by value, so each edit reports its own parameter to Changed.
        connect(edit, &QLineEdit::textChanged, this, [this, tag = def.Tag](const QString& text) { Changed(tag, text); });
        Edits[i] = edit;
    }
}

QLineEdit* TParamEdits::EditOfTag(int tag) const {
    for (std::size_t i = 0; i < Edits.size(); ++i)
        if (kParamEditDefs[i].Tag == tag) return Edits[i];
    return nullptr;
}

void TParamEdits::Refresh(const TEnvSettings& s) {
    // In kParamEditDefs order. A margin stored as 0 shows as 1, and the angle's slot holds 0
    // because the angle is formatted separately below.
    const int values[] = {s.SpotWidth, s.SpotHeight, std::max(s.MarginLeft, 1), std::max(s.MarginTop, 1),
                          std::max(s.MarginRight, 1), std::max(s.MarginBottom, 1), 0, s.MoveDistance};
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        // Blocking signals keeps setText from reaching Changed, so a refresh does not write the
        // settings back through SetParam.
        const QSignalBlocker blocker(Edits[i]);
        // Two decimals, so an angle of 1.5 shows as 1.50.
        Edits[i]->setText(kParamEditDefs[i].Tag == ptRotateAngle
                              ? QString::number(static_cast<double>(s.RotateAngle), 'f', 2)
                              : QString::number(values[i]));
    }
}

void TParamEdits::Changed(int tag, const QString& text) {
    const auto value = ParseParamText(text);
    // Nothing is set when ParseParamText returns no value or when no handler was given.
    if (value && setParam_) setParam_(tag, value->IntValue, value->FloatValue);
}

bool TParamEdits::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are checked, so Backspace, Enter and keys with empty or
        // control text pass. Returning true swallows the key before the edit sees it.
        if (text.size() == 1 && text[0].isPrint() && !ParamKeyAllowed(text[0].unicode(), edit->property("Tag").toInt()))
            return true;
    } else if (event->type() == QEvent::FocusIn && selectAll_ == TSelectAll::OnEnter) {
        // Deferred to the event loop, so the click that gave the focus, which places the cursor,
        // does not undo the selection.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut && selectAll_ == TSelectAll::OnLeave) {
        edit->selectAll();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumi
