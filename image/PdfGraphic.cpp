#include "image/PdfGraphic.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <zlib.h>

#include "image/MemoryBounds.h"
#include "image/PdfInflate.h"
#include "image/PdfJpeg.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"

namespace lumi {

const TDibGraphicClass& TPdfGraphic::Class() {
    static const TDibGraphicClass cls{"TPdfGraphic", []() -> std::unique_ptr<TDibGraphic> { return std::make_unique<TPdfGraphic>(); }};
    return cls;
}

// --- TTiffEncoder --------------------------------------------------------------------------------------

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

}  // namespace

TTiffEncoder::TTiffEncoder(TStream& stream) : stream_(stream), start_(stream.Position()) {
    const std::uint8_t placeholder[8] = {};
    stream_.WriteBuffer(placeholder, sizeof placeholder);
}

void TTiffEncoder::BeginDirectory() { entries_.clear(); }

void TTiffEncoder::AddLong(std::uint16_t tag, std::uint32_t value) { entries_.push_back({tag, kLong, 1, value, {}}); }

void TTiffEncoder::AddShort(std::uint16_t tag, std::uint16_t value) {
    entries_.push_back({tag, kShort, 1, value, {}});
}

void TTiffEncoder::AddShortArray(std::uint16_t tag, std::vector<std::uint16_t> values) {
    const auto count = static_cast<std::uint32_t>(values.size());
    entries_.push_back({tag, kShort, count, 0, std::move(values)});
}

void TTiffEncoder::EndDirectory() {
    const std::uint8_t zero = 0;
    auto padToEven = [&] {
        if ((stream_.Position() - start_) % 2 != 0) stream_.WriteBuffer(&zero, 1);
    };
    padToEven();
    // Arrays longer than the value field go before the directory.
    for (TEntry& e : entries_) {
        if (e.Array.size() <= 2) {
            for (std::size_t i = 0; i < e.Array.size(); ++i) e.Value |= static_cast<std::uint32_t>(e.Array[i]) << (16 * i);
            continue;
        }
        e.Value = static_cast<std::uint32_t>(stream_.Position() - start_);
        std::vector<std::uint8_t> bytes(e.Array.size() * 2);
        for (std::size_t i = 0; i < e.Array.size(); ++i) Put16(&bytes[i * 2], e.Array[i]);
        stream_.WriteBuffer(bytes.data(), bytes.size());
    }
    padToEven();
    std::stable_sort(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    const auto directory = static_cast<std::uint32_t>(stream_.Position() - start_);
    std::vector<std::uint8_t> bytes(2 + entries_.size() * 12 + 4, 0);
    Put16(bytes.data(), static_cast<std::uint16_t>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint8_t* p = &bytes[2 + i * 12];
        Put16(p, entries_[i].Tag);
        Put16(p + 2, entries_[i].Type);
        Put32(p + 4, entries_[i].Count);
        if (entries_[i].Type == kShort && entries_[i].Count == 1)
            Put16(p + 8, static_cast<std::uint16_t>(entries_[i].Value));
        else
            Put32(p + 8, entries_[i].Value);
    }
    stream_.WriteBuffer(bytes.data(), bytes.size());
    entries_.clear();
    if (directories_++ == 0) {
        const std::int64_t end = stream_.Position();
        std::uint8_t header[8] = {'I', 'I'};
        Put16(header + 2, 42);
        Put32(header + 4, directory);
        stream_.SetPosition(start_);
        stream_.WriteBuffer(header, sizeof header);
        stream_.SetPosition(end);
    }
}

// --- reading -------------------------------------------------------------------------------------------

int TPdfGraphic::ImageCount(TStream& stream) {
    int count = 0;
    try {
        count = parser_.Parse(stream) ? parser_.PageCount() : 0;
    } catch (...) {
        parser_.Clear();
        throw;
    }
    if (count < 1) parser_.Clear();  // no pages will be read: the file's copy goes at once
    return count;
}

void TPdfGraphic::WrapTiffStrip(TMemoryStream& target, const std::uint8_t* data, std::size_t length, int compression,
                                const TPdfPageInfo& info) {
    WrapTiffStrip(target, compression, info, [&](TMemoryStream& strip) { strip.WriteBuffer(data, length); });
}

void TPdfGraphic::WrapTiffStrip(TMemoryStream& target, int compression, const TPdfPageInfo& info,
                                const std::function<void(TMemoryStream&)>& writeStrip) {
    TTiffEncoder encoder(target);
    encoder.BeginDirectory();
    encoder.AddLong(256, static_cast<std::uint32_t>(info.Width));
    encoder.AddLong(257, static_cast<std::uint32_t>(info.Height));
    const std::uint16_t grey = info.MinIsBlack ? 1 : 0;
    const int bpp = info.BitsPerPixel;
    if (!info.Palette.empty()) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp));
        encoder.AddShort(262, 3);
        encoder.AddShort(277, 1);
        // The colour map: all reds, then all greens, then all blues, 16 bits each.
        const std::size_t entries = std::size_t{1} << bpp;
        std::vector<std::uint16_t> map(entries * 3, 0);
        for (std::size_t i = 0; i < entries && i * 3 + 2 < info.Palette.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) map[c * entries + i] = static_cast<std::uint16_t>(info.Palette[i * 3 + c] * 257);
        encoder.AddShortArray(320, std::move(map));
    } else if (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp));
        encoder.AddShort(262, grey);
        encoder.AddShort(277, 1);
    } else if (bpp == 24 || bpp == 48) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp / 3));
        encoder.AddShort(262, 2);
        encoder.AddShort(277, 3);
    }
    encoder.AddShort(259, static_cast<std::uint16_t>(compression));
    encoder.AddShort(266, 1);
    encoder.AddLong(273, 8);
    const std::int64_t stripStart = target.Position();
    writeStrip(target);
    const std::int64_t length = target.Position() - stripStart;
    if (length < 0 || length > 0xFFFFFFFF) throw EPdfError("PDF image too large for its TIFF strip");
    encoder.AddLong(278, static_cast<std::uint32_t>(info.Height));
    encoder.AddLong(279, static_cast<std::uint32_t>(length));
    encoder.AddShort(292, compression == 3 ? 1 : 0);
    if (compression == 32946 && info.Predictor == 2) encoder.AddShort(317, 2);
    encoder.EndDirectory();
}

void TPdfGraphic::RotatePage(TDibGraphic& graphic, int angle) {
    if (angle == 0) return;
    TRotateTransform rotate;
    rotate.Angle = angle;
    rotate.Apply(graphic);
}

namespace {

// Inflates a Flate image and undoes its predictor, appending the image's rows, uncompressed, to Out. The
// stream is inflated a predictor row at a time (or straight into Out), never held whole; what follows
// the image's last row is not inflated.
void InflateImage(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t length, const TPdfPageInfo& info,
                  int index) {
    const std::size_t rowBytes = (static_cast<std::size_t>(info.Width) * info.BitsPerPixel + 7) / 8;
    const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(info.Height);
    const int predictor = info.Predictor;
    if (predictor > 2 && predictor < 10) throw EPdfError(Format("PDF page %d: image predictor not supported", index));
    if (predictor == 2 && info.BitsPerPixel % 8 != 0)
        throw EPdfError(Format("PDF page %d: image predictor not supported", index));
    const bool png = predictor >= 10;
    const std::size_t predictedRow =
        (static_cast<std::size_t>(std::max(1, info.PredictorColumns)) * info.BitsPerPixel + 7) / 8;
    const std::size_t bytesPerPixel = static_cast<std::size_t>(std::max(1, info.BitsPerPixel / 8));

    TPdfInflater inflater;
    z_stream& z = inflater.Stream();
    const std::size_t first = out.size();
    out.resize(first + imageBytes);
    std::size_t produced = 0;
    // A PNG predictor row: its filter byte, then its bytes; and the row above it.
    std::vector<std::uint8_t> record(png ? predictedRow + 1 : 0), above(png ? predictedRow : 0, 0);
    std::size_t filled = 0;
    const auto emitRecord = [&] {
        const std::size_t n = std::min(filled - 1, imageBytes - produced);
        TPDFParser::UnpredictRow(record[0], record.data() + 1, above.data(), filled - 1, bytesPerPixel);
        std::copy_n(record.data() + 1, n, out.data() + first + produced);
        std::copy_n(record.data() + 1, filled - 1, above.data());
        produced += n;
        filled = 0;
    };
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    std::size_t inLeft = length;
    z.next_in = const_cast<Bytef*>(data);
    while (produced < imageBytes) {
        if (z.avail_in == 0) {
            if (inLeft == 0) break;
            z.avail_in = static_cast<uInt>(std::min(inLeft, kChunk));
            inLeft -= z.avail_in;
        }
        std::uint8_t* target = png ? record.data() + filled : out.data() + first + produced;
        const std::size_t room = png ? record.size() - filled : std::min(imageBytes - produced, kChunk);
        z.next_out = target;
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = room - z.avail_out;
        if (png) {
            filled += got;
            if (filled == record.size()) emitRecord();
        } else {
            produced += got;
        }
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && got == 0 && (inLeft == 0 || z.avail_in != 0)) break;  // the stream ends early
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPdfError(Format("PDF page %d: Flate stream is damaged", index));
    }
    if (png && filled > 1) emitRecord();
    if (produced < imageBytes) throw EPdfError(Format("PDF page %d: image data ends early", index));
    if (predictor == 2) {
        std::uint8_t* rows = out.data() + first;
        for (std::size_t row = 0; row + rowBytes <= imageBytes; row += rowBytes)
            for (std::size_t i = bytesPerPixel; i < rowBytes; ++i)
                rows[row + i] = static_cast<std::uint8_t>(rows[row + i] + rows[row + i - bytesPerPixel]);
    }
}

std::uint16_t ClampDpi(double dpi) {
    const double rounded = std::nearbyint(dpi);
    if (!(rounded >= 1)) return 1;
    if (rounded > 65535) return 65535;
    return static_cast<std::uint16_t>(rounded);
}

}  // namespace

namespace {

// Bits a pixel of the image the page becomes: grey and palette pages take a byte at most, DCT pages
// are counted as colour (their components are known only to the JPEG reader).
int PageBitsPerPixel(const TPdfPageInfo& info) {
    if (info.Compression == 7 || info.BitsPerPixel >= 24) return 24;
    if (!info.Palette.empty() || info.BitsPerPixel > 8) return 8;
    return std::max(1, info.BitsPerPixel);
}

// A Flate image that libtiff's Deflate codec reads as it stands: no predictor or the TIFF one, and
// samples whose byte order does not matter.
bool FlateReadAsTiffStrip(const TPdfPageInfo& info) {
    return info.Predictor <= 2 && info.BitsPerPixel != 16 && info.BitsPerPixel != 48;
}

// A predictor works on rows of its own /Columns and /Colors: rows that are not the image's would give
// wrong pixels, and a /Columns far beyond the image would take memory the image never needs.
void CheckPredictorRows(const TPdfPageInfo& info, int index) {
    if (info.Compression != 32946 || info.Predictor < 2) return;
    const int components = info.Palette.empty() ? info.BitsPerPixel / std::max(1, info.BitsPerComponent) : 1;
    if (info.PredictorColumns != info.Width)
        throw EPdfError(Format("PDF page %d: the predictor's ", index) + std::to_string(info.PredictorColumns) +
                        " columns do not agree with the image's width of " + std::to_string(info.Width));
    if (info.PredictorColors != 0 && info.PredictorColors != components)
        throw EPdfError(Format("PDF page %d: the predictor's ", index) + std::to_string(info.PredictorColors) +
                        " colours do not agree with the image's " + std::to_string(components) + " components");
}

// Raises the exception in flight again, of the same kind, its message led by "PDF page N: " once.
[[noreturn]] void RaiseForPage(int index) {
    const std::string page = Format("PDF page %d: ", index);
    try {
        throw;
    } catch (const EPdfError& e) {
        if (std::string_view(e.what()).starts_with(page)) throw;
    } catch (...) {
    }
    RethrowLedBy(page);
}

}  // namespace

void TPdfGraphic::DecodePage(const std::uint8_t* data, const TPdfPageInfo& info, int index) {
    const auto length = static_cast<std::size_t>(info.Length);
    if (info.Compression == 7) {
        ReadPdfJpeg(data, length, info.InvertedDecode, *this);
        return;
    }
    TMemoryStream m;
    if (info.Compression == 32946 && !FlateReadAsTiffStrip(info)) {
        // Inflated straight into the strip, which is reserved whole so that it never grows by copying.
        const std::size_t rowBytes = (static_cast<std::size_t>(info.Width) * info.BitsPerPixel + 7) / 8;
        m.Data().reserve(rowBytes * static_cast<std::size_t>(info.Height) + 4096);
        WrapTiffStrip(m, 1, info, [&](TMemoryStream& strip) {
            InflateImage(strip.Data(), data, length, info, index);
            strip.SetPosition(strip.Size());
        });
    } else {
        m.Data().reserve(length + 4096);
        WrapTiffStrip(m, data, length, info.Compression, info);
    }
    m.SetPosition(0);
    TTiffGraphic tiff;
    tiff.LoadFromStream(m);
    TMemoryStream().Data().swap(m.Data());  // the strip is not needed past this point
    // Fax code wrapped as black-is-zero (BlackIs1, or a Decode of [1 0]) shows the coded black runs as
    // white: the TIFF reader honours the photometric it is given.
    TakeImage(tiff);
}

namespace {

// Page Index's details in a parsed file; EPdfError for a file that is no readable PDF or an index
// outside the pages, False for a page without a usable image.
bool PageInfoOf(TPDFParser& parser, int index, TPdfPageInfo& info) {
    if (!parser.Parsed()) throw EPdfError("The file is not a readable PDF file");
    if (index < 1 || index > parser.PageCount()) throw EPdfError(Format("PDF page %d does not exist", index));
    const bool usable = parser.ReadPageInfo(index - 1);
    return parser.GetPageInfo(index - 1, info) && usable;
}

// Why page Index, examined as Info (Usable: its image data was found), cannot be read; empty when it can.
std::string PageRefusal(const TPdfPageInfo& info, bool usable, int index) {
    // A page drawn from several images: its first image is not the page.
    if (info.DrawnImages > 1)
        return Format("PDF page %d draws ", index) + std::to_string(info.DrawnImages) +
               " images; only pages of one image are read";
    if (!info.Refusal.empty()) return Format("PDF page %d: ", index) + info.Refusal;
    if (!usable) return Format("PDF page %d holds no image that can be read", index);
    if (info.Compression == 0)
        return Format("PDF page %d: ", index) + "image coding " + (info.Filter.empty() ? "?" : info.Filter) +
               " is not supported";
    return {};
}

// Gives back the parser's copy of the file when it goes out of scope: frames hold no copy of the file.
class TParserRelease {
public:
    explicit TParserRelease(TPDFParser& parser) : parser_(parser) {}
    ~TParserRelease() { parser_.Clear(); }
    TParserRelease(const TParserRelease&) = delete;
    TParserRelease& operator=(const TParserRelease&) = delete;

private:
    TPDFParser& parser_;
};

}  // namespace

std::uint64_t TPdfGraphic::PagesBytes(TStream& stream, int count) {
    if (count < 1) return 0;
    // The parse stays for the pages' reading that follows; a refusal frees the file's copy.
    try {
        parser_.Parse(stream);
        std::uint64_t total = 0;
        for (int index = 1; index <= count; ++index) {
            TPdfPageInfo info;
            const bool usable = PageInfoOf(parser_, index, info);
            // The load ends at the first page that cannot be read: the pages after it are never read.
            if (!PageRefusal(info, usable, index).empty()) break;
            const std::uint64_t rowBytes =
                (static_cast<std::uint64_t>(info.Width) * PageBitsPerPixel(info) + 31) / 32 * 4;
            total += rowBytes * static_cast<std::uint64_t>(info.Height);
        }
        return total;
    } catch (...) {
        parser_.Clear();
        throw;
    }
}

void TPdfGraphic::LoadImage(TStream& stream, int index) {
    const TParserRelease release(parser_);
    parser_.Parse(stream);
    LoadParsedPage(parser_, index);
}

void TPdfGraphic::LoadFrames(TStream& stream, std::int64_t /*start*/, int count) {
    const TParserRelease release(parser_);
    parser_.Parse(stream);
    for (int index = 1; index <= count; ++index) {
        auto frame = std::make_unique<TPdfGraphic>();
        frame->LoadParsedPage(parser_, index);
        AddFrame(std::move(frame));
    }
}

void TPdfGraphic::LoadParsedPage(TPDFParser& parser, int index) {
    TPdfPageInfo info;
    const bool usable = PageInfoOf(parser, index, info);
    if (const std::string refusal = PageRefusal(info, usable, index); !refusal.empty()) throw EPdfError(refusal);
    try {
        CheckPageSize("image", info.Width, info.Height, PageBitsPerPixel(info));
        CheckPredictorRows(info, index);
        // The page is decoded straight into this image; a failure part-way leaves it empty.
        try {
            DecodePage(parser.Buffer().data() + *info.Data, info, index);
        } catch (...) {
            ReleaseImage();
            throw;
        }
        if (IsEmpty()) throw EPdfError(Format("PDF page %d: the image could not be decoded", index));
        RotatePage(*this, info.Rotate);
    } catch (...) {
        RaiseForPage(index);
    }
    const double boxWidth = static_cast<double>(info.X1) - info.X0;
    const double boxHeight = static_cast<double>(info.Y1) - info.Y0;
    if (boxWidth > 0) SetXDpi(ClampDpi(info.Width / (boxWidth / 72)));
    if (boxHeight > 0) SetYDpi(ClampDpi(info.Height / (boxHeight / 72)));
}

}  // namespace lumi
