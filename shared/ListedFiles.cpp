#include "shared/ListedFiles.h"

#include <filesystem>

#include <sys/stat.h>

namespace lumi {

namespace {

// The place Path resolves to: its links followed as far as they lead to existing folders and files.
std::string PlaceOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal().string() : place.string();
}

}  // namespace

std::optional<std::string> TListedNames::OtherListedFileAt(const std::string& output, const std::string& input,
                                                           const TFileSource& listed) {
    const std::optional<TFileId> id = FileIdOf(output);
    // Most outputs do not exist yet, or are the input's own file (written over in place).
    if (!id || id == FileIdOf(input)) return std::nullopt;
    return NameOf(output, listed(), input);
}

std::optional<std::string> TListedNames::NameOf(const std::string& output, const std::vector<std::string>& listed,
                                                const std::string& except) {
    struct stat info {};
    if (::stat(output.c_str(), &info) != 0) return std::nullopt;
    const TFileId id{info.st_dev, info.st_ino};
    const bool manyNames = info.st_nlink > 1;
    const std::string place = PlaceOf(output);
    for (const std::string& name : listed) {
        if (name == except) continue;
        auto seen = seen_.find(name);
        if (seen == seen_.end()) seen = seen_.emplace(name, TSeen{FileIdOf(name), PlaceOf(name)}).first;
        const bool mayBe = manyNames || seen->second.Id == id || seen->second.Place == place;
        if (mayBe && FileIdOf(name) == id) return name;
    }
    return std::nullopt;
}

}  // namespace lumi
