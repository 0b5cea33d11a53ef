#pragma once
// The settings store of both programs and the small helpers every window uses: the message box by
// kind, the field splitter, the file-type tests, the image-file listing and the folder-tree copy.
//
// Settings live in one INI store (organisation "Norvale", application "Lumidoc"). Every routine opens
// the store, does its work and closes it again: nothing is cached between calls, so one program sees
// what the other wrote at its next call.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/Geometry.h"

namespace lumi {

// The correction and view settings, in the order in which they are stored and loaded.
struct TEnvSettings {
    int SpotWidth = 9;              // W
    int SpotHeight = 9;             // H
    int BoldLevel = 4;              // Bo
    int MoveDistance = 20;          // M
    int SkewSizeMode = 10;          // K
    int WritingDirection = 100;     // D
    int MarginLeft = 30;            // P1
    int MarginTop = 30;             // P2
    int MarginRight = 20;           // P3
    int MarginBottom = 20;          // P4
    int TiffCompression = 10;       // F
    int FitMode = 10;               // Z
    int Invert = 0;                 // I
    int ScalePercent = 2;           // B
    int CenterHorzLine = 10;        // aH
    int CenterVertLine = 10;        // aV
    int HorzAlign = 0;              // Wopt
    int HorzAlignOffset = 0;        // Wside
    int VertAlign = 0;              // Hopt
    int VertAlignOffset = 0;        // Hside
    int WhiteThreshold = 216;       // J
    int PaperKind = 10;             // A
    int ShowGrid = 0;               // GS
    int GridVertLines = 4;          // GW
    int GridHorzLines = 4;          // GH
    int GridColor = 0x808080;       // GC
    int AntiAliased = 1;            // AL
    int CrossLine = 1;              // CL
    int PasteMode = 10;             // PT
    int DblClickNoSave = 0;         // DS
    int PaperWidth = 210;           // pW
    int PaperHeight = 297;          // pH
    int ScaleToPaper = 1;           // pS
    int ShowOutline = 0;            // oS
    int OutlineColor = 0x808080;    // oC
    int ShowFixed = 0;              // fA
    int FixedAreaColor = 0x808080;  // fC
    int JpegQuality = 80;           // jQ
    float RotateAngle = 1.0f;       // R

    friend bool operator==(const TEnvSettings&, const TEnvSettings&) = default;
};

// The stored name and field of each integer setting, in store order (38 entries; "R" comes last).
struct TEnvSettingName {
    const char* Name;
    int TEnvSettings::*Field;
};
const std::vector<TEnvSettingName>& EnvSettingNames();

// Sets every setting to its default, then overwrites each one whose value is stored and readable.
// A value that is stored with the wrong type keeps its default; the others still load.
void LoadEnvSettings(TEnvSettings& settings);
// Writes all 39 settings.
void SaveEnvSettings(const TEnvSettings& settings);

// The folder the file list came from and the folder results go to; both end with "/" or are empty.
extern std::string SourceFolder;
extern std::string SaveFolder;

// SourceFolder from "open" (else the program's own folder), SaveFolder from "save" (else the home
// folder). Only the interactive corrector keeps its folders in the store.
void LoadFolders();
void SaveFolders();

// Fixed areas: rectangles in image pixels stored as "Fixed0", "Fixed1", ... = "left,top,right,bottom".
// Loading appends to List and stops at the first rectangle whose right or bottom is below 1.
void LoadFixedAreas(std::vector<TRect>& list);
// Removes the stored rectangles (down to the first missing or empty one) and writes List.
void SaveFixedAreas(const std::vector<TRect>& list);

// Window position under Name + "_L" and Name + "_T"; 0 for a missing value.
void LoadFormPos(const std::string& name, TPoint& position);
void SaveFormPos(const std::string& name, const TPoint& position);

// One text value of the store by name; nullopt when it is missing, stored as binary data, or the store
// cannot be read. A text with commas comes back as it was written.
std::optional<std::string> LoadSettingString(const std::string& name);
// Writes one text value (nothing when the store cannot be opened).
void SaveSettingString(const std::string& name, const std::string& value);

// --- message box --------------------------------------------------------------------------------

enum TMsgKind : int {
    mkInfo = 0,
    mkWarning = 1,
    mkError = 2,
    mkYesNo = 3,
    mkYesNoCancel = 4,
};

// Buttons a message box returns.
constexpr int idOk = 1;
constexpr int idCancel = 2;
constexpr int idYes = 6;
constexpr int idNo = 7;

// Shows Text to the operator and returns the button pressed; any other Kind shows nothing and
// returns -1. Every message of the programs to the operator goes through here.
int MsgBox(const std::string& text, int kind);

// What MsgBox calls for a valid kind: the Qt message box unless a test installs its own.
using TMsgBoxHook = std::function<int(const std::string& text, TMsgKind kind)>;
// Installs Hook and returns the one it replaces; an empty hook goes back to the Qt message box.
TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook);

// --- text and file helpers ----------------------------------------------------------------------

// The N-th field (from 1) of S split at Separator; empty when there are fewer fields or N < 1.
// Multi-byte characters are walked whole (in UTF-8 a trail byte never equals an ASCII separator).
std::string GetToken(const std::string& s, char separator, int n);

// The extension of Path (from its last "." after the last "/"), in lower case and with its dot.
std::string LowerExtension(const std::string& path);
// True when that extension contains ".tif" (so ".tiff" too), ".pdf", ".jpg" or ".jpeg".
bool IsTifFile(const std::string& path);
bool IsPdfFile(const std::string& path);
bool IsJpgFile(const std::string& path);

// Appends the full path of every TIFF, JPEG and PDF file directly in Folder (ending in "/"), in the
// order the file system gives; with Recursive each sub-folder is listed where it is met, depth first.
// A folder reached twice (a link back into the tree) is listed once. The busy cursor shows meanwhile.
void ListImageFiles(std::vector<std::string>& list, const std::string& folder, bool recursive);

// Recreates the sub-folder tree of Source below Dest (both ending in "/"), skipping Dest itself where
// it lies inside Source. Files are not copied. Raises EWriteError when a folder cannot be created.
void MirrorFolders(const std::string& source, const std::string& dest);

// The order of both programs' file lists: by the entries' text without regard to case (Unicode case
// folding), entries that differ only in case then in their plain order.
bool FileEntryLess(const std::string& a, const std::string& b);

// A file or folder as the disk knows it: its device and inode. Two paths name the same file (one of them
// a symbolic link, a hard link, or reached through a linked folder) exactly when both have an identity
// and the identities are equal.
struct TFileId {
    std::uintmax_t Device = 0;
    std::uintmax_t Inode = 0;
    friend auto operator<=>(const TFileId&, const TFileId&) = default;
};
// The identity of what Path names now, links followed; none when it names nothing (or a broken link).
std::optional<TFileId> FileIdOf(const std::string& path);

// Whether Path names an existing folder (an empty path never does).
bool DirectoryExists(const std::string& path);
// Path with a closing "/" (unchanged when empty or already closed).
std::string IncludeTrailingPathDelimiter(const std::string& path);

}  // namespace lumi
