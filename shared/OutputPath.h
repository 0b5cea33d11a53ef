#pragma once
// Where a corrected file goes: into the save folder (keeping the layout below the source folder of a
// folder scan) or over the input file. The extension, and with it the format, never changes.

#include <stdexcept>
#include <string>

namespace lumi {

// How the file list was filled.
enum TListMode : int {
    lmNone = 0,    // no list source: outputs keep the input path
    lmFiles = 1,   // single files: save folder + file name
    lmFolder = 2,  // a folder scan: save folder + the path below the source folder
};

// The list mode of a stored or received number; any value but 1 and 2 is lmNone.
TListMode ListModeOf(int value);

// The text after the last "/".
std::string ExtractFileName(const std::string& path);

// True when Path lies below Folder, compared by whole path components after removing "." and ".."
// steps (so /scanner/x.tif is not below /scan/, and /scan/../x.tif is not below /scan/).
bool IsPathBelow(const std::string& path, const std::string& folder);

// The operator's text for a save folder that is set but names no existing folder: nothing was written.
std::string MissingSaveFolderText(const std::string& folder);

// Raised when a save folder is set but names no existing folder (an unplugged disk, a deleted
// folder): nothing may be written then, and above all not over the originals. Its message is
// MissingSaveFolderText.
class ESaveFolderMissing : public std::runtime_error {
public:
    explicit ESaveFolderMissing(const std::string& folder);
    const std::string Folder;
};

// The output path of InputPath, the one save-folder rule of both programs:
// - SaveFolder empty: the input path itself (the results overwrite the originals), whatever the mode;
// - SaveFolder set but naming no existing folder: raises ESaveFolderMissing naming it, so that the
//   caller writes nothing;
// - else lmFiles gives SaveFolder + file name, lmFolder SaveFolder + the part below SourceFolder (a path
//   outside SourceFolder is treated as a single file), and lmNone (or any other mode) the input path.
// The extension, and with it the format, never changes; no folder is created.
std::string OutputPathOf(const std::string& inputPath, int listMode, const std::string& sourceFolder,
                         const std::string& saveFolder);
// Makes the folders missing between SaveFolder and the file OutputPath names (a sub-folder of a folder
// scan that was never made under the save folder), never SaveFolder itself, nor any folder of a path
// outside it. Raises std::filesystem::filesystem_error when a folder cannot be made.
void MakeOutputFolder(const std::string& outputPath, const std::string& saveFolder);
// The same with the programs' SourceFolder and SaveFolder.
std::string OutputPathOf(const std::string& inputPath, int listMode);

// The reduced form the join tool uses: SaveFolder + the part below SourceFolder (or the file name
// for a path outside it), whatever the list mode and whether SaveFolder exists.
std::string OutputPathBelowSaveFolder(const std::string& inputPath, const std::string& sourceFolder,
                                      const std::string& saveFolder);

}  // namespace lumi
