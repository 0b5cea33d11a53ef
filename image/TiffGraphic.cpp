#include "image/TiffGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "image/G4Encoder.h"
#include "image/MemoryBounds.h"
#include "image/TiffClient.h"
#include "image/Transforms.h"

namespace lumi {

std::uint16_t ResolutionDpi(TIFF* tif, std::uint32_t tag, int unit) {
    float value = 0;
    if (!TIFFGetField(tif, tag, &value)) return 0;
    double dpi = (unit == RESUNIT_NONE || unit == RESUNIT_INCH) ? value : value * 2.54;
    if (!std::isfinite(dpi) || dpi <= 0) return 0;
    dpi = std::nearbyint(dpi);
    return dpi > 65535 ? 65535 : static_cast<std::uint16_t>(dpi);
}

namespace {

constexpr int kWholeImage = 2147483647;
constexpr int kMaxSamplesPerPixel = 8;
// A strip that would need a larger buffer than this (a page stored as one strip) is decoded a row at a
// time instead, so that a page needs little memory besides its image.
constexpr std::size_t kMaxStripBuffer = std::size_t{1} << 20;

// The TIFF tags of the nine text fields, in tag order.
constexpr ttag_t kTextTags[9] = {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,
                                 TIFFTAG_MODEL,        TIFFTAG_PAGENAME,         TIFFTAG_SOFTWARE,
                                 TIFFTAG_DATETIME,     TIFFTAG_ARTIST,           TIFFTAG_HOSTCOMPUTER};

std::array<std::string*, 9> TextFields(TTiffGraphic& g) {
    return {&g.DocumentName, &g.ImageDescription, &g.Make,     &g.Model,       &g.PageName,
            &g.Software,     &g.DateTime,         &g.Artist,   &g.HostComputer};
}

bool IsFaxCompression(int compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

bool IsCcitt(TTiffCompression c) { return c == tcGroup3_1D || c == tcGroup3_2D || c == tcGroup4; }

// Writes 8-bit indices into a packed row of 1, 4 or 8 bits per pixel.
void PackIndices(const std::uint8_t* indices, int width, int bitCount, std::uint8_t* row) {
    if (width <= 0) return;
    if (bitCount == 8) {
        std::copy(indices, indices + width, row);
    } else if (bitCount == 4) {
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t lo = x + 1 < width ? (indices[x + 1] & 0x0F) : 0;
            row[x / 2] = static_cast<std::uint8_t>((indices[x] & 0x0F) << 4 | lo);
        }
    } else {
        const auto bytes = (static_cast<std::size_t>(width) + 7) / 8;
        std::fill(row, row + bytes, std::uint8_t{0});
        for (int x = 0; x < width; ++x)
            if (indices[x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
}

// Inverts the indices of a black-and-white or grey row of Bits bits; the bits past the last pixel stay 0.
void InvertBits(std::uint8_t* row, std::size_t bits) {
    const std::size_t whole = bits / 8;
    for (std::size_t i = 0; i < whole; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    if (bits % 8) row[whole] = static_cast<std::uint8_t>(~row[whole] & (0xFF00u >> (bits % 8)));
}

// Copies Count bytes from Src to Dst, inverted, eight bytes at a time. Dst may lie above Src within
// the same row memory (Dst >= Src): the bytes are taken from the end, each block read before the block
// written over it.
void CopyInverted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    std::size_t i = count;
    for (; i >= 8; i -= 8) {
        std::uint64_t v;
        std::memcpy(&v, src + i - 8, 8);
        v = ~v;
        std::memcpy(dst + i - 8, &v, 8);
    }
    for (; i > 0; --i) dst[i - 1] = static_cast<std::uint8_t>(~src[i - 1]);
}

std::string CurrentDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    return text;
}

int TiffCompressionCode(TTiffCompression c) {
    switch (c) {
        case tcNone: return COMPRESSION_NONE;
        case tcPackbits: return COMPRESSION_PACKBITS;
        case tcGroup3_1D:
        case tcGroup3_2D: return COMPRESSION_CCITTFAX3;
        case tcGroup4: return COMPRESSION_CCITTFAX4;
        case tcZLib: return COMPRESSION_DEFLATE;
        case tcJpeg: return COMPRESSION_JPEG;
        case tcLzw: return COMPRESSION_LZW;
    }
    return COMPRESSION_NONE;
}

// How one page's pixels come out of the library.
enum class TReadPath { rpWide, rpFax, rpRgbStrips, rpStrips, rpWideTiles, rpRgbTiles, rpTiles, rpWhole };

// How a tile's samples become image bytes.
enum class TTileLayout { tlRaw, tlRgb, tlWide };

// The image a page makes and the path its pixels take.
struct TPageLayout {
    TImageFormat Format = pxRgb24;
    TReadPath Path = TReadPath::rpWhole;
    bool Invert = false;  // indices to be inverted after a raw read (white-is-zero)
};

// The layout of a page of these tags whose rows take LineSize bytes (the library's scan line).
TPageLayout LayoutOf(std::uint16_t photometric, std::uint16_t compression, std::uint16_t bits, std::uint16_t samples,
                     std::uint16_t planar, std::size_t lineSize, std::uint32_t width, bool tiled) {
    const int bytePerPixel =
        std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(lineSize) / static_cast<double>(width))));
    // Pages the library's RGBA reader takes whole. Tiles of a plain layout are read as raw tiles instead,
    // which is faster and avoids the library's RGBA reader failing on small uncompressed tiles.
    bool whole = compression == COMPRESSION_JPEG || photometric == PHOTOMETRIC_SEPARATED ||
                 photometric == PHOTOMETRIC_YCBCR || bits > 8 || planar > 1;
    if (!whole) {
        const int product = bytePerPixel * bits;
        whole = !(product == 1 || product == 4 || product == 8 || product == 24);
    }

    // Format and polarity; a later row of the table overrides an earlier one.
    TPageLayout layout;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && bits == 1) layout.Format = pxBilevel, layout.Invert = whiteIsZero;
    if (grey && bits == 4) layout.Format = pxGray16, layout.Invert = whiteIsZero;
    if (grey && bits == 8) layout.Format = pxGray256, layout.Invert = whiteIsZero;
    if (photometric == PHOTOMETRIC_PALETTE) layout.Format = bits < 5 ? pxColor16 : pxColor256;
    if (grey && bits == 16) layout.Format = pxGray256, layout.Invert = whiteIsZero;

    // Which path reads the pixels. Raw rows are copied only where their layout is the image's own.
    const int formatBits = ImageFormatBitCount(layout.Format);
    const bool rawFits = samples == 1 && bits == formatBits &&
                         lineSize <= static_cast<std::size_t>(CalcBytesPerScanLine(static_cast<int>(width), formatBits));
    if (grey && bits == 16 && samples == 1)
        layout.Path = tiled ? TReadPath::rpWideTiles : TReadPath::rpWide;
    else if (!whole && rawFits)
        layout.Path = tiled ? TReadPath::rpTiles : IsFaxCompression(compression) ? TReadPath::rpFax : TReadPath::rpStrips;
    else if (!whole && layout.Format == pxRgb24 && photometric == PHOTOMETRIC_RGB && samples == 3 && bits == 8)
        layout.Path = tiled ? TReadPath::rpRgbTiles : TReadPath::rpRgbStrips;
    // The library's RGBA reader applies white-is-zero itself.
    if (layout.Path == TReadPath::rpWhole) layout.Invert = false;
    if (layout.Format == pxColor16 || layout.Format == pxColor256) layout.Invert = false;
    return layout;
}

// Reads the pixels of the page the client stands on into an image already shaped for it.
class TTiffPixelReader {
public:
    TTiffPixelReader(TTiffClient& client, TDibGraphic& image, TProgressReporter& progress)
        : client_(client),
          tif_(client.Handle()),
          image_(image),
          progress_(progress),
          pixelBits_(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.BitCount())) {}

    void Read(TReadPath path, std::size_t lineSize, bool invert) {
        client_.WatchDecoding();
        switch (path) {
            case TReadPath::rpWide: ReadWide(lineSize, invert); break;
            case TReadPath::rpFax: ReadFaxStrips(lineSize, invert); break;
            case TReadPath::rpRgbStrips:
            case TReadPath::rpStrips: ReadStrips(lineSize, invert, path == TReadPath::rpRgbStrips); break;
            case TReadPath::rpWideTiles: ReadTiles(invert, TTileLayout::tlWide); break;
            case TReadPath::rpRgbTiles: ReadTiles(invert, TTileLayout::tlRgb); break;
            case TReadPath::rpTiles: ReadTiles(invert, TTileLayout::tlRaw); break;
            case TReadPath::rpWhole: ReadWhole(); break;
        }
    }

private:
    TTiffClient& client_;
    TIFF* tif_;
    TDibGraphic& image_;
    TProgressReporter& progress_;
    std::size_t pixelBits_;

    void ReadLine(std::vector<std::uint8_t>& buffer, int y) {
        client_.SetReadPlace(static_cast<uint32_t>(y));
        if (TIFFReadScanline(tif_, buffer.data(), static_cast<uint32_t>(y), 0) < 0) client_.Fail("TIFFReadScanline");
        client_.CheckDecoded("TIFFReadScanline");
    }

    void ReadWide(std::size_t lineSize, bool invert) {
        std::vector<std::uint8_t> buffer(lineSize);
        const int w = image_.Width();
        for (int y = 0; y < image_.Height(); ++y) {
            progress_.Position(y, 0, image_.Height() - 1);
            ReadLine(buffer, y);
            const auto* samples = reinterpret_cast<const std::uint16_t*>(buffer.data());
            std::uint8_t* row = image_.ScanLine(y);
            for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(samples[x] >> 8);
            if (invert) InvertBits(row, 8 * static_cast<std::size_t>(w));
        }
    }

    // Fax pages: each strip is decoded straight into the image's memory, its rows packed at the
    // library's row length, then every row is moved to its own place from the last to the first (a row
    // only ever moves up in memory, never onto a row not yet moved), inverted in the same pass where
    // the page's polarity asks for it, and its padding cleared. Every byte of the strip's rows is written.
    void ReadFaxStrips(std::size_t lineSize, bool invert) {
        const int h = image_.Height();
        const auto stride = static_cast<std::size_t>(image_.BytesPerScanLine());
        uint32_t libraryRows = 0;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &libraryRows);
        const int stripRows = static_cast<int>(std::clamp<uint32_t>(libraryRows, 1, static_cast<uint32_t>(h)));
        const std::size_t usedBytes = (pixelBits_ + 7) / 8;
        const auto lastMask = static_cast<std::uint8_t>(pixelBits_ % 8 ? 0xFF00u >> (pixelBits_ % 8) : 0xFFu);
        for (int g = 0; g < h; g += stripRows) {
            progress_.Position(g, 0, h);
            const int n = std::min(stripRows, h - g);
            const tmsize_t wanted = static_cast<tmsize_t>(n) * static_cast<tmsize_t>(lineSize);
            const tstrip_t strip = TIFFComputeStrip(tif_, static_cast<uint32_t>(g), 0);
            std::uint8_t* base = image_.ScanLine(g);
            client_.SetReadPlace(static_cast<uint32_t>(g));
            const bool whole = TIFFReadEncodedStrip(tif_, strip, base, wanted) >= wanted;
            if (!whole || client_.Damaged()) {
                std::fill(base, image_.Bits() + image_.ImageSize(), std::uint8_t{0});  // no unwritten memory left
                if (!whole) client_.Fail("TIFFReadEncodedStrip");
                client_.CheckDecoded("TIFFReadEncodedStrip");
            }
            for (int r = n - 1; r >= 0; --r) {
                const std::uint8_t* packed = base + static_cast<std::size_t>(r) * lineSize;
                std::uint8_t* row = base + static_cast<std::size_t>(r) * stride;
                if (invert)
                    CopyInverted(packed, row, usedBytes);
                else if (packed != row)
                    std::memmove(row, packed, usedBytes);
                row[usedBytes - 1] &= lastMask;
                std::fill(row + usedBytes, row + stride, std::uint8_t{0});
            }
        }
    }

    void ReadStrips(std::size_t lineSize, bool invert, bool rgb) {
        const int h = image_.Height();
        uint32_t libraryRows = 0;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &libraryRows);
        const int stripRows = static_cast<int>(std::clamp<uint32_t>(libraryRows, 1, static_cast<uint32_t>(h)));
        // Rows as long as the image's own are decoded straight into the image.
        const bool direct = !rgb && lineSize == static_cast<std::size_t>(image_.BytesPerScanLine());
        if (!direct && static_cast<std::size_t>(stripRows) * lineSize > kMaxStripBuffer) {
            std::vector<std::uint8_t> line(lineSize);
            for (int y = 0; y < h; ++y) {
                progress_.Position(y, 0, h - 1);
                ReadLine(line, y);
                PutRow(line.data(), y, lineSize, invert, rgb);
            }
            return;
        }
        std::vector<std::uint8_t> buffer(direct ? 0 : static_cast<std::size_t>(stripRows) * lineSize);
        for (int g = 0; g < h; g += stripRows) {
            progress_.Position(g, 0, h);
            const int n = std::min(stripRows, h - g);
            const tmsize_t wanted = static_cast<tmsize_t>(n) * static_cast<tmsize_t>(lineSize);
            const tstrip_t strip = TIFFComputeStrip(tif_, static_cast<uint32_t>(g), 0);
            std::uint8_t* target = direct ? image_.ScanLine(g) : buffer.data();
            client_.SetReadPlace(static_cast<uint32_t>(g));
            if (TIFFReadEncodedStrip(tif_, strip, target, wanted) < wanted) client_.Fail("TIFFReadEncodedStrip");
            client_.CheckDecoded("TIFFReadEncodedStrip");
            if (direct) {
                if (invert)
                    for (int r = 0; r < n; ++r) InvertBits(image_.ScanLine(g + r), pixelBits_);
                continue;
            }
            for (int r = 0; r < n; ++r)
                PutRow(buffer.data() + static_cast<std::size_t>(r) * lineSize, g + r, lineSize, invert, rgb);
        }
    }

    // One decoded row into image row Y: red-green-blue turned to blue-green-red, or copied and inverted.
    void PutRow(const std::uint8_t* src, int y, std::size_t lineSize, bool invert, bool rgb) {
        std::uint8_t* row = image_.ScanLine(y);
        if (rgb) {
            for (int x = 0, w = image_.Width(); x < w; ++x, src += 3) {
                row[3 * x] = src[2];
                row[3 * x + 1] = src[1];
                row[3 * x + 2] = src[0];
            }
            return;
        }
        std::copy(src, src + lineSize, row);
        if (invert) InvertBits(row, pixelBits_);
    }

    // Tiles in the image's own layout (1, 4 or 8 bits of one sample), 8-bit RGB or 16-bit grey, clipped at
    // the page's right and bottom edges. Tile widths are multiples of 16 pixels, so every tile starts on
    // a byte. Each tile is decoded only down to the page's last row in it: every coding that comes here
    // (none, PackBits, LZW, Deflate and the fax codings) decodes the start of a tile alone, so a tile
    // that overhangs its page far costs its rows of the page, not its whole size.
    void ReadTiles(bool invert, TTileLayout layout) {
        const bool rgb = layout == TTileLayout::tlRgb;
        const int h = image_.Height(), w = image_.Width(), bits = image_.BitCount();
        uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileLength);
        const tmsize_t tileSize = TIFFTileSize(tif_);
        const tmsize_t tileRow = TIFFTileRowSize(tif_);
        if (tileWidth == 0 || tileLength == 0 || tileWidth % 16 != 0 || tileSize <= 0 || tileRow <= 0)
            client_.Fail("TIFFReadEncodedTile");
        const auto rowsOf = [&](int ty) { return static_cast<int>(std::min<std::int64_t>(tileLength, h - ty)); };
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowsOf(0)) * static_cast<std::size_t>(tileRow));
        for (int ty = 0; ty < h; ty += static_cast<int>(tileLength)) {
            progress_.Position(ty, 0, h);
            const int rows = rowsOf(ty);
            const tmsize_t wanted = static_cast<tmsize_t>(rows) * tileRow;
            for (int tx = 0; tx < w; tx += static_cast<int>(tileWidth)) {
                const int cols = std::min(static_cast<int>(tileWidth), w - tx);
                const ttile_t tile = TIFFComputeTile(tif_, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
                client_.SetReadPlace(static_cast<uint32_t>(ty), static_cast<uint32_t>(tx));
                if (TIFFReadEncodedTile(tif_, tile, buffer.data(), wanted) < wanted) client_.Fail("TIFFReadEncodedTile");
                client_.CheckDecoded("TIFFReadEncodedTile");
                for (int r = 0; r < rows; ++r) {
                    const std::uint8_t* src = buffer.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(tileRow);
                    std::uint8_t* row = image_.ScanLine(ty + r);
                    if (rgb) {
                        for (int c = 0; c < cols; ++c, src += 3) {
                            row[3 * (tx + c)] = src[2];
                            row[3 * (tx + c) + 1] = src[1];
                            row[3 * (tx + c) + 2] = src[0];
                        }
                    } else if (layout == TTileLayout::tlWide) {
                        const auto* samples = reinterpret_cast<const std::uint16_t*>(src);
                        for (int c = 0; c < cols; ++c) row[tx + c] = static_cast<std::uint8_t>(samples[c] >> 8);
                    } else {
                        const std::size_t from = static_cast<std::size_t>(tx) * static_cast<std::size_t>(bits) / 8;
                        const std::size_t count = (static_cast<std::size_t>(cols) * static_cast<std::size_t>(bits) + 7) / 8;
                        std::copy(src, src + count, row + from);
                    }
                }
            }
        }
        if (rgb) return;
        for (int y = 0; y < h; ++y) {
            if (invert)
                InvertBits(image_.ScanLine(y), pixelBits_);
            else if (pixelBits_ % 8)  // tile padding past the last pixel
                image_.ScanLine(y)[pixelBits_ / 8] &= static_cast<std::uint8_t>(0xFF00u >> (pixelBits_ % 8));
        }
    }

    // The library's RGBA reader: any layout it knows, with polarity and orientation applied.
    void ReadWhole() {
        char reason[1024] = "";
        if (!TIFFRGBAImageOK(tif_, reason)) throw ETiffError(std::string("TIFFReadRGBAImage: ") + reason);
        progress_.Position(5, 0, 100);
        const int w = image_.Width(), h = image_.Height();
        std::vector<uint32_t> raster(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        progress_.Position(10, 0, 100);
        if (!TIFFReadRGBAImageOriented(tif_, static_cast<uint32_t>(w), static_cast<uint32_t>(h), raster.data(),
                                       ORIENTATION_TOPLEFT, 1))
            client_.Fail("TIFFReadRGBAImage");
        client_.CheckDecoded("TIFFReadRGBAImage");
        progress_.Position(80, 0, 100);
        const TImageFormat format = image_.ImageFormat();
        const bool greyRamp = format == pxGray256 && image_.LogPalette() == DefaultPalette(pxGray256);
        std::vector<std::uint8_t> indices(format == pxRgb24 ? 0 : static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = raster.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            std::uint8_t* row = image_.ScanLine(y);
            if (format == pxRgb24) {
                for (int x = 0; x < w; ++x) {
                    row[3 * x] = static_cast<std::uint8_t>(TIFFGetB(src[x]));
                    row[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(src[x]));
                    row[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(src[x]));
                }
                continue;
            }
            TRgbToPaletteConverter& nearest = *image_.PaletteConverter();
            for (int x = 0; x < w; ++x) {
                const auto r = static_cast<std::uint8_t>(TIFFGetR(src[x]));
                const auto gr = static_cast<std::uint8_t>(TIFFGetG(src[x]));
                const auto b = static_cast<std::uint8_t>(TIFFGetB(src[x]));
                indices[x] = (greyRamp && r == gr && gr == b) ? r
                                                              : static_cast<std::uint8_t>(nearest.NearestIndex(
                                                                    MakeRgbQuad(r, gr, b)));
            }
            PackIndices(indices.data(), w, image_.BitCount(), row);
        }
        progress_.Position(90, 0, 100);
    }
};

}  // namespace

namespace {

// The most bytes that one coded byte of Compression can decode to, in a tile whose rows take RowBytes;
// 0 for a coding without such a bound (JPEG codes a run of empty blocks in a few bits, whatever its length).
std::uint64_t MostDecodedPerCodedByte(int compression, std::uint64_t rowBytes) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;  // two bytes repeat one byte 128 times
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;  // zlib's own bound
        case COMPRESSION_LZW: return 4096 * 8 / 9;  // a code of 9 bits or more gives at most 4096 bytes
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4: return 8 * rowBytes;  // a row takes one bit at the least
        default: return 0;
    }
}

// How much of each tile a page's read decodes.
enum class TTileDecoding {
    tdPageRows,  // the tile's rows down to the page's last row in it (the page's own reading of tiles)
    tdWhole,     // the whole tile (the library's RGBA reader)
};

// What a page of Width x Height pixels of PixelBits bits decodes of its tiles of TileWidth x TileLength.
double TileDecodedBytes(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t tileLength,
                        int pixelBits, TTileDecoding decoding) {
    const double across = std::ceil(static_cast<double>(width) / tileWidth);
    const double down = std::ceil(static_cast<double>(height) / tileLength);
    const double rows = decoding == TTileDecoding::tdPageRows ? height : down * tileLength;
    return across * rows * std::ceil(static_cast<double>(tileWidth) * pixelBits / 8);
}

// A tile is read when each side is at most twice the page's (rounded up to the tile grid of 16), so that
// it takes at most four times the page's memory, or when it is no larger than a common 1024 x 1024 tile.
// A tile that overhangs its page further is read when the bytes the file holds for one of the page's
// tiles could decode to a whole tile (so that the tile is no larger than its data, as a page is), and
// when what the page decodes of its tiles takes at most four times the page, or kMaxOverhangingTileBytes.
// Either way the tile is held to a page's bounds. FileBytes is the size of the TIFF, PixelBits the bits
// of one pixel of the page.
void CheckTileSize(TIFF* tif, std::int64_t fileBytes, int compression, int pixelBits, TTileDecoding decoding) {
    uint32_t width = 0, height = 0, tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength))
        return;
    const auto tooLarge = [&] {
        return EOutOfResources("TIFF tile too large, " + std::to_string(tileWidth) + " x " +
                               std::to_string(tileLength) + " pixels");
    };
    CheckPageSize("TIFF tile", tileWidth, tileLength, pixelBits);
    const auto bound = [](std::int64_t side) { return std::max<std::int64_t>(1024, 2 * ((side + 15) / 16 * 16)); };
    if (tileWidth <= bound(width) && tileLength <= bound(height)) return;

    const auto rowBytesOf = [&](std::uint64_t pixels) { return (pixels * static_cast<std::uint64_t>(pixelBits) + 7) / 8; };
    const std::uint64_t rowBytes = rowBytesOf(tileWidth);
    const std::uint64_t perByte = MostDecodedPerCodedByte(compression, rowBytes);
    if (perByte == 0 || fileBytes <= 0) throw tooLarge();
    std::uint64_t held = 0;
    for (ttile_t t = 0, n = TIFFNumberOfTiles(tif); t < n; ++t) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif, t);
        if (offset >= static_cast<std::uint64_t>(fileBytes)) continue;
        held = std::max(held, std::min(TIFFGetStrileByteCount(tif, t), static_cast<std::uint64_t>(fileBytes) - offset));
    }
    if (held < (rowBytes * tileLength + perByte - 1) / perByte) throw tooLarge();

    const double decoded = TileDecodedBytes(width, height, tileWidth, tileLength, pixelBits, decoding);
    if (decoded > static_cast<double>(std::max(4 * rowBytesOf(width) * height, kMaxOverhangingTileBytes)))
        throw tooLarge();
}

// What reading the page of the current directory decodes of its tiles beyond its own samples (0 for a
// page in strips), at most kMaxLoadedPagesBytes + 1: time spent for nothing, which pages read at once
// count with their own bytes, so that many pages sharing one far larger tile are refused before any is read.
std::uint64_t TileBytesBeyondPage(TIFF* tif) {
    uint32_t width = 0, height = 0, tileWidth = 0, tileLength = 0;
    uint16_t photometric = 0, compression = COMPRESSION_NONE, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    if (!TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || !TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) || width == 0 || height == 0 || tileWidth == 0 ||
        tileLength == 0 || static_cast<std::int64_t>(width) * height > kMaxTiffPixels)
        return 0;  // (a page beyond the bounds is refused when it is read)
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (samples > kMaxSamplesPerPixel) return 0;
    const std::uint64_t lineSize = TIFFScanlineSize64(tif);
    if (lineSize == 0 || lineSize > static_cast<std::uint64_t>(kMaxTiffAllocation)) return 0;
    const TPageLayout layout =
        LayoutOf(photometric, compression, bits, samples, planar, static_cast<std::size_t>(lineSize), width, true);
    const int pixelBits = bits * samples;
    const double decoded = TileDecodedBytes(width, height, tileWidth, tileLength, pixelBits,
                                            layout.Path == TReadPath::rpWhole ? TTileDecoding::tdWhole
                                                                               : TTileDecoding::tdPageRows);
    const double own = std::ceil(static_cast<double>(width) * pixelBits / 8) * height;
    return static_cast<std::uint64_t>(std::clamp(decoded - own, 0.0, static_cast<double>(kMaxLoadedPagesBytes + 1)));
}

std::string NoPage(int index) { return Format("TIFFSetDirectory: page %d does not exist", index); }

}  // namespace

std::string TTiffCompressionName(TTiffCompression value) {
    switch (value) {
        case tcNone: return "None";
        case tcPackbits: return "Packbits";
        case tcGroup3_1D: return "CCITT Group 3, 1D";
        case tcGroup3_2D: return "CCITT Group 3, 2D";
        case tcGroup4: return "CCITT Group 4";
        case tcZLib: return "ZLib";
        case tcJpeg: return "JPEG";
        case tcLzw: return "LZW";
    }
    return "";
}

const TDibGraphicClass& TTiffGraphic::Class() {
    static const TDibGraphicClass cls{"TTiffGraphic", [] { return std::unique_ptr<TDibGraphic>(new TTiffGraphic); }};
    return cls;
}

TTiffGraphic::TTiffGraphic() {
    RegisterTiffUserTags();
    CustomTags[0].Enabled = true;
}

void TTiffGraphic::NewImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                            std::uint16_t xDpi, std::uint16_t yDpi) {
    TDibGraphic::NewImage(width, height, format, palette, xDpi, yDpi);
    SetDefaultCompression();
}

void TTiffGraphic::ImageTaken() { SetDefaultCompression(); }

void TTiffGraphic::SetDefaultCompression() { compression_ = ImageFormat() == pxBilevel ? tcGroup4 : tcPackbits; }

void TTiffGraphic::AssignExtra(const TDibGraphic& source) {
    if (const auto* tiff = dynamic_cast<const TTiffGraphic*>(&source)) {
        rowsPerStrip_ = tiff->rowsPerStrip_;
        readCompression_ = tiff->readCompression_;
    }
}

bool TiffCompressionAllowed(TImageFormat format, TTiffCompression value) {
    switch (format) {
        case pxBilevel: return value <= tcLzw && value != tcJpeg;
        case pxGray16:
        case pxColor16:
        case pxColor256: return value == tcNone || value == tcPackbits || value == tcZLib || value == tcLzw;
        case pxGray256:
        case pxRgb24: return value <= tcLzw && !IsCcitt(value);
    }
    return false;
}

void TTiffGraphic::SetCompression(TTiffCompression value) {
    if (!TiffCompressionAllowed(ImageFormat(), value)) {
        std::string text = "%s compression not supported with %s images";
        text.replace(text.find("%s"), 2, TTiffCompressionName(value));
        text.replace(text.find("%s"), 2, ImageFormatName(ImageFormat()));
        throw EVadodovaError(text);
    }
    compression_ = value;
}

void TTiffGraphic::SetRowsPerStrip(long long value) {
    rowsPerStrip_ = static_cast<int>(std::clamp<long long>(value, 1, kWholeImage));
}

bool TTiffGraphic::IsValidFormat(TStream& stream) {
    std::uint8_t sig[4] = {0, 0, 0, 0};
    const std::size_t got = stream.Read(sig, 4);
    stream.Seek(-static_cast<std::int64_t>(got), TSeekOrigin::soCurrent);
    if (got != 4) return false;
    return (sig[0] == 'I' && sig[1] == 'I' && sig[2] == 42 && sig[3] == 0) ||
           (sig[0] == 'M' && sig[1] == 'M' && sig[2] == 0 && sig[3] == 42);
}

int TTiffGraphic::ImageCount(TStream& stream) {
    const std::int64_t start = stream.Position();
    TTiffClient client(stream, TTiffClient::TMode::tmRead, start);
    // A chain that loops back to a directory already counted ends there.
    const int count = client.WalkDirectories(65535).Count;
    stream.SetPosition(start);
    return count;
}

namespace {

// The pixel bytes of the first Count pages of the TIFF at the stream's position, and what their reading
// decodes of tiles beyond them, in one walk of the directories; the stream is moved back.
struct TPagesBytes {
    std::uint64_t Pixels = 0;
    std::uint64_t BeyondPages = 0;
};

TPagesBytes PagesBytesOf(TStream& stream, int count) {
    const std::int64_t start = stream.Position();
    struct TRewind {
        TStream& stream;
        std::int64_t start;
        ~TRewind() { stream.SetPosition(start); }
    } rewind{stream, start};
    TPagesBytes bytes;
    try {
        TTiffClient client(stream, TTiffClient::TMode::tmRead, start);
        TIFF* tif = client.Handle();
        for (int page = 1; page <= count; ++page) {
            if (page > 1 && !TIFFReadDirectory(tif)) break;
            uint32_t width = 0, height = 0;
            uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
            TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
            TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
            const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                              photometric == PHOTOMETRIC_PALETTE;
            const int pixelBits = !grey || samples > 1 ? 24 : bits <= 1 ? 1 : bits <= 4 ? 4 : 8;
            const int columns = static_cast<int>(std::min<uint32_t>(width, 0x7FFFFFFF));
            bytes.Pixels += static_cast<std::uint64_t>(CalcBytesPerScanLine(columns, pixelBits)) * height;
            bytes.BeyondPages += TileBytesBeyondPage(tif);
        }
    } catch (const ETiffError&) {
        // A file that does not open counts what was found; each page's own read says what is wrong.
    }
    return bytes;
}

}  // namespace

std::uint64_t TTiffGraphic::PagesBytes(TStream& stream, int count) {
    const TPagesBytes bytes = PagesBytesOf(stream, count);
    return bytes.Pixels + bytes.BeyondPages;
}

std::uint64_t TTiffGraphic::TileBytesBeyondPages(TStream& stream, int count) {
    return PagesBytesOf(stream, count).BeyondPages;
}

void TTiffGraphic::LoadImage(TStream& stream, int index) {
    TProgressReporter progress(OnProgress, this);
    progress.Start();
    if (index < 1) throw ETiffError(NoPage(index));
    TTiffClient client(stream, TTiffClient::TMode::tmRead, stream.Position());
    ReadPage(client, index);
    progress.Finish();
}

void TTiffGraphic::LoadFrames(TStream& stream, std::int64_t start, int count) {
    // One handle for all the pages: each page's directory is read on from the one before.
    stream.SetPosition(start);
    TTiffClient client(stream, TTiffClient::TMode::tmRead, start);
    for (int i = 1; i <= count; ++i) {
        auto frame = std::make_unique<TTiffGraphic>();
        frame->ReadPage(client, i);
        AddFrame(std::move(frame));
    }
}

void TTiffGraphic::ReadPage(TTiffClient& client, int index) {
    TProgressReporter progress(OnProgress, this);
    if (!client.SetPage(index)) throw ETiffError(NoPage(index));
    TIFF* tif = client.Handle();

    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, compression = COMPRESSION_NONE, bits = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        static_cast<std::int64_t>(width) * height > kMaxTiffPixels)
        throw ETiffError(Format("Image size not supported, %s", std::to_string(width) + " x " + std::to_string(height)));
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    const bool fax = IsFaxCompression(compression);
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) {
        if (!fax) throw ETiffError("Bits per sample not specified");
        bits = 1;
    }
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint16_t xDpi = ResolutionDpi(tif, TIFFTAG_XRESOLUTION, unit);
    const std::uint16_t yDpi = ResolutionDpi(tif, TIFFTAG_YRESOLUTION, unit);

    // Grey, palette, RGB, CMYK and YCbCr pages have at most a few extra samples; thousands of samples
    // per pixel would only make a small damaged file decode gigabytes.
    if (samples > kMaxSamplesPerPixel)
        throw ETiffError(Format("Samples per pixel not supported, %d", samples));
    const std::uint64_t lineSize64 = TIFFScanlineSize64(tif);
    if (lineSize64 == 0 || lineSize64 > static_cast<std::uint64_t>(kMaxTiffAllocation)) client.Fail("TIFFScanlineSize");
    if (lineSize64 * height > kMaxDecodedBytes)
        throw ETiffError(Format("Image size not supported, %s", std::to_string(width) + " x " + std::to_string(height)));
    const auto lineSize = static_cast<std::size_t>(lineSize64);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const TPageLayout layout = LayoutOf(photometric, compression, bits, samples, planar, lineSize, width, tiled);
    const TImageFormat format = layout.Format;
    const TReadPath path = layout.Path;

    TMaxLogPalette palette{};
    const TMaxLogPalette* paletteToUse = nullptr;
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) client.Fail("TIFFGetField: ColorMap");
        const int entries = bits >= 8 ? 256 : 1 << bits;
        bool wide = false;
        for (int i = 0; i < entries; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
        const int shift = wide ? 8 : 0;
        palette.palVersion = 0x300;
        palette.palNumEntries = static_cast<std::uint16_t>(entries);
        for (int i = 0; i < entries; ++i)
            palette.palPalEntry[i] = TPaletteEntry{static_cast<std::uint8_t>(red[i] >> shift),
                                                   static_cast<std::uint8_t>(green[i] >> shift),
                                                   static_cast<std::uint8_t>(blue[i] >> shift), 0};
        paletteToUse = &palette;
    }
    if (tiled)
        CheckTileSize(tif, client.FileBytes(), compression, bits * samples,
                      path == TReadPath::rpWhole ? TTileDecoding::tdWhole : TTileDecoding::tdPageRows);

    // The fax path writes every byte of the page: its memory needs no zero fill first.
    if (path == TReadPath::rpFax)
        NewImageForOverwrite(static_cast<int>(width), static_cast<int>(height), format, paletteToUse, xDpi, yDpi);
    else
        NewImage(static_cast<int>(width), static_cast<int>(height), format, paletteToUse, xDpi, yDpi);

    for (int i = 0; i < kUserTagCount; ++i) {
        TCustomTiffTag& tag = CustomTags[static_cast<std::size_t>(i)];
        char* text = nullptr;
        tag.Value = tag.Enabled && TIFFGetField(tif, static_cast<ttag_t>(kFirstUserTag + i), &text) && text
                        ? std::string(text)
                        : std::string();
    }
    const auto fields = TextFields(*this);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        char* text = nullptr;
        *fields[i] = TIFFGetField(tif, kTextTags[i], &text) && text ? std::string(text) : std::string();
    }

    switch (compression) {
        case COMPRESSION_NONE: SetCompression(tcNone); break;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW: SetCompression(tcGroup3_1D); break;
        case COMPRESSION_CCITTFAX3: {
            uint32_t options = 0;
            const bool twoD = TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) && (options & GROUP3OPT_2DENCODING);
            SetCompression(twoD ? tcGroup3_2D : tcGroup3_1D);
            break;
        }
        case COMPRESSION_CCITTFAX4: SetCompression(tcGroup4); break;
        case COMPRESSION_LZW: SetCompression(tcLzw); break;
        case COMPRESSION_JPEG: SetCompression(tcJpeg); break;
        case COMPRESSION_PACKBITS: SetCompression(tcPackbits); break;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: SetCompression(tcZLib); break;
        default: throw ETiffError(Format("Unsupported compression tag, %d", compression));
    }
    readCompression_ = compression_;

    uint32_t rows = 0;
    if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows))
        rowsPerStrip_ = kWholeImage;
    else
        rowsPerStrip_ = static_cast<int>(std::clamp<uint32_t>(rows, 1, height));

    TTiffPixelReader(client, *this, progress).Read(path, lineSize, layout.Invert);

    // The RGBA reader turns the page itself; a page read as raw rows is turned here.
    if (orientation == ORIENTATION_BOTRIGHT && path != TReadPath::rpWhole) {
        TRotateTransform rotate;
        rotate.Angle = 180.0;
        TDibGraphic turned;
        rotate.ApplyOnDest(*this, turned);
        // Same size, format and palette: take the pixels only, so the fields read above stay.
        std::copy(turned.Bits(), turned.Bits() + turned.ImageSize(), Bits());
    }
}

// --- writing ---------------------------------------------------------------------------------------

void TTiffGraphic::SaveToStream(TStream& stream) {
    if (IsEmpty()) throw EVadodovaError("Graphic is empty");
    if (stream.Position() == 0) {
        WriteTiffImage(stream, TWriteMode::wmNew, rowsPerStrip_);
        return;
    }
    TMemoryStream memory;
    WriteTiffImage(memory, TWriteMode::wmNew, rowsPerStrip_);
    stream.WriteBuffer(memory.Data().data(), memory.Data().size());
}

void TTiffGraphic::AppendToStream(TStream& stream) {
    if (IsEmpty()) throw EVadodovaError("Graphic is empty");
    if (stream.Size() == 0) {
        stream.SetPosition(0);
        SaveToStream(stream);
        return;
    }
    stream.SetPosition(0);
    WriteTiffImage(stream, TWriteMode::wmAppend, rowsPerStrip_);
}

void TTiffGraphic::WriteTiffImage(TStream& stream, TWriteMode mode, int rowsPerStrip) {
    if (IsEmpty()) throw EVadodovaError("Graphic is empty");
    TProgressReporter progress(OnProgress, this);
    progress.Start();
    TTiffClient client(stream, mode == TWriteMode::wmNew ? TTiffClient::TMode::tmWrite : TTiffClient::TMode::tmAppend);
    WriteImage(client, rowsPerStrip, progress);
    client.Close();
    progress.Finish();
}

void TTiffGraphic::WritePage(TTiffClient& client) {
    if (IsEmpty()) throw EVadodovaError("Graphic is empty");
    TProgressReporter progress(OnProgress, this);
    progress.Start();
    WriteImage(client, rowsPerStrip_, progress);
    client.WriteDirectory();
    progress.Finish();
}

void TTiffGraphic::WriteImage(TTiffClient& client, int rowsPerStrip, TProgressReporter& progress) {
    TIFF* tif = client.Handle();

    const auto setInt = [&](ttag_t tag, uint32_t value) {
        if (!TIFFSetField(tif, tag, value)) client.Fail("TIFFSetIntField: Tag = " + std::to_string(tag));
    };
    const auto setFloat = [&](ttag_t tag, double value) {
        if (!TIFFSetField(tif, tag, value)) client.Fail("TIFFSetFloatField: Tag = " + std::to_string(tag));
    };
    const auto setText = [&](ttag_t tag, const std::string& value) {
        if (!TIFFSetField(tif, tag, value.c_str())) client.Fail("TIFFSetField: Tag = " + std::to_string(tag));
    };

    const TImageFormat format = ImageFormat();
    const TTiffCompression compression = compression_;
    if (compression == tcGroup3_1D || compression == tcGroup3_2D) {
        setInt(TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        setInt(TIFFTAG_GROUP3OPTIONS, compression == tcGroup3_2D ? GROUP3OPT_FILLBITS | GROUP3OPT_2DENCODING
                                                                 : GROUP3OPT_FILLBITS);
    }
    if (rowsPerStrip > 0) setInt(TIFFTAG_ROWSPERSTRIP, compression == tcJpeg ? 8u : static_cast<uint32_t>(rowsPerStrip));
    setInt(TIFFTAG_COMPRESSION, static_cast<uint32_t>(TiffCompressionCode(compression)));
    if (compression == tcJpeg) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(JpegQuality));
    setInt(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto fields = TextFields(*this);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!fields[i]->empty()) setText(kTextTags[i], *fields[i]);
    if (DateTime.empty()) setText(TIFFTAG_DATETIME, CurrentDateTime());
    setInt(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    setFloat(TIFFTAG_XRESOLUTION, XDpi());
    setFloat(TIFFTAG_YRESOLUTION, YDpi());
    setInt(TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Width()));
    setInt(TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Height()));

    const int bits = format == pxRgb24 ? 8 : BitCount();
    uint32_t photometric = PHOTOMETRIC_MINISBLACK;
    if (format == pxBilevel && IsCcitt(compression)) photometric = PHOTOMETRIC_MINISWHITE;
    if (format == pxColor16 || format == pxColor256) photometric = PHOTOMETRIC_PALETTE;
    if (format == pxRgb24) photometric = PHOTOMETRIC_RGB;
    setInt(TIFFTAG_BITSPERSAMPLE, static_cast<uint32_t>(bits));
    setInt(TIFFTAG_SAMPLESPERPIXEL, format == pxRgb24 ? 3u : 1u);
    setInt(TIFFTAG_PHOTOMETRIC, photometric);
    if (photometric == PHOTOMETRIC_PALETTE) {
        // v x 257 maps 0..255 onto 0..65535, and the reader's v >> 8 gives v back.
        const std::size_t entries = std::size_t{1} << bits;
        std::vector<uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
        const TMaxLogPalette& pal = LogPalette();
        for (std::size_t i = 0; i < std::min<std::size_t>(pal.palNumEntries, entries); ++i) {
            red[i] = static_cast<uint16_t>(pal.palPalEntry[i].peRed * 257);
            green[i] = static_cast<uint16_t>(pal.palPalEntry[i].peGreen * 257);
            blue[i] = static_cast<uint16_t>(pal.palPalEntry[i].peBlue * 257);
        }
        if (!TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data())) client.Fail("TIFFSetColormap");
    }
    setInt(TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    setInt(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    setInt(TIFFTAG_FILLORDER, LsbFillOrder ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);

    if (compression == tcGroup4 && format == pxBilevel && !LsbFillOrder) {
        WriteG4Strips(client, progress);
        return;
    }

    // Fax code is white-is-zero: 1-bit rows are inverted on their way to the codec, eight bytes at a time.
    const bool invertRows = format == pxBilevel && IsCcitt(compression);
    const bool swapRows = format == pxRgb24;
    std::vector<std::uint8_t> buffer(invertRows || swapRows ? static_cast<std::size_t>(BytesPerScanLine()) : 0);
    for (int y = 0; y < Height(); ++y) {
        progress.Position(y, 0, Height() - 1);
        std::uint8_t* row = ScanLine(y);
        if (invertRows) {
            CopyInverted(row, buffer.data(), buffer.size());
            row = buffer.data();
        } else if (swapRows) {
            std::copy(row, row + BytesPerScanLine(), buffer.begin());
            SwapRedBlue(buffer.data(), Width() * 3);
            row = buffer.data();
        }
        if (TIFFWriteScanline(tif, row, static_cast<uint32_t>(y), 0) < 0) client.Fail("TIFFWriteScanLine");
    }
}

// Group 4 pages are coded here, a strip at a time, and handed to the library as raw strips: the same
// code the library's coder makes, in a fraction of its time.
void TTiffGraphic::WriteG4Strips(TTiffClient& client, TProgressReporter& progress) {
    TIFF* tif = client.Handle();
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    const int stripRows = static_cast<int>(std::clamp<uint32_t>(rows, 1, static_cast<uint32_t>(Height())));
    TG4Encoder encoder(Width());
    for (int g = 0, strip = 0; g < Height(); g += stripRows, ++strip) {
        const int n = std::min(stripRows, Height() - g);
        for (int y = g; y < g + n; ++y) {
            progress.Position(y, 0, Height() - 1);
            encoder.AddRow(ScanLine(y));
        }
        std::vector<std::uint8_t> data = encoder.FinishStrip();
        if (TIFFWriteRawStrip(tif, static_cast<uint32_t>(strip), data.data(), static_cast<tmsize_t>(data.size())) < 0)
            client.Fail("TIFFWriteRawStrip");
    }
}

}  // namespace lumi
