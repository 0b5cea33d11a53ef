#pragma once
// Byte streams with 64-bit positions: files, memory, and the safe replacement of a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumi {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to Count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes Count bytes; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves to Offset from Origin and returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts or extends the stream to Size bytes; the base raises EWriteError.
    virtual void SetSize(std::int64_t size);

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Read or write exactly Count bytes, or raise EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    // Copies Count bytes from Source at its position (all of it from the start when Count is 0).
    void CopyFrom(TStream& source, std::int64_t count);
};

enum class TFileMode {
    fmOpenRead,       // existing file, read only
    fmOpenReadWrite,  // existing file, read and write
    fmCreate,         // create or truncate, read and write
};

// A file opened with the operating system's calls; closed by the destructor.
class TFileStream : public TStream {
public:
    // Raises EFOpenError with the system's reason when the file cannot be opened.
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t size) override;
    // Flushes to the disk and closes, raising EWriteError on failure. The destructor closes silently.
    void Close();
    const std::string& FileName() const { return fileName_; }

private:
    friend class TSafeFileWriter;
    TFileStream(int fd, std::string fileName);
    int fd_ = -1;
    std::string fileName_;
};

// A stream in memory that grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    TMemoryStream(const void* data, std::size_t size);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t size) override;

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t>& Data() { return data_; }
    void Clear() {
        data_.clear();
        position_ = 0;
    }

private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

// Writes a file so that it is never lost to a failed write: the data goes into a temporary file in the
// target's folder, and Commit() checks the flush and close and only then renames it over the target.
// Without a successful Commit() the temporary file is removed and the target stays as it was.
//
// A target that is a symbolic link is written through: the file at the end of the link chain is
// replaced (its temporary file made beside it) and the link stays. A replaced file keeps its owner
// (where the system lets the user give a file away), group and permission bits. Temporary files of
// ours (".lumi-" and six letters or digits) that a killed process left in the folder, this user's and
// untouched for an hour, are removed when a save there begins; a writer of many files into one folder
// has the folder looked through for them once, at its first file (tsKnownSwept for the others).
enum class TTempSweep : std::uint8_t { tsSweep, tsKnownSwept };

class TSafeFileWriter {
public:
    // Raises EFOpenError with the system's reason when the target exists and the user may not write it
    // (it is left as it is), and "... cannot create a temporary file in \"<folder>\". <reason>" when
    // the folder does not take a new file.
    explicit TSafeFileWriter(const std::string& targetName, TTempSweep sweep = TTempSweep::tsSweep);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    // The temporary file; write into it, then Commit.
    TFileStream& Stream() { return *stream_; }
    // Starts the temporary file as a copy of the target's present contents (for appending).
    void CopyTarget();
    // Raises EWriteError when the data cannot be made durable or renamed.
    void Commit();
    // The file that is replaced: the target, or the end of its chain of links.
    const std::string& TargetName() const { return target_; }

private:
    std::string target_;
    std::string tempName_;
    std::unique_ptr<TFileStream> stream_;
    bool committed_ = false;
    void Abandon() noexcept;
};

// Whether a file (not a folder) exists.
bool FileExists(const std::string& fileName);

}  // namespace lumi
