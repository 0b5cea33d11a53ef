/*
 * Turns an input path into its output path under the save-folder rule. OutputPathOf chooses by
 * list mode between three results: the input path, the save folder plus the file name, or the save
 * folder plus the part below the source folder, which BelowOrFileName builds from PartBelow.
 * PartBelow compares lexically normalised paths, so IsPathBelow and MakeOutputFolder use the same
 * test of what lies inside a folder. A save folder that is set but missing raises
 * ESaveFolderMissing before any path is built. MakeOutputFolder is a separate later step that
 * creates the sub-folders an output needs.
 */
#include "shared/OutputPath.h"

#include <filesystem>

#include "shared/Utils.h"

namespace lumi {

namespace {

// The part of Path below Folder, or empty when Path does not lie below it.
std::string PartBelow(const std::string& path, const std::string& folder) {
    // Empty input gives empty, which callers read as "not below".
    if (path.empty() || folder.empty()) return {};
    namespace fs = std::filesystem;
    const std::string normalPath = fs::path(path).lexically_normal().string();
    // The closing delimiter makes the prefix test match whole components: "/scan/" is not a prefix
    // of "/scanner/x.tif".
    const std::string normalFolder = IncludeTrailingPathDelimiter(fs::path(folder).lexically_normal().string());
    // Path must be strictly longer than the folder, so the folder itself (for example "/scan/"
    // against "/scan/") gives empty.
    if (normalPath.size() <= normalFolder.size() || normalPath.compare(0, normalFolder.size(), normalFolder) != 0)
        return {};
    // With folder "../" and path "../../x.tif" the rest is "../x.tif", which the next check
    // refuses.
    std::string rest = normalPath.substr(normalFolder.size());
    // A relative folder normalises to steps that may climb out of it.
    if (rest == ".." || rest.starts_with("../")) return {};
    return rest;
}

// When Input lies outside the source folder, only its file name is used, so it lands directly in
// the save folder.
std::string BelowOrFileName(const std::string& inputPath, const std::string& sourceFolder,
                            const std::string& saveFolder) {
    const std::string below = PartBelow(inputPath, sourceFolder);
    return IncludeTrailingPathDelimiter(saveFolder) + (below.empty() ? ExtractFileName(inputPath) : below);
}

}  // namespace

std::string MissingSaveFolderText(const std::string& folder) {
    return "저장 폴더가 없습니다. 아무 파일도 저장하지 않았습니다.\n" + folder;
}

ESaveFolderMissing::ESaveFolderMissing(const std::string& folder)
    : std::runtime_error(MissingSaveFolderText(folder)), Folder(folder) {}

// Any number other than lmFiles or lmFolder, from storage or the channel, becomes lmNone, which
// keeps the input path.
TListMode ListModeOf(int value) {
    switch (value) {
        case lmFiles: return lmFiles;
        case lmFolder: return lmFolder;
        default: return lmNone;
    }
}

std::string ExtractFileName(const std::string& path) {
    // Only '/' separates; a path with no slash is its own file name.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPathBelow(const std::string& path, const std::string& folder) { return !PartBelow(path, folder).empty(); }

std::string OutputPathOf(const std::string& inputPath, int listMode, const std::string& sourceFolder,
                         const std::string& saveFolder) {
    // This is tested before existence, so an empty save folder never raises and always means
    // writing over the input.
    if (saveFolder.empty()) return inputPath;
    // This is tested before the mode, so even lmNone raises when the folder is set but missing.
    if (!DirectoryExists(saveFolder)) throw ESaveFolderMissing(saveFolder);
    switch (ListModeOf(listMode)) {
        case lmFiles: return IncludeTrailingPathDelimiter(saveFolder) + ExtractFileName(inputPath);
        // Input "/src/a/p.tif", source "/src/" and save "/out" give "/out/a/p.tif".
        case lmFolder: return BelowOrFileName(inputPath, sourceFolder, saveFolder);
        default: return inputPath;
    }
}

void MakeOutputFolder(const std::string& outputPath, const std::string& saveFolder) {
    // Nothing is made when overwriting, when the save folder is missing, or for a path outside it,
    // so no folder is ever created beyond the save folder.
    if (saveFolder.empty() || !DirectoryExists(saveFolder) || !IsPathBelow(outputPath, saveFolder)) return;
    // For "/out/a/p.tif" this makes "/out/a" and any missing levels above it; a folder that
    // already exists is left as it is.
    std::filesystem::create_directories(std::filesystem::path(outputPath).parent_path());
}

std::string OutputPathOf(const std::string& inputPath, int listMode) {
    // SourceFolder and SaveFolder are read at each call, so a change takes effect on the next
    // output.
    return OutputPathOf(inputPath, listMode, SourceFolder, SaveFolder);
}

std::string OutputPathBelowSaveFolder(const std::string& inputPath, const std::string& sourceFolder,
                                      const std::string& saveFolder) {
    // This skips the existence check and the list mode, so it never raises ESaveFolderMissing.
    return BelowOrFileName(inputPath, sourceFolder, saveFolder);
}

}  // namespace lumi
