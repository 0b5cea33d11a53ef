/*
 * Keeps one flag recording the operator's overwrite answer; Apply sets or clears it, and
 * OutputAllowed and NoFolder read it.
 */
#include "shared/SaveFolderChoice.h"

#include "shared/Utils.h"

namespace lumi {

bool TSaveFolderChoice::Apply(const std::string& chosen, std::string& folder, const std::string& note) {
    if (!chosen.empty()) {
        // A newly chosen folder withdraws any earlier overwrite answer.
        overwriteConfirmed_ = false;
        folder = IncludeTrailingPathDelimiter(chosen);
        return true;
    }
    // On Cancel, an existing folder stays in force without asking.
    if (!folder.empty() && DirectoryExists(folder)) return false;
    std::string question = "저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.";
    if (!note.empty()) question += "\n" + note;
    overwriteConfirmed_ = MsgBox(question, mkYesNo) == idYes;
    if (overwriteConfirmed_) folder.clear();
    return false;
}

bool TSaveFolderChoice::OutputAllowed(const std::string& folder) const {
    return folder.empty() ? overwriteConfirmed_ : DirectoryExists(folder);
}

}  // namespace lumi
