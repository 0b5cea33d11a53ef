/*
 * Connects one libtiff handle to a TStream whose TIFF starts at base_, and keeps the library's
 * failures on that handle. The static callbacks get the client back from the handle, shift
 * absolute offsets by base_, and turn any stream exception into a failed return while keeping the
 * first exception for Fail. The error and warning handlers store the last messages, rewrite their
 * read place from SetReadPlace, and, between WatchDecoding and CheckDecoded, keep the first
 * data-loss message as damage_. The constructor registers the private tags, installs the handlers
 * before opening so that the open's own errors are kept, and for appending first checks that the
 * directory chain ends.
 */
#include "image/TiffClient.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "image/Errors.h"

namespace lumi {

namespace {

// The tag extender that was installed before ours; ExtendTags calls it after merging our tags, so
// extensions set up earlier still run. It is set only inside RegisterTiffUserTags' call_once.
TIFFExtendProc previousExtender = nullptr;

// Warnings of the decoders that say coded data was lost: the fax decoder's for a line that ends early or
// runs long and for data that ends mid-line, and the JPEG library's for damaged or missing data.
bool IsDataLossWarning(const char* text) {
    static constexpr const char* kLoss[] = {"Premature EOL", "Line length mismatch", "Premature EOF",
                                            "Corrupt JPEG data", "Premature end of JPEG"};
    for (const char* loss : kLoss)
        if (std::strncmp(text, loss, std::strlen(loss)) == 0) return true;
    return false;
}

const std::array<TIFFFieldInfo, kUserTagCount>& UserTagInfo() {
    // The field table keeps pointers to these names, so they are static and live as long as the
    // table; 12 bytes hold "UserTag20" and its terminator.
    static char names[kUserTagCount][12];
    static const std::array<TIFFFieldInfo, kUserTagCount> info = [] {
        std::array<TIFFFieldInfo, kUserTagCount> result{};
        for (int i = 0; i < kUserTagCount; ++i) {
            std::snprintf(names[i], sizeof names[i], "UserTag%d", i + 1);
            // Tag 40000 + i is an ASCII field of any length named "UserTag" i + 1; for example, i
            // = 19 gives tag 40019, "UserTag20".
            result[i] = TIFFFieldInfo{static_cast<ttag_t>(kFirstUserTag + i), TIFF_VARIABLE, TIFF_VARIABLE,
                                      TIFF_ASCII, FIELD_CUSTOM, 1, 0, names[i]};
        }
        return result;
    }();
    return info;
}

void ExtendTags(TIFF* tif) {
    const auto& info = UserTagInfo();
    // The library calls this for each handle it opens, so the user tags are known on every handle
    // opened after registration.
    TIFFMergeFieldInfo(tif, info.data(), static_cast<uint32_t>(info.size()));
    if (previousExtender) previousExtender(tif);
}

// "<Step>: <Reason>", or Reason alone when it begins with the step's name already (the library names
// the call that failed as its module).
std::string StepMessage(const std::string& step, const std::string& reason) {
    if (reason.empty()) return step;
    // For step "TIFFReadDirectory", the reason "TIFFReadDirectory: Bad value" comes back
    // unchanged, and "Bad value" becomes "TIFFReadDirectory: Bad value".
    if (reason.starts_with(step + ": ")) return reason;
    return step + ": " + reason;
}

// Text with the decimal number that follows the first Lead in it replaced by Value; False when there is
// no such number.
bool ReplaceNumberAfter(std::string& text, const std::string& lead, std::uint32_t value, std::size_t from = 0) {
    const std::size_t at = text.find(lead, from);
    if (at == std::string::npos) return false;
    const std::size_t first = at + lead.size();
    std::size_t last = first;
    while (last < text.size() && text[last] >= '0' && text[last] <= '9') ++last;
    if (last == first) return false;
    // For example, text "Read error at row 4294967295, col 0", lead "at row " and value 64 give
    // "Read error at row 64, col 0".
    text.replace(first, last - first, std::to_string(value));
    return true;
}

}  // namespace

void RegisterTiffUserTags() {
    static std::once_flag once;
    // call_once swaps the extender in only once, even across threads; building the table first
    // means it exists before any open merges it.
    std::call_once(once, [] {
        UserTagInfo();
        previousExtender = TIFFSetTagExtender(ExtendTags);
    });
}

TTiffClient::TTiffClient(TStream& stream, TMode mode, std::int64_t base) : stream_(stream), base_(base) {
    // The library's walk to the last directory, before it links a new one, has no end on a chain that loops.
    if (mode == TMode::tmAppend) CheckAppendable(stream_, base_);
    // Both the check for appending and the caller may have left the stream elsewhere, and the
    // library reads its header from here.
    stream_.SetPosition(base_);
    RegisterTiffUserTags();
    // This guard frees the options whenever the constructor leaves, whether it returns or throws
    // through Fail.
    struct TOptions {
        TIFFOpenOptions* p = TIFFOpenOptionsAlloc();
        ~TOptions() { TIFFOpenOptionsFree(p); }
    } options;
    if (!options.p) throw ETiffError("TIFFOpen");
    TIFFOpenOptionsSetErrorHandlerExtR(options.p, &TTiffClient::ErrorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.p, &TTiffClient::WarningHandler, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.p, kMaxTiffAllocation);
    // "m": no memory mapping; the map procs refuse anyway.
    const char* modeText = mode == TMode::tmRead ? "rm" : mode == TMode::tmWrite ? "wm" : "am";
    tif_ = TIFFClientOpenExt("stream", modeText, static_cast<thandle_t>(this), &TTiffClient::ReadProc,
                             &TTiffClient::WriteProc, &TTiffClient::SeekProc, &TTiffClient::CloseProc,
                             &TTiffClient::SizeProc, &TTiffClient::MapProc, &TTiffClient::UnmapProc, options.p);
    if (tif_) return;
    // When a read open fails on a stream with no bytes from base_ on, "empty file" is reported
    // instead of the library's reason.
    if (mode == TMode::tmRead && stream_.Size() <= base_) throw ETiffError(kEmptyFile);
    Fail("TIFFOpen");
}

TTiffClient::~TTiffClient() {
    // The close result is not checked here; CloseProc does nothing, so the stream stays open for
    // its owner.
    if (tif_) TIFFClose(tif_);
}

std::int64_t TTiffClient::FileBytes() const { return stream_.Size() - base_; }

std::uint64_t TTiffClient::NextDirectoryOffset() const {
    const bool big = TIFFIsBigTIFF(tif_);
    const bool bigEndian = TIFFIsBigEndian(tif_);
    const auto read = [&](std::int64_t at, std::size_t size) -> std::optional<std::uint64_t> {
        std::uint8_t bytes[8] = {};
        stream_.SetPosition(at);
        if (stream_.Read(bytes, size) != size) return std::nullopt;
        std::uint64_t value = 0;
        // The bytes are put together in the file's own byte order, first byte most significant for
        // "MM".
        for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[bigEndian ? i : size - 1 - i];
        return value;
    };
    const std::int64_t directory = base_ + static_cast<std::int64_t>(TIFFCurrentDirOffset(tif_));
    const auto entries = read(directory, big ? 8 : 2);
    if (!entries || *entries > 0xFFFFFF) return 0;
    // A classic directory has a 2-byte count, 12-byte entries and a 4-byte link, and BigTIFF uses
    // 8, 20 and 8. For example, a classic directory at 8 with 10 entries has its link at 8 + 2 +
    // 120 = 130. This read moves the stream's position.
    const std::int64_t link = directory + (big ? 8 : 2) + static_cast<std::int64_t>(*entries) * (big ? 20 : 12);
    return read(link, big ? 8 : 4).value_or(0);
}

TDirectoryChain TTiffClient::WalkDirectories(int limit) {
    TDirectoryChain chain;
    chain.Count = 1;
    // Maps each walked directory's offset to its number along the chain, counting from 1.
    std::map<std::uint64_t, int> walked{{TIFFCurrentDirOffset(tif_), 1}};
    while (chain.Count < limit && !TIFFLastDirectory(tif_)) {
        // The link is checked before it is followed. For example, if directory 12 links to the
        // offset of directory 2, the walk gives LoopsFrom 12 and LoopsTo 2.
        if (const auto back = walked.find(NextDirectoryOffset()); back != walked.end()) {
            chain.LoopsFrom = chain.Count;
            chain.LoopsTo = back->second;
            break;
        }
        // A directory that is named but cannot be read is damage, not the end of the chain.
        if (!TIFFReadDirectory(tif_)) Fail("TIFFReadDirectory");
        walked.emplace(TIFFCurrentDirOffset(tif_), ++chain.Count);
    }
    return chain;
}

void TTiffClient::CheckAppendable(TStream& stream, std::int64_t base) {
    TDirectoryChain chain;
    {
        // The reader is scoped so that its handle is closed before the caller's own handle opens
        // on the same stream.
        TTiffClient reader(stream, TMode::tmRead, base);
        chain = reader.WalkDirectories(std::numeric_limits<int>::max());
    }
    stream.SetPosition(base);
    if (chain.LoopsFrom != 0)
        throw ETiffError("Directory " + std::to_string(chain.LoopsFrom) + " links back to directory " +
                         std::to_string(chain.LoopsTo) + ", so the file's pages never end");
}

bool TTiffClient::SetPage(int index) {
    if (index < 1) return false;
    const auto target = static_cast<tdir_t>(index - 1);
    tdir_t current = TIFFCurrentDirectory(tif_);
    // Staying on the same page keeps that page's messages and read place.
    if (target == current) return true;
    lastError_.clear();
    lastWarning_.clear();
    placeSet_ = false;
    // tdir_t counts from 0, so page 1 is directory 0.
    if (target < current) return TIFFSetDirectory(tif_, target) != 0;
    for (; current < target; ++current)
        if (!TIFFReadDirectory(tif_)) return false;
    return true;
}

void TTiffClient::SetReadPlace(std::uint32_t row, std::uint32_t column) {
    placeRow_ = row;
    placeColumn_ = column;
    placeSet_ = true;
}

std::string TTiffClient::Placed(std::string text) const {
    if (!placeSet_) return text;
    // "Read error at scanline N" of a strip, "Read error at row N, col M" of a tile.
    if (!ReplaceNumberAfter(text, "at scanline ", placeRow_) && ReplaceNumberAfter(text, "at row ", placeRow_))
        ReplaceNumberAfter(text, ", col ", placeColumn_, text.find("at row "));
    return text;
}

void TTiffClient::WriteDirectory() {
    // A short or failed stream write sets streamFailed_, which fails the step even when the
    // library reports success.
    if (!TIFFWriteDirectory(tif_) || streamFailed_) Fail("TIFFWriteDirectory");
}

void TTiffClient::Close() {
    if (!tif_) return;
    // The flush result is taken before closing, and tif_ is cleared before Fail can throw, so the
    // destructor does not close it again.
    const bool flushed = TIFFFlush(tif_) != 0 && !streamFailed_;
    TIFFClose(tif_);
    tif_ = nullptr;
    if (!flushed) Fail("TIFFWriteDirectory");
}

void TTiffClient::Fail(const std::string& step) const {
    // A stream exception names the file and the system's reason, so it comes before the library's
    // message.
    if (streamError_) std::rethrow_exception(streamError_);
    throw ETiffError(StepMessage(step, lastError_.empty() ? lastWarning_ : lastError_));
}

void TTiffClient::WatchDecoding() {
    watching_ = true;
    damage_.clear();
}

void TTiffClient::CheckDecoded(const char* step) const {
    if (streamError_) std::rethrow_exception(streamError_);
    if (Damaged()) throw ETiffError(StepMessage(step, damage_));
}

tmsize_t TTiffClient::ReadProc(thandle_t h, void* buf, tmsize_t size) {
    auto* self = static_cast<TTiffClient*>(h);
    // A negative size is refused before it is cast to size_t.
    if (size < 0) return -1;
    try {
        return static_cast<tmsize_t>(self->stream_.Read(buf, static_cast<std::size_t>(size)));
    } catch (...) {
        self->KeepStreamError();
        return -1;
    }
}

tmsize_t TTiffClient::WriteProc(thandle_t h, void* buf, tmsize_t size) {
    auto* self = static_cast<TTiffClient*>(h);
    if (size < 0) return -1;
    try {
        const std::size_t written = self->stream_.Write(buf, static_cast<std::size_t>(size));
        // A short write returns its count to the library, but it is also recorded so that
        // WriteDirectory and Close fail.
        if (written != static_cast<std::size_t>(size)) self->streamFailed_ = true;
        return static_cast<tmsize_t>(written);
    } catch (...) {
        self->KeepStreamError();
        return -1;
    }
}

toff_t TTiffClient::SeekProc(thandle_t h, toff_t off, int whence) {
    auto* self = static_cast<TTiffClient*>(h);
    const toff_t failed = static_cast<toff_t>(-1);
    try {
        TSeekOrigin origin = TSeekOrigin::soBeginning;
        if (whence == SEEK_CUR) origin = TSeekOrigin::soCurrent;
        if (whence == SEEK_END) origin = TSeekOrigin::soEnd;
        // Offsets from the start are unsigned; anything beyond the signed range is no position.
        if (origin == TSeekOrigin::soBeginning &&
            off > static_cast<toff_t>(std::numeric_limits<std::int64_t>::max() - self->base_))
            return failed;
        std::int64_t offset = static_cast<std::int64_t>(off);
        // Only absolute offsets move by base_, because current and end offsets are relative; a
        // result before base_ is reported as a failure.
        if (origin == TSeekOrigin::soBeginning) offset += self->base_;
        const std::int64_t pos = self->stream_.Seek(offset, origin) - self->base_;
        return pos < 0 ? failed : static_cast<toff_t>(pos);
    } catch (...) {
        self->KeepStreamError();
        return failed;
    }
}

void TTiffClient::KeepStreamError() noexcept {
    streamFailed_ = true;
    // Only the first exception is kept, since later ones usually follow from it.
    if (!streamError_) streamError_ = std::current_exception();
}

int TTiffClient::CloseProc(thandle_t) { return 0; }

toff_t TTiffClient::SizeProc(thandle_t h) {
    auto* self = static_cast<TTiffClient*>(h);
    try {
        const std::int64_t size = self->stream_.Size() - self->base_;
        // A stream shorter than base_ reports size 0, not a negative size.
        return size < 0 ? 0 : static_cast<toff_t>(size);
    } catch (...) {
        self->KeepStreamError();
        return 0;
    }
}

// Returning 0 refuses mapping, so all data goes through ReadProc.
int TTiffClient::MapProc(thandle_t, void**, toff_t*) { return 0; }
void TTiffClient::UnmapProc(thandle_t, void*, toff_t) {}

std::string TTiffClient::Text(const char* module, const char* text) {
    return module && *module ? std::string(module) + ": " + text : std::string(text);
}

// Both handlers run inside the library's C frames: nothing may escape them. Without memory for the
// message, the one held stays; a damaged page is still marked.
int TTiffClient::ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* self = static_cast<TTiffClient*>(user);
    if (!self) return 1;
    char text[512];
    // The text is formatted into a fixed buffer, cut at 511 characters, so nothing is allocated
    // outside the try.
    std::vsnprintf(text, sizeof text, fmt, ap);
    try {
        self->lastError_ = self->Placed(Text(module, text));
        // damage_ keeps only the first message after WatchDecoding, the one CheckDecoded reports.
        if (self->watching_ && self->damage_.empty()) self->damage_ = self->lastError_;
    } catch (...) {
        // When there is no memory for the text, "?" still marks the page damaged so that Damaged()
        // holds.
        if (self->watching_ && self->damage_.empty()) self->damage_ = "?";
    }
    return 1;
}

int TTiffClient::WarningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* self = static_cast<TTiffClient*>(user);
    if (!self) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    // The loss test allocates nothing, so it runs before the try and still holds in the catch.
    const bool loss = self->watching_ && IsDataLossWarning(text);
    try {
        self->lastWarning_ = self->Placed(Text(module, text));
        if (loss && self->damage_.empty()) self->damage_ = self->lastWarning_;
    } catch (...) {
        if (loss && self->damage_.empty()) self->damage_ = "?";
    }
    return 1;
}

}  // namespace lumi
