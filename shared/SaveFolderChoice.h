#pragma once
// The save folder as the operator sets it with the folder chooser, one rule for both programs:
// - a chosen folder is in force from then on (with its closing "/");
// - Cancel keeps the folder in force;
// - Cancel with no usable folder in force (none set, or the one set no longer exists) asks
//   "저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다." with 예/아니요: 예 empties the folder and
//   confirms the overwrite mode (outputs replace the originals); 아니요 leaves the folder as it is and
//   nothing may be written until a folder is chosen.
// Overwriting the originals is always the operator's answer, never the result of a cancel.

#include <string>

namespace lumi {

class TSaveFolderChoice {
public:
    // Applies the chooser's result (empty when cancelled) to Folder; True when a folder was chosen.
    // Note, when not empty, follows the overwrite question on a line of its own.
    bool Apply(const std::string& chosen, std::string& folder, const std::string& note = {});
    // Whether outputs may be written: Folder exists, or it is empty in the confirmed overwrite mode.
    bool OutputAllowed(const std::string& folder) const;
    // True when Folder is empty and the operator has not confirmed overwriting the originals.
    bool NoFolder(const std::string& folder) const { return folder.empty() && !overwriteConfirmed_; }

private:
    bool overwriteConfirmed_ = false;
};

}  // namespace lumi
