#pragma once
// The batch step list: the corrections the operator strung together, in the order they were added.
// Each entry keeps the text it was added with; for the steps that have a variant (border removal,
// image size, paper size, rotation) the text carries the variant chosen at that moment.

#include <string>
#include <vector>

#include "correction/CorrectionStep.h"

namespace lumi {

struct TStepEntry {
    std::string Text;
    int Tag = 0;  // 1 to 12
    friend bool operator==(const TStepEntry&, const TStepEntry&) = default;
};

// The caption of a step button ("테두리 제거", ...), by Tag 1 to 12.
const std::string& StepCaption(int tag);
// Whether the step of Tag takes its variant from a combo box (Tags 1, 5, 6 and 10).
bool StepHasVariant(int tag);
// The entry for Tag: the caption, or caption + "-" + the combo text for the steps with a variant.
TStepEntry MakeStepEntry(int tag, const std::string& comboText);

class TStepList {
public:
    void Add(int tag, const std::string& comboText) { entries_.push_back(MakeStepEntry(tag, comboText)); }
    // Removes the entry at Index; an index outside the list does nothing.
    void Remove(int index);
    int Count() const { return static_cast<int>(entries_.size()); }
    const TStepEntry& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }
    const std::vector<TStepEntry>& Entries() const { return entries_; }

private:
    std::vector<TStepEntry> entries_;
};

}  // namespace lumi
