/*
 * Keeps one normalised key per input, taken at construction, so a later path can be checked
 * against the inputs by its spelling or through TListedNames.
 */
#include "corrector/tools/RunInputs.h"

#include <filesystem>

#include "shared/Utils.h"

namespace lumi {

TRunInputs::TRunInputs(const std::vector<std::string>& files) : files_(files) {
    for (const std::string& file : files) keys_.insert(Key(file));
}

bool TRunInputs::Contains(const std::string& path) const {
    return keys_.count(Key(path)) != 0 || names_.NameOf(path, files_, "").has_value();
}

std::string TRunInputs::Key(const std::string& path) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    // When canonicalising fails, only the spelling is tidied, so "a/./b/../c" becomes "a/c".
    return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

void WarnSkipped(const std::string& text, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string message = text;
    for (const std::string& name : names) message += "\n" + name;
    MsgBox(message, mkWarning);
}

}  // namespace lumi
