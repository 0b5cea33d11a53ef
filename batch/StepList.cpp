/*
 * Builds step-list entries from a Tag of 1 to 12. The caption comes from a fixed table read at Tag
 * − 1. Tags 1, 5, 6 and 10 also append "-" and the combo text. TStepList::Remove ignores an index
 * outside the list.
 */
#include "batch/StepList.h"

#include <array>

namespace lumi {

namespace {
const std::array<std::string, kCorrectionStepCount>& Captions() {
    static const std::array<std::string, kCorrectionStepCount> captions = {
        "테두리 제거", "기울기 보정", "잡티 제거",     "가운데 정렬",     "이미지 크기",      "문서 크기",
        "진하게 하기", "연하게 하기", "여백에 맞추기", "이미지 회전", "고정영역 지우기", "컬러->회색 변환"};
    return captions;
}
}  // namespace

const std::string& StepCaption(int tag) {
    static const std::string none;
    // A Tag outside 1 to 12 gets a reference to a static empty string, so callers always hold a
    // valid reference and never index past the table.
    if (tag < 1 || tag > kCorrectionStepCount) return none;
    return Captions()[static_cast<std::size_t>(tag) - 1];
}

bool StepHasVariant(int tag) { return tag == 1 || tag == 5 || tag == 6 || tag == 10; }

TStepEntry MakeStepEntry(int tag, const std::string& comboText) {
    TStepEntry entry{StepCaption(tag), tag};
    // For example, Tag 5 with combo text "A4" reads Captions()[4] and becomes "이미지 크기-A4".
    if (StepHasVariant(tag)) entry.Text += "-" + comboText;
    return entry;
}

void TStepList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    entries_.erase(entries_.begin() + index);
}

}  // namespace lumi
