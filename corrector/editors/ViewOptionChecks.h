#pragma once
// An editor's six view-option controls (check boxes or checkable actions), in the order of TViewOption:
// invert, smoothing, cross-hair, grid, outline, fixed areas.

#include <QSignalBlocker>
#include <array>
#include <cstddef>

#include "corrector/ViewTransState.h"

namespace lumi {

template <class TCheck>
using TViewOptionChecks = std::array<TCheck*, 6>;

inline constexpr std::array<TViewOption, 6> kViewOptionOrder = {TViewOption::Invert,   TViewOption::AntiAliased,
                                                                TViewOption::CrossLine, TViewOption::ShowGrid,
                                                                TViewOption::ShowOutline, TViewOption::ShowFixed};

template <class TCheck>
TViewOptions ReadViewOptionChecks(const TViewOptionChecks<TCheck>& checks) {
    TViewOptions options;
    for (std::size_t i = 0; i < checks.size(); ++i) options.Set(kViewOptionOrder[i], checks[i]->isChecked());
    return options;
}

// Shows the options without firing the controls' own handlers.
template <class TCheck>
void ShowViewOptionChecks(const TViewOptionChecks<TCheck>& checks, const TViewOptions& options) {
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const QSignalBlocker blocker(checks[i]);
        checks[i]->setChecked(options.Get(kViewOptionOrder[i]));
    }
}

}  // namespace lumi
