/*
 * Opens TIFF, PDF and JPEG files as pages numbered from 1, and moves those pages into TIFF and PDF
 * writers, keeping their coded bytes where the formats allow. TPageFile::Open picks a reader by
 * the file's extension. Each reader counts pages, decodes a page, and can hand one over as a
 * TCodedPage (a Group 4 strip or JPEG bytes); the TIFF reader can also copy a page's strips raw.
 * AppendTiffPage tries a raw copy, then a Group 4 strip, then decoding, and AddPdfPage tries the
 * coded page, then decoding. Errors while reading are raised again, led by the file and the
 * reader's name as the loader leads its own.
 */
#include "corrector/tools/PageFiles.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "image/JpegGraphic.h"
#include "image/MemoryBounds.h"
#include "image/PdfGraphic.h"
#include "image/PdfParser.h"
#include "image/TiffClient.h"
#include "image/TiffGraphic.h"
#include "image/TiffPageWriter.h"
#include "platform/Platform.h"
#include "shared/Utils.h"

namespace lumi {

// Rounds pixels × 72 / dpi to the nearest point, at least 1. A missing dpi becomes the screen's
// logical dpi, then 72. Example: 2480 pixels at 300 dpi give 595.2, so 595.
double PointsOf(int pixels, int dpi) {
    if (dpi <= 0) dpi = Platform().ScreenLogicalDpiX();
    if (dpi <= 0) dpi = 72;
    return std::max(1.0, std::nearbyint(static_cast<double>(pixels) * 72.0 / dpi));
}

namespace {

// Page Index of the file in Stream, read from its start by the reader Graphic (whose errors name the
// reader and the file).
template <class Graphic>
std::unique_ptr<TDibGraphic> LoadPage(TStream& stream, int index) {
    // The stream is rewound and the page chosen before loading, so every call reads from the
    // file's start whatever was read last.
    auto page = std::make_unique<Graphic>();
    stream.SetPosition(0);
    page->ImageToLoad = index;
    page->LoadFromStream(stream);
    return page;
}

// Dots per inch of a TIFF resolution tag, as the TIFF reader counts them (0 when absent).
int TiffDpi(TIFF* tif, ttag_t tag) {
    // With no unit tag the resolution counts as dots per inch.
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    return ResolutionDpi(tif, tag, unit);
}

// Compressions whose strips can be copied as they stand; a page with any other compression is
// decoded instead.
bool IsPassThroughCompression(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
        case COMPRESSION_LZW:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE: return true;
        default: return false;
    }
}

// The raw bytes of strip Strip of the current directory, which must lie within the file's size, into Bytes.
void ReadRawStrip(TTiffClient& client, tstrip_t strip, std::int64_t fileSize, std::vector<std::uint8_t>& bytes) {
    std::uint32_t rows = 0;
    TIFFGetFieldDefaulted(client.Handle(), TIFFTAG_ROWSPERSTRIP, &rows);
    // The read place is the strip's first row, strip × rows per strip, held to the 32-bit range.
    client.SetReadPlace(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{strip} * rows, std::numeric_limits<std::uint32_t>::max())));
    const std::uint64_t count = TIFFGetStrileByteCount(client.Handle(), strip);
    // The byte count is checked against the file's size before the buffer is sized, so the buffer
    // is never larger than the file.
    if (count > static_cast<std::uint64_t>(fileSize)) client.Fail("TIFFReadRawStrip: strip too long");
    bytes.resize(static_cast<std::size_t>(count));
    // A strip of zero bytes leaves Bytes empty without reading.
    if (count > 0 && TIFFReadRawStrip(client.Handle(), strip, bytes.data(), static_cast<tmsize_t>(count)) !=
                         static_cast<tmsize_t>(count))
        client.Fail("TIFFReadRawStrip");
}

// Whether the strips of the current directory can be copied as they stand: none is empty (a page written
// in part), and together they claim no more bytes than the file holds, as strips that each hold their
// own bytes do. Strips that share bytes would be copied once each, so that a small file could make an
// output of its size times its strips.
bool StripsHoldTheirOwnBytes(TIFF* tif, std::int64_t fileSize) {
    std::uint64_t total = 0;
    for (tstrip_t s = 0, n = TIFFNumberOfStrips(tif); s < n; ++s) {
        const std::uint64_t count = TIFFGetStrileByteCount(tif, s);
        if (count == 0) return false;
        // Each count is capped at the file size plus one so the sum cannot wrap. Example: a
        // 1000-byte file with three strips of 400 bytes reaches 1200 and is refused.
        total += std::min(count, static_cast<std::uint64_t>(fileSize) + 1);
        if (total > static_cast<std::uint64_t>(fileSize)) return false;
    }
    return true;
}

// Runs Read; any error it raises is raised again led as the loader leads a refusal of File by Reader.
template <class Read>
void ReadLedBy(const TFileStream& file, const char* reader, const Read& read) {
    try {
        read();
    } catch (...) {
        RethrowLedBy(LoadErrorLead(file.FileName(), reader));
    }
}

// The pages are read through one library handle (Reader), which moves from page to page as they are
// asked for. Every refusal of the file is led as the loader leads it: Cannot load "<file>" as TIFF: <cause>.
class TTiffPageFile : public TPageFile {
public:
    explicit TTiffPageFile(const std::string& path) : stream_(path, TFileMode::fmOpenRead) {}

    // The count comes from a separate TTiffGraphic over the same stream, rewound before and after,
    // and passes CheckDecodedBeyondPages before it is returned.
    int PageCount() override {
        int count = 0;
        Led([&] {
            TTiffGraphic counter;
            stream_.SetPosition(0);
            count = counter.ImageCount(stream_);
            stream_.SetPosition(0);
            CheckDecodedBeyondPages(counter.TileBytesBeyondPages(stream_, count));
        });
        return count;
    }

    std::unique_ptr<TDibGraphic> DecodePage(int index) override {
        auto page = std::make_unique<TTiffGraphic>();
        // Decoding goes through the shared Reader handle, which moves to page Index.
        Led([&] { page->ReadPage(Reader(), index); });
        return page;
    }

    std::optional<TCodedPage> CodedPage(int index) override {
        std::optional<TCodedPage> page;
        Led([&] { page = Group4Page(index); });
        return page;
    }

    bool CopyTiffPage(int index, TTiffPageWriter& dest) override {
        // A page that cannot go as it is coded is left to the reader to decode.
        bool copy = false;
        Led([&] {
            // SetPage comes first so that the two checks look at page Index's directory. A page
            // that does not exist stops the chain and gives False, leaving the page to the
            // fallbacks.
            copy = Reader().SetPage(index) && CanCopy(reader_->Handle()) &&
                   StripsHoldTheirOwnBytes(reader_->Handle(), stream_.Size());
        });
        if (!copy) return false;
        TIFF* in = reader_->Handle();
        TTiffClient& target = dest.Client();
        // The tags must be set on the target before its strips are written.
        CopyTags(in, target.Handle(), target);
        std::vector<std::uint8_t> data;
        for (tstrip_t s = 0, n = TIFFNumberOfStrips(in); s < n; ++s) {
            // Read errors are led as the TIFF loader's; write errors go through the target's own
            // Fail.
            Led([&] { ReadRawStrip(*reader_, s, stream_.Size(), data); });
            if (TIFFWriteRawStrip(target.Handle(), s, data.data(), static_cast<tmsize_t>(data.size())) < 0)
                target.Fail("TIFFWriteRawStrip");
        }
        dest.EndPage();
        return true;
    }

private:
    TFileStream stream_;
    std::unique_ptr<TTiffClient> reader_;

    TTiffClient& Reader() {
        // Made on first use and kept, so DecodePage, CopyTiffPage and Group4Page share one handle
        // and its place in the file.
        if (!reader_) reader_ = std::make_unique<TTiffClient>(stream_, TTiffClient::TMode::tmRead);
        return *reader_;
    }

    template <class Read>
    void Led(const Read& read) const {
        ReadLedBy(stream_, "TIFF", read);
    }

    // Page Index as a PDF image stream: a single-strip white-is-zero Group 4 page.
    std::optional<TCodedPage> Group4Page(int index) {
        TTiffClient& client = Reader();
        TIFF* tif = client.Handle();
        // A page that does not exist gives no coded page.
        if (!client.SetPage(index)) return std::nullopt;
        std::uint16_t compression = 0, photometric = 0, fill = FILLORDER_MSB2LSB, orientation = ORIENTATION_TOPLEFT;
        std::uint16_t bits = 1, samples = 1;
        std::uint32_t options = 0, width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_FILLORDER, &fill);
        TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        if (compression == COMPRESSION_CCITTFAX4) TIFFGetField(tif, TIFFTAG_GROUP4OPTIONS, &options);
        // Only a single-strip 1-bit Group 4 page, min-is-white, top-left, MSB first and without
        // options passes as it is; every other page is decoded.
        if (compression != COMPRESSION_CCITTFAX4 || options != 0 || fill != FILLORDER_MSB2LSB ||
            orientation != ORIENTATION_TOPLEFT || bits != 1 || samples != 1 || TIFFIsTiled(tif) ||
            TIFFNumberOfStrips(tif) != 1 || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
            photometric != PHOTOMETRIC_MINISWHITE)
            return std::nullopt;  // (the TIFF reader takes any fax page as white-is-zero: decoded, it looks the same)
        TCodedPage page;
        page.Coding = TCodedPage::TCoding::Group4;
        page.Width = static_cast<int>(width);
        page.Height = static_cast<int>(height);
        // The page size in points comes from the TIFF resolution tags, or from the screen's dpi
        // when they are absent.
        page.PageWidth = PointsOf(page.Width, TiffDpi(tif, TIFFTAG_XRESOLUTION));
        page.PageHeight = PointsOf(page.Height, TiffDpi(tif, TIFFTAG_YRESOLUTION));
        ReadRawStrip(client, 0, stream_.Size(), page.Data);
        return page;
    }

    static bool CanCopy(TIFF* tif) {
        // The default 0xFFFF for photometric makes a page without that tag count as unknown and
        // refuses the copy.
        std::uint16_t compression = COMPRESSION_NONE, photometric = 0xFFFF, planar = PLANARCONFIG_CONTIG;
        std::uint16_t samples = 1, bits = 1;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        const bool photometricKnown = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                                      photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_PALETTE;
        // Strips, a copyable compression, a known photometric, contiguous samples, at most 4
        // samples and 1, 4 or 8 bits: only such a page is copied raw.
        return !TIFFIsTiled(tif) && IsPassThroughCompression(compression) && photometricKnown &&
               planar == PLANARCONFIG_CONTIG && samples <= 4 && (bits == 1 || bits == 4 || bits == 8);
    }

    // The tags that describe the coded strips, taken over unchanged.
    static void CopyTags(TIFF* in, TIFF* out, const TTiffClient& target) {
        const auto copy16 = [&](ttag_t tag) {
            std::uint16_t v = 0;
            if (TIFFGetField(in, tag, &v) && !TIFFSetField(out, tag, v))
                target.Fail("TIFFSetField: Tag = " + std::to_string(tag));
        };
        const auto copy32 = [&](ttag_t tag) {
            std::uint32_t v = 0;
            if (TIFFGetField(in, tag, &v) && !TIFFSetField(out, tag, v))
                target.Fail("TIFFSetField: Tag = " + std::to_string(tag));
        };
        const auto copyFloat = [&](ttag_t tag) {
            float v = 0;
            if (TIFFGetField(in, tag, &v) && !TIFFSetField(out, tag, static_cast<double>(v)))
                target.Fail("TIFFSetField: Tag = " + std::to_string(tag));
        };
        copy32(TIFFTAG_IMAGEWIDTH);
        copy32(TIFFTAG_IMAGELENGTH);
        copy16(TIFFTAG_BITSPERSAMPLE);
        copy16(TIFFTAG_SAMPLESPERPIXEL);
        copy16(TIFFTAG_COMPRESSION);  // first: the codec's own tags follow it
        copy16(TIFFTAG_PHOTOMETRIC);
        copy16(TIFFTAG_FILLORDER);
        copy16(TIFFTAG_ORIENTATION);
        copy16(TIFFTAG_PLANARCONFIG);
        copy32(TIFFTAG_ROWSPERSTRIP);
        copy16(TIFFTAG_RESOLUTIONUNIT);
        copyFloat(TIFFTAG_XRESOLUTION);
        copyFloat(TIFFTAG_YRESOLUTION);
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
        // Only these codecs take a predictor tag; the fax options go only with their own codec.
        if (compression == COMPRESSION_LZW || compression == COMPRESSION_DEFLATE ||
            compression == COMPRESSION_ADOBE_DEFLATE)
            copy16(TIFFTAG_PREDICTOR);
        if (compression == COMPRESSION_CCITTFAX3) copy32(TIFFTAG_GROUP3OPTIONS);
        if (compression == COMPRESSION_CCITTFAX4) copy32(TIFFTAG_GROUP4OPTIONS);
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // A palette page keeps its colour map; extra samples keep their meaning.
        if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue) &&
            !TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue))
            target.Fail("TIFFSetField: Tag = 320");
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) &&
            !TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extra))
            target.Fail("TIFFSetField: Tag = 338");
    }
};

// Every refusal of the file is led as the loader leads it: Cannot load "<file>" as PDF: <cause>.
class TPdfPageFile : public TPageFile {
public:
    explicit TPdfPageFile(const std::string& path) : stream_(path, TFileMode::fmOpenRead) {
        // The file is parsed once here; a parse that fails without an error leaves parsed_ False
        // for the methods below.
        Led([&] { parsed_ = parser_.Parse(stream_); });
    }

    int PageCount() override {
        // Raised through Led, so it carries the same lead as every other refusal of this file.
        if (!parsed_) Led([] { throw EPdfError("The file is not a readable PDF file"); });
        return parser_.PageCount();
    }

    std::unique_ptr<TDibGraphic> DecodePage(int index) override {
        auto page = std::make_unique<TPdfGraphic>();
        Led([&] { page->LoadParsedPage(parser_, index); });
        return page;
    }

    std::optional<TCodedPage> CodedPage(int index) override {
        std::optional<TCodedPage> page;
        // An unparsed file gives no coded page, so AddPdfPage and AppendTiffPage go on to
        // DecodePage.
        if (parsed_) Led([&] { page = CodedPageOf(parser_, index); });
        return page;
    }

private:
    TFileStream stream_;
    TPDFParser parser_;
    bool parsed_ = false;

    template <class Read>
    void Led(const Read& read) const {
        try {
            read();
        } catch (...) {
            RethrowLedBy(LoadErrorLead(stream_.FileName(), "PDF"));
        }
    }
};

class TJpegPageFile : public TPageFile {
public:
    explicit TJpegPageFile(const std::string& path) : stream_(path, TFileMode::fmOpenRead) {}

    int PageCount() override { return 1; }

    std::unique_ptr<TDibGraphic> DecodePage(int index) override {
        // A JPEG has only frame 1: index 2 gives "Frame 2 does not exist".
        if (index != 1) throw EVadodovaError(Format("Frame %d does not exist", index));
        return LoadPage<TJpegGraphic>(stream_, 1);
    }

    std::optional<TCodedPage> CodedPage(int index) override {
        if (index != 1) return std::nullopt;
        // The whole file is read, since its bytes become the page's DCT data unchanged.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream_.Size()));
        stream_.SetPosition(0);
        stream_.ReadBuffer(bytes.data(), bytes.size());
        const auto header = ReadJpegHeader(bytes.data(), bytes.size());
        // A JPEG whose header is not taken below gives no coded page and is decoded instead.
        if (!header) return std::nullopt;
        TCodedPage page;
        page.Coding = TCodedPage::TCoding::Dct;
        page.Width = header->Width;
        page.Height = header->Height;
        page.Components = header->Components;
        page.PageWidth = PointsOf(page.Width, header->XDpi);
        page.PageHeight = PointsOf(page.Height, header->YDpi);
        page.Data = std::move(bytes);
        return page;
    }

private:
    TFileStream stream_;
};

}  // namespace

std::unique_ptr<TPageFile> TPageFile::Open(const std::string& path) {
    std::unique_ptr<TPageFile> file;
    // A path of any other extension gives null, not an error.
    if (IsTifFile(path)) file = std::make_unique<TTiffPageFile>(path);
    else if (IsPdfFile(path)) file = std::make_unique<TPdfPageFile>(path);
    else if (IsJpgFile(path)) file = std::make_unique<TJpegPageFile>(path);
    std::error_code error;
    // A recognised file of size zero raises kEmptyFile; when the size cannot be read the check is
    // passed over.
    if (file && std::filesystem::file_size(path, error) == 0 && !error) throw EVadodovaError(kEmptyFile);
    return file;
}

std::optional<TJpegHeader> ReadJpegHeader(const std::uint8_t* data, std::size_t size) {
    // Data must begin with the start-of-image marker 0xFF 0xD8.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    TJpegHeader header;
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return std::nullopt;
        const std::uint8_t marker = data[pos + 1];
        // Fill bytes 0xFF are passed over one at a time until the marker itself.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // The big-endian length counts its own two bytes, and the whole segment must lie within
        // Size.
        const std::size_t length = std::size_t{data[pos + 2]} << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) return std::nullopt;
        const std::uint8_t* body = data + pos + 4;
        // body[7] is the density unit and 8 to 11 are the X and Y densities; without this segment
        // the dpi stay as TJpegHeader starts them.
        if (marker == 0xE0 && length >= 16 && std::equal(body, body + 5, "JFIF")) {
            const int unit = body[7];
            header.XDpi = DpiOfDensity(unit, std::uint32_t{body[8]} << 8 | body[9]);
            header.YDpi = DpiOfDensity(unit, std::uint32_t{body[10]} << 8 | body[11]);
        }
        // The first SOF0, SOF1 or SOF2 ends the scan: its precision must be 8, height and width
        // are big-endian, and the components must be 1 or 3.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (length < 8 || body[0] != 8) return std::nullopt;
            header.Height = body[1] << 8 | body[2];
            header.Width = body[3] << 8 | body[4];
            header.Components = body[5];
            if (header.Width == 0 || header.Height == 0) return std::nullopt;
            if (header.Components != 1 && header.Components != 3) return std::nullopt;
            return header;
        }
        // Any other frame type (lossless, arithmetic, hierarchical) is decoded instead.
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
            marker == 0xDA)
            return std::nullopt;
        // Skips the marker and the segment to the next marker.
        pos += 2 + length;
    }
    // Data ran out before a frame header: no header.
    return std::nullopt;
}

std::optional<TCodedPage> CodedPageOf(TPDFParser& parser, int index) {
    TPdfPageInfo info;
    // Index counts from 1 and the parser's pages from 0. Pages that are rotated, or have no image
    // data, give no coded page.
    if (index < 1 || index > parser.PageCount() || !parser.ReadPageInfo(index - 1) ||
        !parser.GetPageInfo(index - 1, info) || !info.Data || info.Length <= 0 || info.Rotate != 0)
        return std::nullopt;
    const std::uint8_t* data = parser.Buffer().data() + *info.Data;
    const auto length = static_cast<std::size_t>(info.Length);
    TCodedPage page;
    page.Width = info.Width;
    page.Height = info.Height;
    // Page size in points from the page's box, at least 1 each way.
    page.PageWidth = std::max(1, info.X1 - info.X0);
    page.PageHeight = std::max(1, info.Y1 - info.Y0);
    // A 1-bit image with compression code 4 is taken as Group 4, and one with code 7 and no
    // palette as DCT; any other page is decoded instead.
    if (info.Compression == 4 && info.BitsPerPixel == 1) {
        page.Coding = TCodedPage::TCoding::Group4;
        page.Inverted = info.MinIsBlack;
    } else if (info.Compression == 7 && info.Palette.empty()) {
        const auto header = ReadJpegHeader(data, length);
        // The JPEG's own header must agree with the page's image size, or the page is decoded.
        if (!header || header->Width != info.Width || header->Height != info.Height) return std::nullopt;
        page.Coding = TCodedPage::TCoding::Dct;
        page.Components = header->Components;
    } else {
        return std::nullopt;
    }
    if (page.Width <= 0 || page.Height <= 0) return std::nullopt;
    // The bytes are copied out of the parser's buffer, so the page does not depend on the parser
    // afterwards.
    page.Data.assign(data, data + length);
    return page;
}

void AppendGroup4Strip(const TCodedPage& page, TTiffPageWriter& dest) {
    TTiffClient& target = dest.Client();
    TIFF* out = target.Handle();
    const auto set = [&](ttag_t tag, std::uint32_t value) {
        if (!TIFFSetField(out, tag, value)) target.Fail("TIFFSetField: Tag = " + std::to_string(tag));
    };
    set(TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.Width));
    set(TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.Height));
    set(TIFFTAG_BITSPERSAMPLE, 1);
    set(TIFFTAG_SAMPLESPERPIXEL, 1);
    set(TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // AppendTiffPage passes no inverted page here; a direct call with one raises this error.
    if (page.Inverted) throw EVadodovaError("An inverted Group 4 page cannot be written as it is");
    set(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    set(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    set(TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.Height));
    set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The dpi back from pixels and points: 2480 pixels over 595 points give 300.1, so 300.
    const auto dpiOf = [](int pixels, double points) { return std::nearbyint(pixels * 72.0 / points); };
    if (!TIFFSetField(out, TIFFTAG_XRESOLUTION, dpiOf(page.Width, page.PageWidth)) ||
        !TIFFSetField(out, TIFFTAG_YRESOLUTION, dpiOf(page.Height, page.PageHeight)))
        target.Fail("TIFFSetFloatField");
    // TIFFWriteRawStrip takes a pointer that is not const; the call only reads the bytes.
    auto& data = const_cast<std::vector<std::uint8_t>&>(page.Data);
    if (TIFFWriteRawStrip(out, 0, data.data(), static_cast<tmsize_t>(data.size())) < 0)
        target.Fail("TIFFWriteRawStrip");
    dest.EndPage();
}

void CheckTiffAppendable(const std::string& path) {
    TFileStream stream(path, TFileMode::fmOpenRead);
    // An existing empty file is taken as it is, without the check.
    if (stream.Size() == 0) return;
    try {
        TTiffClient::CheckAppendable(stream);
    } catch (...) {
        RethrowLedBy("Cannot add pages to \"" + path + "\": ");
    }
}

void AppendTiffPage(TPageFile& file, int index, TTiffPageWriter& dest) {
    // First a raw copy of the TIFF strips, then a Group 4 strip, and only then a decoded page.
    if (file.CopyTiffPage(index, dest)) return;
    // An inverted code would need a min-is-black fax page, which the TIFF reader shows as white-is-zero.
    if (const auto coded = file.CodedPage(index);
        coded && coded->Coding == TCodedPage::TCoding::Group4 && !coded->Inverted) {
        AppendGroup4Strip(*coded, dest);
        return;
    }
    const std::unique_ptr<TDibGraphic> page = file.DecodePage(index);
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(page.get())) {
        dest.Add(*tiff);
        return;
    }
    // A decoded page that is no TIFF image, from a PDF or a JPEG, is put into a TTiffGraphic for
    // the writer.
    TTiffGraphic vehicle;
    vehicle.Assign(page.get());
    dest.Add(vehicle);
}

void AddPdfPage(TPdfPageWriter& pdf, TPageFile& file, int index) {
    // The coded bytes go into the PDF as they are; only a page without them is decoded.
    if (const auto coded = file.CodedPage(index)) {
        pdf.AddCoded(*coded);
        return;
    }
    pdf.AddImage(*file.DecodePage(index));
}

}  // namespace lumi
