#include "image/JpegGraphic.h"

#include "image/MemoryBounds.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace lumi {

std::uint16_t DpiOfDensity(int unit, unsigned density) {
    long long dpi = 0;
    if (unit == 1) dpi = density;
    if (unit == 2) dpi = static_cast<long long>(std::nearbyint(density * 2.54));
    return dpi > 0xFFFF ? 0 : static_cast<std::uint16_t>(dpi);
}

namespace {

constexpr std::size_t kStreamBufferSize = 64 * 1024;
// A progressive file may split its data into any number of scans, and every scan costs a pass over
// the whole coefficient buffer; real files have a dozen. More than this is a hostile file.
constexpr int kMaxScans = 1000;

// --- errors ----------------------------------------------------------------------------------------
//
// The library reports a fatal error by calling error_exit, from deep inside its own frames. A C++
// exception must never unwind through them, so error_exit jumps back to the guarded call (TJpegCall),
// which raises the exception once the library's frames are gone. An exception of our own stream
// callbacks travels the same way, kept in Pending.

struct TJpegErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    std::exception_ptr pending;
    char message[JMSG_LENGTH_MAX] = {};
    long warnings = 0;
    bool headerRead = false;  // bytes skipped before a marker from here on were coded data

    [[noreturn]] void Raise() {
        if (pending) {
            std::exception_ptr e = pending;
            pending = nullptr;
            std::rethrow_exception(e);
        }
        throw EJpegError(message);
    }
};

TJpegErrorManager& ErrorsOf(j_common_ptr info) { return *reinterpret_cast<TJpegErrorManager*>(info->err); }

// The library's own allocation failures, and a picture that needs more than kMaxJpegLibraryMemory
// (which the library reports as a missing backing store), are EOutOfResources.
bool IsMemoryError(int code) { return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE; }

void ErrorExit(j_common_ptr info) {
    TJpegErrorManager& err = ErrorsOf(info);
    (*info->err->format_message)(info, err.message);
    if (IsMemoryError(info->err->msg_code) && !err.pending)
        err.pending = std::make_exception_ptr(EOutOfResources(std::string("JPEG decoder: ") + err.message));
    std::longjmp(err.jump, 1);
}

// Warnings that the coded data is damaged: the decoder carries on with grey or repeated blocks, so a
// page that raised one is not the page that was stored. The library words them "Corrupt JPEG data: ..."
// (bad Huffman or arithmetic code, premature end of a segment, extraneous bytes, a lost restart
// marker); a bad ICC marker, which only concerns metadata we do not read, is not among them.
bool IsCorruptDataWarning(j_common_ptr info) {
    const int code = info->err->msg_code;
    switch (code) {
        case JWRN_BOGUS_ICC: return false;
        // Junk between the segments of the header (a metadata block longer than it says) spoils no pixel.
        case JWRN_EXTRANEOUS_DATA: return ErrorsOf(info).headerRead;
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_JPEG_EOF:
        case JWRN_NOT_SEQUENTIAL: return true;
        default: break;
    }
    const char* text = code >= 0 && code <= info->err->last_jpeg_message ? info->err->jpeg_message_table[code] : nullptr;
    return text != nullptr && std::strncmp(text, "Corrupt JPEG data", 17) == 0;
}

// Warnings about damaged data are fatal errors carrying the warning's text; other warnings (an unknown
// JFIF revision or Adobe transform code, a bad ICC marker) are counted; trace messages are dropped. Any
// warning after the stream has ended means the data was cut short (see TStreamSource).
bool SourceEnded(j_common_ptr info);

void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    ++ErrorsOf(info).warnings;
    if (SourceEnded(info)) {
        info->err->msg_code = JERR_INPUT_EOF;
        ErrorExit(info);
    }
    if (IsCorruptDataWarning(info)) ErrorExit(info);
}

void OutputMessage(j_common_ptr) {}

// Leaves the library with the current exception of a callback (called outside the catch block, so
// that no exception is in flight when the jump is made).
[[noreturn]] void FailWith(j_common_ptr info, std::exception_ptr error) {
    TJpegErrorManager& err = ErrorsOf(info);
    err.pending = std::move(error);
    std::longjmp(err.jump, 1);
}

// Runs F, which calls into the library; a fatal error of the library becomes an exception here.
// F must hold no object with a destructor while it is inside the library.
template <class F>
void TJpegCall(TJpegErrorManager& err, F&& f) {
    if (setjmp(err.jump) == 0) {
        f();
        return;
    }
    err.Raise();
}

void InstallErrorManager(TJpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
}

// --- data source -----------------------------------------------------------------------------------
//
// Reads the stream from its position in blocks. The library's stock source only warns at the end of
// the data and fills the rest of the picture grey; this one makes an early end a fatal error, so a
// damaged page is never mistaken for a whole one.
//
// A file whose data is whole but whose end marker is missing is still read: in a single-scan file the
// end of the stream stands in for the end marker, and any complaint of the decoder after that (data
// it needed was not there) is the fatal "Premature end of input file". A multi-scan file is read
// whole before the first row comes out, so there the end must not come before the last row.

struct TStreamSource {
    jpeg_source_mgr pub{};
    TStream* stream = nullptr;
    bool startOfFile = true;
    bool singleScanStarted = false;  // decoding a single-scan file has begun
    bool allRowsRead = false;
    bool endReached = false;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kStreamBufferSize);
};

TStreamSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<TStreamSource*>(info->src); }

bool SourceEnded(j_common_ptr info) {
    if (!info->is_decompressor) return false;
    const auto decompressor = reinterpret_cast<j_decompress_ptr>(info);
    return decompressor->src != nullptr && SourceOf(decompressor).endReached;
}

void InitSource(j_decompress_ptr info) { SourceOf(info).startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr info) {
    TStreamSource& src = SourceOf(info);
    std::size_t count = 0;
    std::exception_ptr error;
    try {
        count = src.stream->Read(src.buffer.data(), src.buffer.size());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) FailWith(reinterpret_cast<j_common_ptr>(info), std::move(error));
    if (count == 0) {
        if (src.startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
        if (!src.allRowsRead && !src.singleScanStarted) ERREXIT(info, JERR_INPUT_EOF);
        // Stand in for the missing end marker.
        src.endReached = true;
        src.buffer[0] = 0xFF;
        src.buffer[1] = JPEG_EOI;
        count = 2;
    }
    src.pub.next_input_byte = src.buffer.data();
    src.pub.bytes_in_buffer = count;
    src.startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    TStreamSource& src = SourceOf(info);
    while (count > static_cast<long>(src.pub.bytes_in_buffer)) {
        count -= static_cast<long>(src.pub.bytes_in_buffer);
        FillInputBuffer(info);
    }
    src.pub.next_input_byte += count;
    src.pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Stops a progressive file with an unreasonable number of scans.
void DecompressProgress(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        std::exception_ptr error = std::make_exception_ptr(
            EJpegError("Too many scans in a progressive JPEG (more than " + std::to_string(kMaxScans) + ")"));
        FailWith(info, std::move(error));
    }
}

// --- destination -----------------------------------------------------------------------------------

struct TStreamDestination {
    jpeg_destination_mgr pub{};
    TStream* stream = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kStreamBufferSize);
};

TStreamDestination& DestinationOf(j_compress_ptr info) {
    return *reinterpret_cast<TStreamDestination*>(info->dest);
}

void InitDestination(j_compress_ptr info) {
    TStreamDestination& dest = DestinationOf(info);
    dest.pub.next_output_byte = dest.buffer.data();
    dest.pub.free_in_buffer = dest.buffer.size();
}

void WriteOut(j_compress_ptr info, std::size_t count) {
    TStreamDestination& dest = DestinationOf(info);
    std::exception_ptr error;
    try {
        dest.stream->WriteBuffer(dest.buffer.data(), count);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) FailWith(reinterpret_cast<j_common_ptr>(info), std::move(error));
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    WriteOut(info, DestinationOf(info).buffer.size());
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    TStreamDestination& dest = DestinationOf(info);
    WriteOut(info, dest.buffer.size() - dest.pub.free_in_buffer);
}

// --- library objects that live for one call -------------------------------------------------------

class TDecompressor {
public:
    explicit TDecompressor(TStream& stream) {
        InstallErrorManager(err_);
        info_.err = &err_.pub;
        source_.stream = &stream;
        source_.pub.init_source = InitSource;
        source_.pub.fill_input_buffer = FillInputBuffer;
        source_.pub.skip_input_data = SkipInputData;
        source_.pub.resync_to_restart = jpeg_resync_to_restart;
        source_.pub.term_source = TermSource;
        progress_.progress_monitor = DecompressProgress;
        try {
            Call([this] {
                jpeg_create_decompress(&info_);
                info_.mem->max_memory_to_use = kMaxJpegLibraryMemory;
            });
        } catch (...) {
            jpeg_destroy_decompress(&info_);
            throw;
        }
        info_.src = &source_.pub;
        info_.progress = &progress_;
    }
    ~TDecompressor() { jpeg_destroy_decompress(&info_); }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    template <class F>
    void Call(F&& f) {
        TJpegCall(err_, std::forward<F>(f));
    }
    jpeg_decompress_struct& Info() { return info_; }
    void HeaderRead() { err_.headerRead = true; }
    void SingleScanStarted() { source_.singleScanStarted = true; }
    void AllRowsRead() { source_.allRowsRead = true; }

private:
    TJpegErrorManager err_;
    TStreamSource source_;
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct info_{};
};

class TCompressor {
public:
    explicit TCompressor(TStream& stream) {
        InstallErrorManager(err_);
        info_.err = &err_.pub;
        destination_.stream = &stream;
        destination_.pub.init_destination = InitDestination;
        destination_.pub.empty_output_buffer = EmptyOutputBuffer;
        destination_.pub.term_destination = TermDestination;
        try {
            Call([this] { jpeg_create_compress(&info_); });
        } catch (...) {
            jpeg_destroy_compress(&info_);
            throw;
        }
        info_.dest = &destination_.pub;
    }
    ~TCompressor() { jpeg_destroy_compress(&info_); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;

    template <class F>
    void Call(F&& f) {
        TJpegCall(err_, std::forward<F>(f));
    }
    jpeg_compress_struct& Info() { return info_; }

private:
    TJpegErrorManager err_;
    TStreamDestination destination_;
    jpeg_compress_struct info_{};
};

// Four samples a pixel to blue, green, red: the ink amounts of cyan, magenta and yellow, each with
// black's added, are subtracted from white, each colour clipped at 0. Samples stored inverted hold
// 255 for no ink.
void CmykRowToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
    const int flip = inverted ? 255 : 0;
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = flip ^ cmyk[3];
        const int c = (flip ^ cmyk[0]) + k;
        const int m = (flip ^ cmyk[1]) + k;
        const int y = (flip ^ cmyk[2]) + k;
        bgr[0] = static_cast<std::uint8_t>(y < 255 ? 255 - y : 0);
        bgr[1] = static_cast<std::uint8_t>(m < 255 ? 255 - m : 0);
        bgr[2] = static_cast<std::uint8_t>(c < 255 ? 255 - c : 0);
    }
}

void InvertBytes(std::uint8_t* row, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
}

}  // namespace

const TDibGraphicClass& TJpegGraphic::Class() {
    static const TDibGraphicClass cls{"TJpegGraphic", [] { return std::unique_ptr<TDibGraphic>(new TJpegGraphic); }};
    return cls;
}

bool TJpegGraphic::IsValidFormat(TStream& stream) {
    const std::int64_t start = stream.Position();
    std::uint8_t head[20] = {};
    const std::size_t got = stream.Read(head, sizeof head);
    stream.SetPosition(start);
    return got == sizeof head && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE0 &&
           std::memcmp(head + 6, "JFIF", 5) == 0;
}

void TJpegGraphic::LoadImage(TStream& stream, int) { ReadJpegImage(stream, *this, TJpegSamples{}); }

void ReadJpegImage(TStream& stream, TDibGraphic& image, const TJpegSamples& samples) {
    TProgressReporter progress(image.OnProgress, &image);
    progress.Start();

    TDecompressor jpeg(stream);
    jpeg_decompress_struct& info = jpeg.Info();
    jpeg.Call([&info] { jpeg_read_header(&info, TRUE); });
    jpeg.HeaderRead();
    CheckPageSize("JPEG image", info.image_width, info.image_height, 24);

    bool cmyk = false;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE: info.out_color_space = JCS_GRAYSCALE; break;
        // Decoded straight into blue-green-red rows.
        case JCS_RGB:
        case JCS_YCbCr: info.out_color_space = JCS_EXT_BGR; break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default: throw EJpegError("Unsupported color space");
    }

    bool multiScan = true;
    jpeg.Call([&info, &multiScan] {
        jpeg_start_decompress(&info);
        multiScan = jpeg_has_multiple_scans(&info);
    });
    if (!multiScan) jpeg.SingleScanStarted();
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int components = info.output_components;
    if (cmyk ? components != 4 : components != 1 && components != 3)
        throw EJpegError("Invalid number of samples, " + std::to_string(components));
    const std::uint16_t xDpi = DpiOfDensity(info.density_unit, info.X_density);
    const std::uint16_t yDpi = DpiOfDensity(info.density_unit, info.Y_density);

    // Every row is written whole below; a read that fails part-way zeroes the rows it did not reach.
    image.NewImageForOverwrite(width, height, components == 1 ? pxGray256 : pxRgb24, nullptr, xDpi, yDpi);
    int y = 0;
    try {
        std::vector<std::uint8_t> cmykRow(cmyk ? static_cast<std::size_t>(width) * 4 : 0);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
        for (; y < height; ++y) {
            progress.Position(y, 0, height - 1);
            JSAMPROW row = cmyk ? cmykRow.data() : image.ScanLine(y);
            JDIMENSION got = 0;
            jpeg.Call([&] { got = jpeg_read_scanlines(&info, &row, 1); });
            if (got != 1) throw EJpegError("JPEG decoder delivered no scan line");
            if (cmyk)
                CmykRowToBgr(cmykRow.data(), image.ScanLine(y), width, samples.CmykInverted);
            else if (samples.InvertGreyAndRgb)
                InvertBytes(row, rowBytes);
        }
        jpeg.AllRowsRead();
        jpeg.Call([&info] { jpeg_finish_decompress(&info); });
    } catch (...) {
        for (; y < height; ++y) std::memset(image.ScanLine(y), 0, static_cast<std::size_t>(image.BytesPerScanLine()));
        throw;
    }
    progress.Finish();
}

void TJpegGraphic::SaveToStream(TStream& stream) {
    TProgressReporter progress(OnProgress, this);
    progress.Start();
    if (ImageFormat() != pxGray256 && ImageFormat() != pxRgb24)
        throw EJpegError("JPEG image must be gray scale or true color");
    const bool grey = ImageFormat() == pxGray256;

    TCompressor jpeg(stream);
    jpeg_compress_struct& info = jpeg.Info();
    const int width = Width();
    const int height = Height();
    const std::uint16_t xDpi = XDpi();
    const std::uint16_t yDpi = YDpi();
    const int quality = Quality;
    const bool progressive = Progressive;
    const bool optimize = OptimizeCoding;
    jpeg.Call([&] {
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = grey ? 1 : 3;
        // Rows go to the encoder as they are stored: blue, green, red.
        info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        info.density_unit = 1;
        info.X_density = xDpi;
        info.Y_density = yDpi;
        jpeg_set_quality(&info, quality, TRUE);
        if (progressive) jpeg_simple_progression(&info);
        info.optimize_coding = optimize ? TRUE : FALSE;
        jpeg_start_compress(&info, TRUE);
    });
    for (int y = 0; y < height; ++y) {
        progress.Position(y, 0, height - 1);
        JSAMPROW row = ScanLine(y);
        jpeg.Call([&] { jpeg_write_scanlines(&info, &row, 1); });
    }
    jpeg.Call([&info] { jpeg_finish_compress(&info); });
    progress.Finish();
}

}  // namespace lumi
