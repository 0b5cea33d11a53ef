/*
 * Writes and reads the list file that hands a batch from Lumidoc to Lumirun, and supplies the
 * paths and command line for starting Lumirun. FormatBatchList and ParseBatchList define the text:
 * entry lines followed by three trailer lines. WriteBatchListFile commits that text through
 * TSafeFileWriter. TakeBatchListFile opens the file without following links and checks that it is
 * a regular file of the current user no larger than 64 MiB. It then reads the file, deletes it and
 * parses the text.
 */
#include "shared/BatchList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>

#include "image/Errors.h"
#include "image/Stream.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// A list file larger than this is not one Lumidoc wrote.
constexpr std::int64_t kMaxListFileSize = 64 << 20;

// A CR or LF would split the value into two lines and shift the trailer, which ParseBatchList
// counts from the end.
void CheckLine(const std::string& line) {
    if (line.find_first_of("\r\n") != std::string::npos)
        throw EWriteError("Cannot write the batch list: the name \"" + line + "\" holds a line break");
}

// An fd closed at the end of the scope.
struct TFd {
    // Negative when open failed; nothing is closed then.
    int fd;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Writer and reader both derive the path from the user's runtime folder, so the two programs meet
// at the same file.
std::string BatchListFile() {
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString()) +
           "lumidoc.tmp";
}

std::string FormatBatchList(const std::vector<std::string>& entries, const std::string& saveFolder,
                            const std::string& sourceFolder, int listMode) {
    // Example: entries "a" and "b", save folder S, source folder D and mode 2 give
    // "a\nb\nS\nD\n2\n".
    std::string text;
    for (const std::string& entry : entries) {
        CheckLine(entry);
        text += entry + "\n";
    }
    CheckLine(saveFolder);
    CheckLine(sourceFolder);
    text += saveFolder + "\n" + sourceFolder + "\n" + std::to_string(listMode) + "\n";
    return text;
}

TBatchList ParseBatchList(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop stops once start reaches the size, so a final line feed yields no empty last line,
    // and an empty text gives no lines.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A CR before the LF is dropped, so CR-LF files parse like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    TBatchList list;
    // Trailer counted from the end: "a\nS\nD\n2\n" leaves the single entry "a"; with two lines or
    // fewer, every line stays an entry.
    if (lines.size() >= 3) {
        bool ok = false;
        // Base-10 parsing fails on text such as "x" or an empty line, which maps to lmNone; a
        // number goes through ListModeOf.
        const int mode = QString::fromStdString(lines.back()).toInt(&ok, 10);
        list.ListMode = ok ? ListModeOf(mode) : lmNone;
        list.SourceFolder = lines[lines.size() - 2];
        list.SaveFolder = lines[lines.size() - 3];
        list.HasTrailer = true;
        lines.resize(lines.size() - 3);
    }
    list.Entries = std::move(lines);
    return list;
}

void WriteBatchListFile(const std::string& path, const std::vector<std::string>& entries,
                        const std::string& saveFolder, const std::string& sourceFolder, int listMode) {
    const std::string text = FormatBatchList(entries, saveFolder, sourceFolder, listMode);
    // An exception before Commit leaves any existing file unchanged.
    TSafeFileWriter writer(path);
    writer.Stream().WriteBuffer(text.data(), text.size());
    writer.Commit();
}

std::optional<TBatchList> TakeBatchListFile(const std::string& path) {
    // O_NOFOLLOW makes a symlink fail to open, O_NONBLOCK keeps a FIFO from blocking the open, and
    // the checks below run on this descriptor rather than on the path again.
    TFd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        // No file means no batch is pending.
        if (errno == ENOENT) return std::nullopt;
        throw EFOpenError("Cannot open the batch list \"" + path + "\". " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        throw EFOpenError("The batch list \"" + path + "\" is not a file of this user; it was not read");
    // Rejected from fstat's size before anything is read.
    if (info.st_size > kMaxListFileSize) throw EFOpenError("The batch list \"" + path + "\" is too large");
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot read the batch list \"" + path + "\". " + std::strerror(errno));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, since the file can grow after fstat.
        if (static_cast<std::int64_t>(text.size()) > kMaxListFileSize)
            throw EFOpenError("The batch list \"" + path + "\" is too large");
    }
    ::unlink(path.c_str());
    // Parsed only after the file is deleted, so a second call finds no file and returns nullopt.
    return ParseBatchList(text);
}

bool IsBatchCommandLine(const std::vector<std::string>& parameters) { return parameters.size() == 3; }

std::vector<std::string> BatchLaunchParameters() { return {"1,", "2,", "3"}; }

std::string LumirunProgramPath() {
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString()) + "lumirun";
}

}  // namespace lumi
