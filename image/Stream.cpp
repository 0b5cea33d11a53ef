/*
 * Provides byte streams and a replace-on-commit file writer over POSIX calls. TStream gives
 * ReadBuffer and WriteBuffer, which throw on short transfers, and a chunked CopyFrom over the
 * virtual Read, Write, Seek and SetSize. TFileStream wraps a descriptor it owns, and TMemoryStream
 * wraps a growable byte vector. TSafeFileWriter resolves the target through symbolic links,
 * creates a temporary file beside it and exposes a file stream on it. On Commit it syncs, closes
 * and renames that file over the target; destroyed without Commit, it deletes the temporary file.
 */
#include "image/Stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "image/Errors.h"

namespace lumi {

namespace {
std::string SystemText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Examples: "a/b" gives "a", "b" gives ".", "/b" gives "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
}  // namespace

// --- TStream ---------------------------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

void TStream::SetSize(std::int64_t) { throw EWriteError("Stream cannot change its size"); }

void TStream::CopyFrom(TStream& source, std::int64_t count) {
    // A count of 0 means the whole source from its start, so the source is rewound first.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Copies in 64 KiB chunks; any short read or write throws through ReadBuffer or WriteBuffer.
    std::vector<std::uint8_t> buffer(1 << 16);
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
}

// --- TFileStream -----------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
        case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
        case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The mode bits matter only when fmCreate makes the file, and the process umask still narrows
    // them.
    fd_ = ::open(fileName.c_str(), flags, 0666);
    if (fd_ < 0) {
        const int error = errno;
        if (mode == TFileMode::fmCreate)
            throw EFOpenError("Cannot create file \"" + fileName + "\". " + SystemText(error));
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemText(error));
    }
    struct stat info {};
    // Opening a directory read-only can succeed, so a directory is rejected here with the EISDIR
    // text; if fstat fails, the stream stays open.
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemText(EISDIR));
    }
}

// Takes ownership of Fd: the destructor closes it.
TFileStream::TFileStream(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Retries reads interrupted by signals and gathers partial reads, so it returns less than
    // Count only at end of file.
    while (done < count) {
        const ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError("Cannot read file \"" + fileName_ + "\". " + SystemText(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Loops over partial writes and retries after EINTR.
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EWriteError("Cannot write file \"" + fileName_ + "\". " + SystemText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) throw EReadError("Cannot seek in file \"" + fileName_ + "\". " + SystemText(errno));
    return result;
}

std::int64_t TFileStream::Size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw EReadError("Cannot read file \"" + fileName_ + "\". " + SystemText(errno));
    return info.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
    if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw EWriteError("Cannot write file \"" + fileName_ + "\". " + SystemText(errno));
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Fd_ is cleared first, so the destructor never closes the descriptor again, even when this
    // throws.
    fd_ = -1;
    const bool synced = ::fsync(fd) == 0;
    // The fsync error is saved because close may change errno; a failed sync is reported before a
    // failed close.
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed)
        throw EWriteError("Cannot write file \"" + fileName_ + "\". " + SystemText(synced ? errno : syncError));
}

// --- TMemoryStream ---------------------------------------------------------------------------------

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    if (position_ >= data_.size()) return 0;
    const std::size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // Writing past the end grows the vector; after a Seek beyond the end, resize fills the gap
    // with zeros.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(position_);
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(data_.size());
    const std::int64_t target = base + offset;
    // Seeking past the end is allowed; Read then returns 0 and Write grows the data.
    if (target < 0) throw EReadError("Stream seek error");
    position_ = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) throw EWriteError("Stream write error");
    data_.resize(static_cast<std::size_t>(size));
}

// --- TSafeFileWriter -------------------------------------------------------------------------------

namespace {

constexpr char kTempPrefix[] = ".lumi-";
constexpr std::size_t kTempSuffixLength = 6;  // the XXXXXX of mkostemp
// A temporary file of ours untouched for this long was left by a process that died mid-write.
constexpr time_t kStaleTempAge = 60 * 60;
// The most links followed before giving up with ELOOP.
constexpr int kMaxLinkDepth = 40;

// The file a save into Path really writes: Path itself, or the end of the chain of symbolic links that
// starts at it (the end may not exist yet: a link to a file still to be made).
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        // The buffer is the link length plus one, or 256 bytes when lstat reports 0, so a result
        // that fills the buffer means the target was cut short.
        std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
            throw EFOpenError("Cannot create file \"" + path + "\". " + SystemText(n < 0 ? errno : ENAMETOOLONG));
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        // A relative link is resolved against the folder of the link itself: "/d/a" pointing to
        // "b/c" becomes "/d/b/c".
        current = link.starts_with('/') ? link : FolderOf(current) + "/" + link;
    }
    throw EFOpenError("Cannot create file \"" + path + "\". " + SystemText(ELOOP));
}

bool IsOurTempName(const char* name) {
    const std::size_t prefix = sizeof kTempPrefix - 1;
    // Only the prefix followed by exactly six letters or digits matches, 12 characters in all.
    if (std::strncmp(name, kTempPrefix, prefix) != 0 || std::strlen(name) != prefix + kTempSuffixLength) return false;
    for (std::size_t i = prefix; i < prefix + kTempSuffixLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes the temporary files of ours in Folder that a killed process left behind: regular files of
// this user, named as ours, not written for kStaleTempAge. Nothing else is touched; failures are ignored.
void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsOurTempName(entry->d_name)) continue;
        struct stat info {};
        // Not following links keeps a link named like ours from being judged by the file it points
        // to.
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || now - info.st_mtime < kStaleTempAge) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& targetName, TTempSweep sweep) : target_(FollowLinks(targetName)) {
    // An existing file the user may not write stays as it is, though its folder would allow the rename.
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    // Access is checked with the effective user and group IDs, the ones the later writes use.
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        throw EFOpenError("Cannot create file \"" + targetName + "\". " + SystemText(errno));

    // The temporary file lives in the resolved target's folder, so the final rename stays within
    // one folder and file system.
    const std::string folder = FolderOf(target_);
    if (sweep == TTempSweep::tsSweep) RemoveStaleTempFiles(folder);
    std::string pattern = folder + "/" + kTempPrefix + std::string(kTempSuffixLength, 'X');
    // Mkostemp writes the generated name into its argument, so it gets a writable, terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw EFOpenError("Cannot create file \"" + targetName + "\": cannot create a temporary file in \"" + folder +
                          "\". " + SystemText(error));
    }
    tempName_ = name.data();
    // The stream owns the descriptor from here on; Abandon and Commit release it.
    stream_.reset(new TFileStream(fd, tempName_));
    if (exists) {
        // The replacement keeps the owner, group and permission bits of the file it replaces. Only the
        // superuser may give a file away; a user keeps the group where the system allows it. The owner
        // goes first: a change of owner clears the set-id bits that the mode then puts back.
        if (::fchown(fd, info.st_uid, info.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
        (void)::fchmod(fd, info.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is restored at once; a new file gets the
        // mode a plain create would give rather than mkostemp's owner-only mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
    }
}

TSafeFileWriter::~TSafeFileWriter() {
    // Without a Commit, the temporary file is removed and the target stays untouched.
    if (!committed_) Abandon();
}

void TSafeFileWriter::Abandon() noexcept {
    // Closes first, then unlinks; errors are ignored, since this runs from the destructor.
    stream_.reset();
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
}

void TSafeFileWriter::CopyTarget() {
    // Starts the temporary file as a copy of the current target, for callers that change only part
    // of it; it throws when the target does not exist.
    TFileStream source(target_, TFileMode::fmOpenRead);
    stream_->SetPosition(0);
    stream_->CopyFrom(source, 0);
}

void TSafeFileWriter::Commit() {
    // Close syncs and throws on failure before the rename, so the target is replaced only by
    // contents that reached the disk.
    stream_->Close();
    if (::rename(tempName_.c_str(), target_.c_str()) != 0)
        throw EWriteError("Cannot write file \"" + target_ + "\". " + SystemText(errno));
    // This is set only after the rename succeeds, so on failure the destructor still deletes the
    // temporary file.
    committed_ = true;
    stream_.reset();
}

bool FileExists(const std::string& fileName) {
    struct stat info {};
    // Follows links and counts only regular files; a directory gives false.
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace lumi
