#pragma once
// What Lumidoc hands to Lumirun: the list file with the files to correct and three trailer lines
// (save folder, source folder, list mode), and the command line Lumirun is started with.

#include <optional>
#include <string>
#include <vector>

#include "shared/OutputPath.h"

namespace lumi {

struct TBatchList {
    std::vector<std::string> Entries;
    // False when the file had fewer than three lines: then every line is an entry and the folders
    // and the mode below are not given.
    bool HasTrailer = false;
    std::string SaveFolder;
    std::string SourceFolder;
    TListMode ListMode = lmNone;
};

// "lumidoc.tmp" in the user's runtime folder.
std::string BatchListFile();

// The file's text: one line per entry, then the save folder, the source folder and the decimal mode,
// each ended by a line feed. Raises EWriteError for an entry or folder holding a line break.
std::string FormatBatchList(const std::vector<std::string>& entries, const std::string& saveFolder,
                            const std::string& sourceFolder, int listMode);
// Splits the text into lines (a closing CR is dropped) and takes the trailer off when there are at
// least three lines; a mode that is not a decimal number reads as lmNone.
TBatchList ParseBatchList(const std::string& text);

// Writes the list file at Path, replacing it only when the whole file was written.
void WriteBatchListFile(const std::string& path, const std::vector<std::string>& entries,
                        const std::string& saveFolder, const std::string& sourceFolder, int listMode);
// Reads and deletes the list file at Path; nullopt when there is none. A file that is a link, not a
// regular file or not owned by the user is refused with EFOpenError and left alone.
std::optional<TBatchList> TakeBatchListFile(const std::string& path);

// Lumirun runs only when given exactly three parameters (their content is not looked at).
bool IsBatchCommandLine(const std::vector<std::string>& parameters);
// The parameters Lumidoc starts Lumirun with: "1, 2, 3" split as a command line splits it.
std::vector<std::string> BatchLaunchParameters();
// Lumirun's program file: "lumirun" in the folder of the running program.
std::string LumirunProgramPath();

}  // namespace lumi
