#pragma once
// One libtiff handle opened over a TStream: reads, writes and 64-bit seeks go to the stream (offsets
// counted from its position 0), no memory mapping, and the library's error and warning messages are
// kept per handle instead of being printed. No C++ exception ever crosses the library's C frames: the
// stream callbacks catch everything and report a failure to the library instead.

#include <cstdarg>
#include <exception>
#include <string>

#include <tiffio.h>

#include "image/MemoryBounds.h"
#include "image/Stream.h"

namespace lumi {

// The private ASCII tags 40000..40019 ("UserTag1".."UserTag20").
constexpr int kFirstUserTag = 40000;
constexpr int kUserTagCount = 20;

// Hands the private tags to the library once per process; safe to call before every open.
void RegisterTiffUserTags();

// Largest single allocation the library may make for one handle, and the largest page (in pixels)
// the reader accepts. Together they bound the memory a damaged or hostile file can make us take.
constexpr std::int64_t kMaxTiffAllocation = std::int64_t{1} << 30;
constexpr std::int64_t kMaxTiffPixels = kMaxPagePixels;

// What a walk along a TIFF's chain of directories found (TTiffClient::WalkDirectories).
struct TDirectoryChain {
    int Count = 0;      // the directories walked, the first included
    int LoopsFrom = 0;  // the directory (from 1) whose link goes back to one already walked; 0 when none does
    int LoopsTo = 0;    // the directory it goes back to
};

class TTiffClient {
public:
    enum class TMode { tmRead, tmWrite, tmAppend };

    // Raises ETiffError "TIFFOpen" (with the library's reason when it gave one), or "empty file" when a
    // stream to be read holds no byte from Base on. The TIFF begins at Base in the stream: the library's
    // offsets count from there. Appending first walks the existing directories (CheckAppendable).
    TTiffClient(TStream& stream, TMode mode, std::int64_t base = 0);
    ~TTiffClient();
    TTiffClient(const TTiffClient&) = delete;
    TTiffClient& operator=(const TTiffClient&) = delete;

    TIFF* Handle() const { return tif_; }
    // The bytes of the TIFF: those of the stream from Base on.
    std::int64_t FileBytes() const;

    // Reads on from the directory the handle stands on along the chain, to its last directory or until
    // Limit directories are walked. A link back to a directory already walked ends the walk there, as the
    // answer says; a directory that is named but cannot be read raises ETiffError "TIFFReadDirectory: ...".
    TDirectoryChain WalkDirectories(int limit);
    // Raises ETiffError when pages cannot be added after the TIFF in Stream (from Base on): when its chain
    // of directories loops ("Directory 12 links back to directory 2, so the file's pages never end"),
    // where the library's own walk to the last directory would never end, or when a directory cannot be
    // read. The stream is left at Base.
    static void CheckAppendable(TStream& stream, std::int64_t base = 0);

    // Moves to page Index (1-based). A page ahead is reached by reading on from the page the handle stands
    // on, so that pages taken in order walk the directories once; a page behind, from the first
    // directory. False when there is no such page. The messages of the page left behind are dropped.
    bool SetPage(int index);
    // Where the next read of the page begins: the first row (and column) of the strip or tile, or the row.
    // The library names the place of a read that came short by a row it keeps for other reads (often
    // 4294967295): its messages give this place instead.
    void SetReadPlace(std::uint32_t row, std::uint32_t column = 0);

    // Flushes the pending directory and data, raising ETiffError "TIFFWriteDirectory" when that fails,
    // then closes the handle. The destructor closes without checking.
    void Close();
    // Writes the directory of the page set on the handle and starts the next page, raising as Close does.
    void WriteDirectory();

    // ETiffError "<Step>", followed by ": <library message>" when the library gave one (its
    // last error, or else its last warning, which often names the cause of a failed decode); a message
    // that begins with the step's own name gives it once. When the
    // stream itself failed (a full disk, a read error), its own exception instead: it names the file and
    // the system's reason, where the library only knows that a write or read came short.
    [[noreturn]] void Fail(const std::string& step) const;

    // A decoder that meets damaged data reports it and carries on, padding or cutting the rows it cannot
    // read, so a read that returned every byte may still hold garbage. From WatchDecoding on, every error
    // the library reports, and every warning that coded data was lost (a fax line cut short or too long,
    // a fax or JPEG stream ending early, corrupt JPEG data), marks the page damaged; CheckDecoded then
    // raises ETiffError "<Step>: <the first such message>", or the stream's own exception when
    // the stream failed. Other warnings change no pixel.
    void WatchDecoding();
    bool Damaged() const { return !damage_.empty(); }
    void CheckDecoded(const char* step) const;

private:
    TStream& stream_;
    std::int64_t base_ = 0;
    TIFF* tif_ = nullptr;
    std::string lastError_;
    std::string lastWarning_;
    bool streamFailed_ = false;
    std::exception_ptr streamError_;  // the first exception of the stream, kept across the library's frames
    bool watching_ = false;
    std::string damage_;
    std::uint32_t placeRow_ = 0;
    std::uint32_t placeColumn_ = 0;
    bool placeSet_ = false;

    // The offset of the directory after the current one, as the current directory's link gives it (0 when
    // it cannot be read).
    std::uint64_t NextDirectoryOffset() const;
    // The library's message with the read place of SetReadPlace put in for the place it named.
    std::string Placed(std::string text) const;

    // Inside a stream callback's catch: the stream failed; its first exception is kept for Fail.
    void KeepStreamError() noexcept;
    static tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size);
    static tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size);
    static toff_t SeekProc(thandle_t h, toff_t off, int whence);
    static int CloseProc(thandle_t h);
    static toff_t SizeProc(thandle_t h);
    static int MapProc(thandle_t h, void** base, toff_t* size);
    static void UnmapProc(thandle_t h, void* base, toff_t size);
    static std::string Text(const char* module, const char* text);
    static int ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap);
    static int WarningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap);
};

}  // namespace lumi
