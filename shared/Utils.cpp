/*
 * Implements the settings store and the shared helpers. Every store routine opens its own
 * QSettings through OpenSettingsKey, reads or writes, and after a write calls sync; when the store
 * reports an error the routine does nothing. Integer settings are read through ReadDword and the
 * rotation angle as 8 raw bytes, and one names table drives both loading and saving. The folder
 * walks use opendir and stat and remember folders by device and inode, so a folder reached twice
 * through links is entered once. The message-box hook and the two folder strings are process-wide
 * state.
 */
#include "shared/Utils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "image/Errors.h"
#include "platform/BusyCursor.h"
#include "platform/qt/QtMsgBox.h"

namespace lumi {

// Process-wide; LoadFolders fills them and SaveFolders stores them as they are at the time of that
// call.
std::string SourceFolder;
std::string SaveFolder;

namespace {

// --- the store ------------------------------------------------------------------------------------

// Opens the store for one routine; nullptr when it cannot be read (no rights, a damaged file).
std::unique_ptr<QSettings> OpenSettingsKey() {
    // An INI file in the user scope, opened under the same organisation and application names by
    // both programs, so both read and write the same file.
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Norvale"), QStringLiteral("Lumidoc"));
    // A store that exists but cannot be read gives nullptr, so callers neither read it nor
    // overwrite it.
    if (settings->status() != QSettings::NoError) return nullptr;
    return settings;
}

QString Key(const std::string& name) { return QString::fromStdString(name); }

// A stored value as a 32-bit integer, the way a DWORD holds it; nullopt when missing or not a number.
std::optional<int> ReadDword(const QSettings& settings, const QString& name) {
    if (!settings.contains(name)) return std::nullopt;
    const QVariant value = settings.value(name);
    qlonglong number = 0;
    bool ok = false;
    // Only integer types and text count; a double, bool or byte array under the name reads as
    // missing, so LoadEnvSettings keeps the default. An INI file gives integers back as text, so
    // the QString branch is the usual one.
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            number = value.toLongLong(&ok);
            break;
        case QMetaType::QString:
            number = value.toString().toLongLong(&ok, 10);
            break;
        default:
            break;
    }
    // Accepts -2147483648 to 4294967295, the signed and unsigned 32-bit ranges together; values
    // above 2147483647 wrap as a DWORD would, e.g. 4294967295 becomes -1 and 2147483648 becomes
    // -2147483648.
    if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
}

// A stored value as text; nullopt when missing or stored as binary data.
std::optional<std::string> ReadString(const QSettings& settings, const QString& name) {
    if (!settings.contains(name)) return std::nullopt;
    const QVariant value = settings.value(name);
    // Numbers are turned back into text, so a value that arrives with an integer type still reads
    // as a string.
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toString().toStdString();
        case QMetaType::QStringList:
            // An unquoted text with commas reads as a list: join it back as it was written.
            return value.toStringList().join(QLatin1Char(',')).toStdString();
        default:
            return std::nullopt;
    }
}

// "R": an IEEE double in 8 little-endian bytes.
std::optional<double> ReadBinaryDouble(const QSettings& settings, const QString& name) {
    if (!settings.contains(name)) return std::nullopt;
    const QVariant value = settings.value(name);
    // BinaryDouble writes the angle as a QByteArray, so only that type is read back; a text value
    // leaves the default.
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    // Any other length, an empty value included, reads as missing.
    if (bytes.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    // Byte 0 is the least significant: the loop starts at byte 7 and shifts each earlier byte in
    // below it, so the bytes 01 00 00 00 00 00 00 00 give bits 1.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(bytes[i]);
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The inverse of ReadBinaryDouble: byte i holds bits 8i to 8i+7 whatever the machine's byte order,
// e.g. 1.0 (bits 0x3FF0000000000000) gives six zero bytes, then F0 and 3F.
QByteArray BinaryDouble(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

void Flush(QSettings& settings) { settings.sync(); }

// A decimal integer field, or 0 when it is not one.
int StrToIntDef0(const std::string& text) {
    // Used on the fields of a rectangle, so a missing or non-numeric field such as "" or "abc"
    // becomes 0.
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok, 10);
    return ok ? value : 0;
}

// --- folders --------------------------------------------------------------------------------------

using TDirId = TFileId;

// stat follows links, so a link to a folder gives the folder's own identity; anything that is not
// a folder gives none.
std::optional<TDirId> DirIdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return TDirId{info.st_dev, info.st_ino};
}

struct TDirEntry {
    std::string Name;
    bool IsDir;
    bool IsFile;
};

// The entries of Folder (without "." and ".."), in the order the file system gives; links followed.
std::vector<TDirEntry> ReadFolder(const std::string& folder) {
    std::vector<TDirEntry> entries;
    // A folder that cannot be opened gives no entries, so its branch of a walk is passed over
    // without error.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    // Closes the handle on every way out, an exception from push_back included.
    struct TCloser {
        DIR* d;
        ~TCloser() { ::closedir(d); }
    } closer{dir};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // Folder must end in "/" because the name is appended directly; an entry whose stat fails,
        // such as a broken link, is left out. Both flags are false for other kinds of entry, which
        // the callers then ignore.
        if (::stat((folder + name).c_str(), &info) != 0) continue;
        entries.push_back({name, S_ISDIR(info.st_mode), S_ISREG(info.st_mode)});
    }
    return entries;
}

bool IsListedImageExtension(const std::string& name) {
    // Compared after lowering, so "SCAN.TIF" matches; ".tiff" needs its own entry because this
    // test is exact, unlike IsTifFile.
    static const std::array<const char*, 5> extensions = {".jpg", ".jpeg", ".tif", ".tiff", ".pdf"};
    const std::string ext = LowerExtension(name);
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// Depth first: the files of a sub-folder are appended at the point where it is met among its
// parent's entries.
void ListFolder(std::vector<std::string>& list, const std::string& folder, bool recursive,
                std::set<TDirId>& visited) {
    for (const TDirEntry& entry : ReadFolder(folder)) {
        const std::string path = folder + entry.Name;
        if (entry.IsDir) {
            if (!recursive) continue;
            const auto id = DirIdOf(path);
            // Visited starts with the root, so a link back to an ancestor or a second link to a
            // folder already listed is skipped.
            if (!id || !visited.insert(*id).second) continue;
            ListFolder(list, path + "/", recursive, visited);
        } else if (entry.IsFile && IsListedImageExtension(entry.Name)) {
            list.push_back(path);
        }
    }
}

// State for one MirrorFolders walk: the destination's identity and path (with "/"), used to keep
// the destination from being copied into itself, and the folders entered so far.
struct TMirrorRun {
    std::optional<TDirId> DestId;
    std::string DestPath;
    std::set<TDirId> Visited;
};

void MirrorLevel(const std::string& source, const std::string& dest, TMirrorRun& run) {
    for (const TDirEntry& entry : ReadFolder(source)) {
        if (!entry.IsDir) continue;
        const std::string sub = source + entry.Name + "/";
        const auto id = DirIdOf(sub);
        if (!id) continue;
        // The destination is skipped by identity when it exists, else by its path text, e.g.
        // source "/a/" and dest "/a/out/" leave "/a/out/" out, so the mirror does not copy itself.
        if ((run.DestId && *id == *run.DestId) || sub == run.DestPath) continue;
        if (!run.Visited.insert(*id).second) continue;
        const std::string target = dest + entry.Name;
        // An existing folder is reused; a folder that cannot be made throws with the system's
        // error text and ends the whole walk.
        if (!DirectoryExists(target) && ::mkdir(target.c_str(), 0777) != 0)
            throw EWriteError("Cannot create folder \"" + target + "\". " + std::strerror(errno));
        // Recurses into the source sub-folder and its new counterpart, so the tree is made from
        // the top down.
        MirrorLevel(sub, target + "/", run);
    }
}

// Empty until SetMsgBoxHook installs one, so MsgBox uses the Qt box by default.
TMsgBoxHook& MsgBoxHook() {
    static TMsgBoxHook hook;
    return hook;
}

}  // namespace

// --- settings -------------------------------------------------------------------------------------

const std::vector<TEnvSettingName>& EnvSettingNames() {
    // Loading and saving follow this order; each Name is the key in the store, so renaming one
    // loses the value stored under the old name.
    static const std::vector<TEnvSettingName> names = {
        {"W", &TEnvSettings::SpotWidth},          {"H", &TEnvSettings::SpotHeight},
        {"Bo", &TEnvSettings::BoldLevel},         {"M", &TEnvSettings::MoveDistance},
        {"K", &TEnvSettings::SkewSizeMode},       {"D", &TEnvSettings::WritingDirection},
        {"P1", &TEnvSettings::MarginLeft},        {"P2", &TEnvSettings::MarginTop},
        {"P3", &TEnvSettings::MarginRight},       {"P4", &TEnvSettings::MarginBottom},
        {"F", &TEnvSettings::TiffCompression},    {"Z", &TEnvSettings::FitMode},
        {"I", &TEnvSettings::Invert},             {"B", &TEnvSettings::ScalePercent},
        {"aH", &TEnvSettings::CenterHorzLine},    {"aV", &TEnvSettings::CenterVertLine},
        {"Wopt", &TEnvSettings::HorzAlign},       {"Wside", &TEnvSettings::HorzAlignOffset},
        {"Hopt", &TEnvSettings::VertAlign},       {"Hside", &TEnvSettings::VertAlignOffset},
        {"J", &TEnvSettings::WhiteThreshold},     {"A", &TEnvSettings::PaperKind},
        {"GS", &TEnvSettings::ShowGrid},          {"GW", &TEnvSettings::GridVertLines},
        {"GH", &TEnvSettings::GridHorzLines},     {"GC", &TEnvSettings::GridColor},
        {"AL", &TEnvSettings::AntiAliased},       {"CL", &TEnvSettings::CrossLine},
        {"PT", &TEnvSettings::PasteMode},         {"DS", &TEnvSettings::DblClickNoSave},
        {"pW", &TEnvSettings::PaperWidth},        {"pH", &TEnvSettings::PaperHeight},
        {"pS", &TEnvSettings::ScaleToPaper},      {"oS", &TEnvSettings::ShowOutline},
        {"oC", &TEnvSettings::OutlineColor},      {"fA", &TEnvSettings::ShowFixed},
        {"fC", &TEnvSettings::FixedAreaColor},    {"jQ", &TEnvSettings::JpegQuality},
    };
    return names;
}

void LoadEnvSettings(TEnvSettings& settings) {
    // Reset first, so a missing or unreadable store leaves every field at its default.
    settings = TEnvSettings{};
    const auto key = OpenSettingsKey();
    if (!key) return;
    for (const TEnvSettingName& entry : EnvSettingNames()) {
        // Each readable value overwrites its field through the member pointer; a missing or
        // wrongly typed one leaves the default.
        if (const auto value = ReadDword(*key, QString::fromLatin1(entry.Name))) settings.*entry.Field = *value;
    }
    // The angle is stored apart as 8 raw bytes, not as an integer, and narrowed to float here.
    if (const auto angle = ReadBinaryDouble(*key, QStringLiteral("R")))
        settings.RotateAngle = static_cast<float>(*angle);
}

void SaveEnvSettings(const TEnvSettings& settings) {
    const auto key = OpenSettingsKey();
    if (!key) return;
    for (const TEnvSettingName& entry : EnvSettingNames())
        key->setValue(QString::fromLatin1(entry.Name), settings.*entry.Field);
    // Widened to double so the value goes back through ReadBinaryDouble, e.g. 1.0f is written as
    // the double 1.0.
    key->setValue(QStringLiteral("R"), BinaryDouble(static_cast<double>(settings.RotateAngle)));
    Flush(*key);
}

// Each folder falls back to its own default when missing; an unreadable store leaves both
// unchanged.
void LoadFolders() {
    const auto key = OpenSettingsKey();
    if (!key) return;
    // A stored empty string stays empty and is not replaced by the default.
    if (const auto open = ReadString(*key, QStringLiteral("open")))
        SourceFolder = *open;
    else
        SourceFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());
    if (const auto save = ReadString(*key, QStringLiteral("save")))
        SaveFolder = *save;
    else
        SaveFolder = IncludeTrailingPathDelimiter(QDir::homePath().toStdString());
}

void SaveFolders() {
    const auto key = OpenSettingsKey();
    if (!key) return;
    key->setValue(QStringLiteral("open"), QString::fromStdString(SourceFolder));
    key->setValue(QStringLiteral("save"), QString::fromStdString(SaveFolder));
    Flush(*key);
}

std::optional<std::string> LoadSettingString(const std::string& name) {
    const auto key = OpenSettingsKey();
    if (!key) return std::nullopt;
    return ReadString(*key, Key(name));
}

void SaveSettingString(const std::string& name, const std::string& value) {
    const auto key = OpenSettingsKey();
    if (!key) return;
    key->setValue(Key(name), QString::fromStdString(value));
    Flush(*key);
}

// Appends without clearing List. A missing entry reads as "" whose fields are all 0, which ends
// the loop; e.g. "10,20,300,400" gives left 10, top 20, right 300, bottom 400.
void LoadFixedAreas(std::vector<TRect>& list) {
    const auto key = OpenSettingsKey();
    if (!key) return;
    for (int i = 0;; ++i) {
        const std::string text = ReadString(*key, Key("Fixed" + std::to_string(i))).value_or("");
        const TRect rect{StrToIntDef0(GetToken(text, ',', 1)), StrToIntDef0(GetToken(text, ',', 2)),
                         StrToIntDef0(GetToken(text, ',', 3)), StrToIntDef0(GetToken(text, ',', 4))};
        // An entry whose right or bottom is not a number reads as 0 there and also ends the list,
        // whatever entries follow it.
        if (rect.Right < 1 || rect.Bottom < 1) break;
        list.push_back(rect);
    }
}

void SaveFixedAreas(const std::vector<TRect>& list) {
    const auto key = OpenSettingsKey();
    if (!key) return;
    // The old entries go first, up to the first missing or empty one, so a shorter list leaves
    // none of them after its end.
    for (int i = 0;; ++i) {
        const QString name = Key("Fixed" + std::to_string(i));
        if (ReadString(*key, name).value_or("").empty()) break;
        key->remove(name);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TRect& r = list[i];
        const std::string text = std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                                 std::to_string(r.Right) + "," + std::to_string(r.Bottom);
        // Stored as unquoted text with commas, which reads back as a list; ReadString joins it
        // again on load.
        key->setValue(Key("Fixed" + std::to_string(i)), QString::fromStdString(text));
    }
    Flush(*key);
}

void LoadFormPos(const std::string& name, TPoint& position) {
    // Zeroed first, so an unreadable store gives (0, 0).
    position = TPoint{};
    const auto key = OpenSettingsKey();
    if (!key) return;
    position.X = ReadDword(*key, Key(name + "_L")).value_or(0);
    position.Y = ReadDword(*key, Key(name + "_T")).value_or(0);
}

void SaveFormPos(const std::string& name, const TPoint& position) {
    const auto key = OpenSettingsKey();
    if (!key) return;
    key->setValue(Key(name + "_L"), position.X);
    key->setValue(Key(name + "_T"), position.Y);
    Flush(*key);
}

// --- message box ----------------------------------------------------------------------------------

int MsgBox(const std::string& text, int kind) {
    // Checked before the hook, so neither the hook nor the Qt box gets an unknown kind.
    if (kind < mkInfo || kind > mkYesNoCancel) return -1;
    const TMsgBoxHook& hook = MsgBoxHook();
    if (hook) return hook(text, static_cast<TMsgKind>(kind));
    return QtMessageBox(text, kind);
}

// Gives back the previous hook, so a test can put it back afterwards.
TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook) { return std::exchange(MsgBoxHook(), std::move(hook)); }

// --- text and file helpers ------------------------------------------------------------------------

std::string GetToken(const std::string& s, char separator, int n) {
    // Counts fields as separators or the end are met and stops when the N-th one ends. E.g.
    // "10,20,,40" with n 3 gives "" (an empty field), n 4 gives "40", and n 5 gives "" because the
    // end comes after 4 fields.
    if (n < 1 || s.empty()) return {};
    int count = 0;
    std::size_t start = 0;
    std::size_t p = 0;
    for (;;) {
        const bool atEnd = p >= s.size();
        if (atEnd || s[p] == separator) {
            ++count;
            if (count >= n || atEnd) break;
            start = ++p;
            continue;
        }
        // One whole UTF-8 character: a lead byte and its continuation bytes.
        ++p;
        while (p < s.size() && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) ++p;
    }
    // The field runs from start up to, not including, its separator.
    return count == n ? s.substr(start, p - start) : std::string{};
}

// A dot before the last slash belongs to a folder, so "/a.b/c" has none; "/x/Scan.TIFF" gives
// ".tiff" and "a.tar.gz" gives ".gz".
std::string LowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A substring test on the extension, so both ".tif" and ".tiff" match.
bool IsTifFile(const std::string& path) { return LowerExtension(path).find(".tif") != std::string::npos; }

bool IsPdfFile(const std::string& path) { return LowerExtension(path).find(".pdf") != std::string::npos; }

bool IsJpgFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext.find(".jpg") != std::string::npos || ext.find(".jpeg") != std::string::npos;
}

// A folder that does not exist appends nothing; the root's identity starts Visited, so a link back
// to it is not entered again.
void ListImageFiles(std::vector<std::string>& list, const std::string& folder, bool recursive) {
    TBusyCursorScope busy;
    const auto root = DirIdOf(folder);
    if (!root) return;
    std::set<TDirId> visited{*root};
    ListFolder(list, IncludeTrailingPathDelimiter(folder), recursive, visited);
}

void MirrorFolders(const std::string& source, const std::string& dest) {
    TBusyCursorScope busy;
    const auto root = DirIdOf(source);
    if (!root) return;
    TMirrorRun run;
    run.DestPath = IncludeTrailingPathDelimiter(dest);
    // DestId stays empty when Dest does not exist yet, and then only the path comparison in
    // MirrorLevel keeps the destination out.
    run.DestId = DirIdOf(run.DestPath);
    run.Visited.insert(*root);
    MirrorLevel(IncludeTrailingPathDelimiter(source), run.DestPath, run);
}

std::optional<TFileId> FileIdOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return TFileId{info.st_dev, info.st_ino};
}

bool DirectoryExists(const std::string& path) { return !path.empty() && DirIdOf(path).has_value(); }

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

bool FileEntryLess(const std::string& a, const std::string& b) {
    const QString left = QString::fromStdString(a);
    const QString right = QString::fromStdString(b);
    // Case folding first; only ties such as "a.tif" and "A.tif" fall back to QString's code-unit
    // order, where "A" (0x41) comes before "a" (0x61), so no two different entries compare equal.
    const int folded = left.compare(right, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : left < right;
}

}  // namespace lumi
