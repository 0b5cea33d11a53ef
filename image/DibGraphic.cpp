/*
 * Holds an image's pixels in device-independent-bitmap layout, with rows padded to four bytes and
 * one read/write function pair per bit depth chosen when the image is shaped. NewImage and
 * ShapeImage build the header, buffer, palette copy, colour table and canvas in that order, and
 * ReleaseImage tears them down. Palettized images map colours to indices through a cached
 * nearest-colour converter built on first use. Multi-page loads fill a list of frame objects of
 * the same class, and a timer copies each frame into this object in turn. Load failures pass
 * through one routine that adds the file and reader names.
 */
#include "image/DibGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "image/Canvas.h"
#include "image/MemoryBounds.h"
#include "platform/Platform.h"

namespace lumi {

namespace {

// Converts between dots per inch and pixels per metre. For example, 96 dpi gives 96 × 39.370… =
// 3779.53, stored as 3780, and 3780 / 39.370… = 96.01 reads back as 96.
constexpr double kInchesPerMetre = 39.37007874015748;
// The largest pixel memory one image may hold.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 32;

int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// --- pixel readers and writers, one pair per bit depth ---

std::uint32_t Read1(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
// Pixel 0 is the most significant bit. For x = 10 the byte is 1 and the mask is 0x20. Any nonzero
// value sets the bit.
void Write1(std::uint8_t* row, int x, std::uint32_t value) {
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    if (value > 0)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= static_cast<std::uint8_t>(~mask);
}
// Even x reads the high nibble and odd x the low one, so x = 3 is the low nibble of byte 1.
std::uint32_t Read4(const std::uint8_t* row, int x) {
    const std::uint8_t b = row[x >> 1];
    return (x & 1) ? (b & 0x0Fu) : (b >> 4);
}
// Only four bits of value are kept, and the neighbouring pixel's nibble is preserved.
void Write4(std::uint8_t* row, int x, std::uint32_t value) {
    std::uint8_t& b = row[x >> 1];
    if (x & 1)
        b = static_cast<std::uint8_t>((b & 0xF0u) | (value & 0x0Fu));
    else
        b = static_cast<std::uint8_t>((b & 0x0Fu) | ((value & 0x0Fu) << 4));
}
std::uint32_t Read8(const std::uint8_t* row, int x) { return row[x]; }
void Write8(std::uint8_t* row, int x, std::uint32_t value) { row[x] = static_cast<std::uint8_t>(value); }
// The stored bytes run blue, green, red, so the assembled number is already the $00RRGGBB value of
// TRgbQuadColor.
std::uint32_t Read24(const std::uint8_t* row, int x) {
    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}
// The top byte of value is dropped; the bytes are written in blue, green, red order.
void Write24(std::uint8_t* row, int x, std::uint32_t value) {
    std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
}

// The fourth byte (the flags) is always written as zero.
void SetEntry(TMaxLogPalette& palette, int index, int red, int green, int blue) {
    palette.palPalEntry[index] = TPaletteEntry{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                               static_cast<std::uint8_t>(blue), 0};
}

// Zeroing the whole palette first leaves every entry past the ones set later black.
void StartPalette(TMaxLogPalette& palette, int count) {
    palette = TMaxLogPalette{};
    palette.palVersion = 0x300;
    palette.palNumEntries = static_cast<std::uint16_t>(count);
}

// Red, green and blue of the sixteen entries shared by the 16-colour palette and the first sixteen
// entries of the 256-colour palette.
constexpr std::uint8_t kColor16[16][3] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Stretches a 6-bit level to 8 bits by copying its top bits into the low two. For example, 63
// becomes 255, 32 becomes 130 and 0 stays 0.
int Widen6(int v) { return (v << 2) | (v >> 4); }

}  // namespace

// Only the first "%s" is replaced; a pattern without one is returned unchanged.
std::string Format(const char* pattern, const std::string& value) {
    std::string out(pattern);
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// As above for the first "%d", which is written as a decimal number.
std::string Format(const char* pattern, long long value) {
    std::string out(pattern);
    const auto at = out.find("%d");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(value));
    return out;
}

// --- free helpers ------------------------------------------------------------------------------

std::string ImageFormatName(TImageFormat format) {
    // A value outside the six formats gives an empty name rather than an error.
    switch (format) {
        case pxBilevel: return "Black and white";
        case pxGray16: return "16 shades of gray";
        case pxGray256: return "256 shades of gray";
        case pxColor16: return "16 color";
        case pxColor256: return "256 color";
        case pxRgb24: return "True color";
    }
    return "";
}

// Unlike the name lookup, an unknown format throws here. ShapeImage relies on this to reject a bad
// format before changing any state.
int ImageFormatBitCount(TImageFormat format) {
    switch (format) {
        case pxBilevel: return 1;
        case pxGray16:
        case pxColor16: return 4;
        case pxGray256:
        case pxColor256: return 8;
        case pxRgb24: return 24;
    }
    throw EVadodovaError("Internal error: Invalid image format");
}

// The bit width is rounded up to a multiple of 32 bits. For example, 10 pixels at 4 bits gives (40
// + 31) / 32 × 4 = 8 bytes. The 64-bit product keeps width × 24 from overflowing.
int CalcBytesPerScanLine(int width, int bitCount) {
    return static_cast<int>((static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4);
}

// Swaps bytes 0 and 2 of each whole 3-byte group; up to two trailing bytes past the last group are
// left alone.
void SwapRedBlue(std::uint8_t* row, int byteCount) {
    for (int i = 0, n = byteCount / 3; i < n; ++i, row += 3) std::swap(row[0], row[2]);
}

void RaiseOutOfResources() { throw EOutOfResources("Out of resources"); }

// The position as a percentage of [min, max], clamped to 0..100. For example, pos 30 in [10, 50]
// gives 20 × 100 / 40 = 50. An empty or inverted range gives 0.
std::uint8_t ProgressPercent(long long pos, long long min, long long max) {
    if (max - min <= 0) return 0;
    const long long p = (pos - min) * 100 / (max - min);
    return static_cast<std::uint8_t>(std::clamp(p, 0LL, 100LL));
}

// Calls the handler only when the percentage differs from lastPercent; the return value is meant
// to be passed back as the next lastPercent. With no handler it returns 0.
std::uint8_t ReportProgress(const TVadodovaProgressEvent& event, const void* sender, long long pos, long long min,
                            long long max, std::uint8_t lastPercent) {
    if (!event) return 0;
    const std::uint8_t percent = ProgressPercent(pos, min, max);
    if (percent != lastPercent) event(sender, percent);
    return percent;
}

// --- default palettes ----------------------------------------------------------------------------

void MakeBWPalette(TMaxLogPalette& palette) {
    // Entry 0 stays black from StartPalette, and entry 1 is white.
    StartPalette(palette, 2);
    SetEntry(palette, 1, 255, 255, 255);
}

void MakeGray16Palette(TMaxLogPalette& palette) {
    StartPalette(palette, 16);
    // Steps of 17 spread sixteen greys over the full range, since 15 × 17 = 255.
    for (int i = 0; i < 16; ++i) SetEntry(palette, i, i * 17, i * 17, i * 17);
}

void MakeGray256Palette(TMaxLogPalette& palette) {
    StartPalette(palette, 256);
    for (int i = 0; i < 256; ++i) SetEntry(palette, i, i, i, i);
}

void MakeColor16Palette(TMaxLogPalette& palette) {
    StartPalette(palette, 16);
    for (int i = 0; i < 16; ++i) SetEntry(palette, i, kColor16[i][0], kColor16[i][1], kColor16[i][2]);
}

// Sixteen fixed colours, then sixteen greys from a 6-bit ramp, then nine level sets × 24 hues =
// 216 colours at 32..247.
void MakeColor256Palette(TMaxLogPalette& palette) {
    StartPalette(palette, 256);
    for (int i = 0; i < 16; ++i) SetEntry(palette, i, kColor16[i][0], kColor16[i][1], kColor16[i][2]);
    constexpr int kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        const int g = Widen6(kGreyRamp[i]);
        SetEntry(palette, 16 + i, g, g, g);
    }
    constexpr int kLevels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                   {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                   {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // The 24 hues of a ring as indexes into its level set (a, b, c, d, e) for red, green and blue.
    constexpr int kRing[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                  {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                  {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                  {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    // Colour entries start after the sixteen fixed colours and the sixteen greys.
    int index = 32;
    for (const auto& levels : kLevels)
        for (const auto& hue : kRing)
            SetEntry(palette, index++, Widen6(levels[hue[0]]), Widen6(levels[hue[1]]), Widen6(levels[hue[2]]));
    // Entries 248 to 255 stay black. Three entries of the table differ from the rule.
    SetEntry(palette, 30, 227, 179, 179);
    SetEntry(palette, 85, 223, 182, 235);
    SetEntry(palette, 96, 182, 223, 182);
}

// The five palettes are built once, on the first call. The array is indexed by the format value,
// so the palettized formats serve as indices and anything past pxColor256, pxRgb24 included,
// throws.
const TMaxLogPalette& DefaultPalette(TImageFormat format) {
    static const std::array<TMaxLogPalette, 5> palettes = [] {
        std::array<TMaxLogPalette, 5> p;
        MakeBWPalette(p[pxBilevel]);
        MakeGray16Palette(p[pxGray16]);
        MakeGray256Palette(p[pxGray256]);
        MakeColor16Palette(p[pxColor16]);
        MakeColor256Palette(p[pxColor256]);
        return p;
    }();
    if (format > pxColor256) throw EVadodovaError("Internal error: Invalid image format");
    return palettes[format];
}

// --- TRgbToPaletteConverter ----------------------------------------------------------------------

TRgbToPaletteConverter::TRgbToPaletteConverter(const TMaxLogPalette* palette) : palette_(palette) {}

// A direct-mapped cache keyed by value % kSlots answers repeated colours; a slot with Index -1
// counts as empty. On a miss, the entry with the smallest squared RGB distance wins, ties keep the
// lower index, and an exact match stops the search. The slot is then overwritten. A null palette
// or zero entries gives index 0.
int TRgbToPaletteConverter::NearestIndex(TRgbQuadColor color) {
    const std::uint32_t value = ToUInt(color);
    TSlot& slot = cache_[value % kSlots];
    if (slot.Index != -1 && slot.Color == value) {
        ++Hits;
        return slot.Index;
    }
    ++Misses;
    const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    int best = std::numeric_limits<int>::max();
    int result = 0;
    const int count = palette_ ? std::min<int>(palette_->palNumEntries, 256) : 0;
    for (int i = 0; i < count; ++i) {
        const TPaletteEntry& e = palette_->palPalEntry[i];
        const int dr = r - e.peRed, dg = g - e.peGreen, db = b - e.peBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            result = i;
            if (d == 0) break;
        }
    }
    slot.Color = value;
    slot.Index = static_cast<std::int16_t>(result);
    return result;
}

// --- TDibGraphic ---------------------------------------------------------------------------------

TDibGraphic::TDibGraphic() : frameTimer_(Platform().CreateTimer()) {
    frameTimer_->Stop();
    frameTimer_->SetOnTimer([this] { AnimationTimer(); });
}

// The timer is stopped first so that no frame switch can run while frames and pixels are being
// destroyed.
TDibGraphic::~TDibGraphic() {
    frameTimer_->Stop();
    frames_.clear();
    ReleaseImage();
}

std::unique_ptr<TDibGraphic> TDibGraphic::CreateNew() const { return std::make_unique<TDibGraphic>(); }

const TDibGraphicClass& TDibGraphic::Class() {
    static const TDibGraphicClass cls{"TDibGraphic", [] { return std::make_unique<TDibGraphic>(); }};
    return cls;
}

// The canvas refers to this image, so it goes first. Swapping with an empty buffer frees the
// memory, where clear would keep the capacity. The palette, format and frames are left as they
// are.
void TDibGraphic::ReleaseImage() {
    if (IsEmpty() && !canvas_) return;
    canvas_.reset();
    paletteConverter_.reset();
    TPixelBuffer().swap(bits_);
    bitmapInfo_ = TBitmapInfo{};
    bytesPerScanLine_ = 0;
    readPixelProc_ = nullptr;
    writePixelProc_ = nullptr;
}

// Any failure while shaping leaves the image released, never half built.
void TDibGraphic::NewImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                           std::uint16_t xDpi, std::uint16_t yDpi) {
    ReleaseImage();
    try {
        ShapeImage(width, height, format, palette, xDpi, yDpi);
    } catch (...) {
        ReleaseImage();
        throw;
    }
}

// Rows are left uninitialised apart from their padding, so callers must write every pixel. The
// zero-fill flag is restored on both the normal and the exception path.
void TDibGraphic::NewImageForOverwrite(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                                       std::uint16_t xDpi, std::uint16_t yDpi) {
    zeroFillNewImage_ = false;
    try {
        NewImage(width, height, format, palette, xDpi, yDpi);
    } catch (...) {
        zeroFillNewImage_ = true;
        throw;
    }
    zeroFillNewImage_ = true;
}

// The format is checked first, so a bad format throws before any member changes. Only afterwards
// come the size checks, header, resolution, buffer, pixel functions, palette copy and canvas, in
// that order.
void TDibGraphic::ShapeImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                             std::uint16_t xDpi, std::uint16_t yDpi) {
    const int bitCount = ImageFormatBitCount(format);  // raises for a bad format
    imageFormat_ = format;
    // A palettized format without a palette takes its default palette, while true colour drops any
    // palette it is given.
    if (format != pxRgb24 && palette == nullptr) palette = &DefaultPalette(format);
    if (format == pxRgb24) palette = nullptr;
    const int entries = palette ? std::min<int>(palette->palNumEntries, 256) : 0;

    // Zero or negative dimensions are reported as out of resources, like an oversized image.
    if (width <= 0 || height <= 0) RaiseOutOfResources();
    const std::int64_t stride = CalcBytesPerScanLine(width, bitCount);
    const std::uint64_t size = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    // For example, 65536 × 65536 at 8 bits has a stride of 65536 and a size of exactly 2^32, which
    // is refused because the limit is exclusive.
    if (stride <= 0 || stride > std::numeric_limits<int>::max() || size >= kMaxImageBytes) RaiseOutOfResources();

    TBitmapInfoHeader& h = bitmapInfo_.bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biCompression = 0;
    h.biSizeImage = static_cast<std::uint32_t>(size);
    h.biClrUsed = static_cast<std::uint32_t>(entries);
    h.biClrImportant = 0;
    bytesPerScanLine_ = static_cast<int>(stride);

    // A resolution of 0 means the screen's logical dpi.
    SetXDpi(xDpi != 0 ? xDpi : static_cast<std::uint16_t>(Platform().ScreenLogicalDpiX()));
    SetYDpi(yDpi != 0 ? yDpi : static_cast<std::uint16_t>(Platform().ScreenLogicalDpiY()));

    try {
        // In the overwrite path only the padding after each row's used bytes is cleared. For
        // example, 10 pixels at 4 bits use 5 bytes, so bytes 5..7 of each 8-byte row are zeroed.
        if (zeroFillNewImage_) {
            bits_.assign(static_cast<std::size_t>(size), 0);
        } else {
            bits_.resize(static_cast<std::size_t>(size));
            const std::size_t used = (static_cast<std::size_t>(width) * bitCount + 7) / 8;
            for (int y = 0; y < height; ++y)
                std::memset(bits_.data() + static_cast<std::size_t>(y) * stride + used, 0,
                            static_cast<std::size_t>(stride) - used);
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation surfaces as EOutOfResources; the catch in NewImage then releases the
        // image.
        RaiseOutOfResources();
    }
    switch (bitCount) {
        case 1: readPixelProc_ = Read1; writePixelProc_ = Write1; break;
        case 4: readPixelProc_ = Read4; writePixelProc_ = Write4; break;
        case 8: readPixelProc_ = Read8; writePixelProc_ = Write8; break;
        // Bit count 24 is the only remaining case, since ImageFormatBitCount returns only 1, 4, 8
        // or 24.
        default: readPixelProc_ = Read24; writePixelProc_ = Write24; break;
    }

    // The caller's palette may be our own LogPalette (an image re-shaped from itself): copy first.
    TMaxLogPalette copy{};
    if (palette) {
        copy.palVersion = 0x300;
        copy.palNumEntries = static_cast<std::uint16_t>(entries);
        std::copy_n(palette->palPalEntry.begin(), entries, copy.palPalEntry.begin());
    }
    logPalette_ = copy;
    // Mirrors the new palette into bmiColors, which use blue-green-red order.
    SyncColorTable();
    // The converter caches indices for the old palette, so it is dropped here and rebuilt lazily
    // by PaletteConverter.
    paletteConverter_.reset();
    // The canvas exists only once the image is shaped; Canvas() throws while it is absent.
    canvas_ = std::make_unique<TDibCanvas>(*this);
}

// Returns null for an empty or true-colour image. SetPixel on a palettized image relies on getting
// a converter here.
TRgbToPaletteConverter* TDibGraphic::PaletteConverter() {
    if (!paletteConverter_ && !IsEmpty() && imageFormat_ != pxRgb24)
        paletteConverter_ = std::make_unique<TRgbToPaletteConverter>(&logPalette_);
    return paletteConverter_.get();
}

// All 256 slots are cleared before copying, so entries past the palette's count read as zero.
// biClrUsed is updated only on a shaped image.
void TDibGraphic::SyncColorTable() {
    bitmapInfo_.bmiColors.fill(TRgbQuadEntry{});
    const int entries = std::min<int>(logPalette_.palNumEntries, 256);
    for (int i = 0; i < entries; ++i) {
        const TPaletteEntry& e = logPalette_.palPalEntry[i];
        bitmapInfo_.bmiColors[i] = TRgbQuadEntry{e.peBlue, e.peGreen, e.peRed, 0};
    }
    if (!IsEmpty()) bitmapInfo_.bmiHeader.biClrUsed = static_cast<std::uint32_t>(entries);
}

// The dimensions change only through NewImage.
void TDibGraphic::SetWidth(int) { throw EVadodovaError("Dimensions must be change with the NewImage method"); }
void TDibGraphic::SetHeight(int) { throw EVadodovaError("Dimensions must be change with the NewImage method"); }

// Callers keep x and y inside the image, because they go straight to the row reader. A palettized
// value is masked to 8 bits and looked up in logPalette_.
TRgbQuadColor TDibGraphic::GetPixel(int x, int y) const {
    const std::uint32_t value = readPixelProc_(ScanLine(y), x);
    if (imageFormat_ == pxRgb24) return TRgbQuadColor{value};
    const TPaletteEntry& e = logPalette_.palPalEntry[value & 0xFF];
    return MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
}

// Palettized images store the nearest entry. For example, grey (100,100,100) on a black-and-white
// page is 30000 from black and 72075 from white, so it becomes index 0.
void TDibGraphic::SetPixel(int x, int y, TRgbQuadColor color) {
    if (imageFormat_ == pxRgb24)
        writePixelProc_(ScanLine(y), x, ToUInt(color));
    else
        writePixelProc_(ScanLine(y), x, static_cast<std::uint32_t>(PaletteConverter()->NearestIndex(color)));
}

// Returns the raw index with no palette lookup. Only palettized images have indices.
std::uint8_t TDibGraphic::GetPixelIndex(int x, int y) const {
    if (imageFormat_ == pxRgb24) throw EVadodovaError("The image does not have a palette");
    return static_cast<std::uint8_t>(readPixelProc_(ScanLine(y), x));
}

void TDibGraphic::SetPixelIndex(int x, int y, std::uint8_t index) {
    if (imageFormat_ == pxRgb24) throw EVadodovaError("The image does not have a palette");
    writePixelProc_(ScanLine(y), x, index);
}

// Row 0 is set pixel by pixel, which means one palette lookup per distinct colour thanks to the
// cache. The whole row, padding included, is then copied into every other row.
void TDibGraphic::Fill(TRgbQuadColor color) {
    if (IsEmpty()) return;
    for (int x = 0; x < Width(); ++x) SetPixel(x, 0, color);
    for (int y = 1; y < Height(); ++y) std::memcpy(ScanLine(y), ScanLine(0), bytesPerScanLine_);
}

// Derived from pixels per metre on each call, so it may differ slightly from the dpi that was set.
std::uint16_t TDibGraphic::XDpi() const {
    return static_cast<std::uint16_t>(RoundHalfEven(XPelsPerMeter() / kInchesPerMetre));
}
std::uint16_t TDibGraphic::YDpi() const {
    return static_cast<std::uint16_t>(RoundHalfEven(YPelsPerMeter() / kInchesPerMetre));
}
// Stored as whole pixels per metre, using the same rounding as above.
void TDibGraphic::SetXDpi(std::uint16_t value) { SetXPelsPerMeter(RoundHalfEven(value * kInchesPerMetre)); }
void TDibGraphic::SetYDpi(std::uint16_t value) { SetYPelsPerMeter(RoundHalfEven(value * kInchesPerMetre)); }

// The corner choices read pixels, so they need a non-empty image. Only tpCustom returns the stored
// TransparentColor.
TRgbQuadColor TDibGraphic::TransparentRgbQuad() const {
    switch (TransparentPixel) {
        case tpTopLeft: return GetPixel(0, 0);
        case tpTopRight: return GetPixel(Width() - 1, 0);
        case tpBottomLeft: return GetPixel(0, Height() - 1);
        case tpBottomRight: return GetPixel(Width() - 1, Height() - 1);
        case tpCustom: return TransparentColor;
    }
    throw std::runtime_error("Invalid TransparentPixel");
}

// The same colour in the platform's red-low byte order.
TColorRef TDibGraphic::GetTransparentColor() const { return ToColorRef(TransparentRgbQuad()); }

// Self-assignment does nothing, and a null or empty source leaves this image released. The
// overwrite variant is enough because the memcpy below covers every byte, padding included.
// AssignExtra runs after the pixels are in place.
void TDibGraphic::Assign(const TDibGraphic* source) {
    if (source == this) return;
    ReleaseImage();
    if (source == nullptr || source->Width() <= 0 || source->Height() <= 0) return;
    NewImageForOverwrite(source->Width(), source->Height(), source->ImageFormat(), &source->LogPalette(),
                         source->XDpi(), source->YDpi());
    SetXDpi(source->XDpi());
    SetYDpi(source->YDpi());
    FrameInterval = source->FrameInterval;
    std::memcpy(bits_.data(), source->bits_.data(), bits_.size());
    AssignExtra(*source);
}

// The pixel buffer moves by swap rather than copy, then the source is released. AssignExtra
// therefore sees a source whose image is already gone. Frames are not moved.
void TDibGraphic::TakeImage(TDibGraphic& source) {
    if (&source == this) return;
    ReleaseImage();
    if (source.IsEmpty()) return;
    imageFormat_ = source.imageFormat_;
    bitmapInfo_ = source.bitmapInfo_;
    logPalette_ = source.logPalette_;
    bytesPerScanLine_ = source.bytesPerScanLine_;
    readPixelProc_ = source.readPixelProc_;
    writePixelProc_ = source.writePixelProc_;
    FrameInterval = source.FrameInterval;
    bits_.swap(source.bits_);
    source.ReleaseImage();
    // The resolution as Assign gives it: through whole dots per inch.
    SetXDpi(XDpi());
    SetYDpi(YDpi());
    // ReleaseImage dropped the canvas, so a new one is made for the taken pixels.
    canvas_ = std::make_unique<TDibCanvas>(*this);
    ImageTaken();
    AssignExtra(source);
}

// Sets the caller's canvas to ColorOnColor and leaves it that way after drawing.
void TDibGraphic::Draw(TDibCanvas& canvas, const TRect& rect) const {
    canvas.StretchMode = TStretchMode::ColorOnColor;
    const TRect whole{0, 0, Width(), Height()};
    if (Transparent)
        canvas.StretchBltTransparent(rect, *this, whole, TransparentRgbQuad());
    else
        canvas.StretchBlt(rect, *this, whole);
    if (OnAfterDraw) OnAfterDraw(this);
}

TDibCanvas& TDibGraphic::Canvas() {
    if (!canvas_) throw EVadodovaError("The image is empty");
    return *canvas_;
}

// --- frames ----------------------------------------------------------------------------------------

TDibGraphic& TDibGraphic::GetFrame(int index) {
    // Frames are numbered from 1. For example, with three frames only 1..3 are valid.
    if (index < 1 || index > GetFrameCount()) throw EVadodovaError(Format("Frame %d does not exist", index));
    return *frames_[static_cast<std::size_t>(index) - 1];
}

// The chosen frame's pixels and interval are copied into this object. The index is recorded last,
// so a failed Assign leaves currentFrame_ unchanged.
void TDibGraphic::SetCurrentFrame(int index) {
    if (index == currentFrame_) return;
    Assign(&GetFrame(index));
    Changed();
    Platform().ProcessMessages();
    currentFrame_ = index;
}

// The timer runs only when animation is requested and there are frames to show.
void TDibGraphic::SetAnimate(bool value) {
    animate_ = value;
    if (value && !frames_.empty()) {
        frameTimer_->SetInterval(FrameInterval);
        frameTimer_->Start();
    } else {
        frameTimer_->Stop();
    }
}

// The timer is paused during the switch. The guard restarts it even if the switch throws, using
// FrameInterval, which Assign has just copied from the new frame. After the last frame it wraps to
// 1; for example, with 3 frames, frame 3 is followed by frame 1.
void TDibGraphic::AnimationTimer() {
    if (frames_.empty()) return;
    frameTimer_->Stop();
    struct TRestart {
        TDibGraphic& self;
        ~TRestart() {
            self.frameTimer_->SetInterval(self.FrameInterval);
            self.frameTimer_->Start();
        }
    } restart{*this};
    SetCurrentFrame(currentFrame_ == GetFrameCount() ? 1 : currentFrame_ + 1);
}

namespace {

// Raises the exception in flight again for a read of Stream by Reader: a failed allocation as
// EOutOfResources, and for a file every exception of the same kind, led by the file's name and the reader,
// so that any refusal says which reader refused which file.
[[noreturn]] void RaiseLoadError(TStream& stream, const char* reader) {
    // For a file stream, the exception is handed to RethrowLedBy with a lead naming the file and
    // reader. For other streams, a bad_alloc becomes EOutOfResources and any other exception
    // propagates unchanged.
    const auto* file = dynamic_cast<const TFileStream*>(&stream);
    if (file) RethrowLedBy(LoadErrorLead(file->FileName(), reader));
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of resources");
    }
}

}  // namespace

// For example, "Cannot load \"a.bmp\" as BMP: ".
std::string LoadErrorLead(const std::string& fileName, const char* reader) {
    return "Cannot load \"" + fileName + "\" as " + reader + ": ";
}

// Animation is off while loading and is restored by the guard, even when loading fails. Every
// exception goes through RaiseLoadError.
void TDibGraphic::LoadFromStream(TStream& stream) {
    const bool wasAnimating = animate_;
    SetAnimate(false);
    struct TRestore {
        TDibGraphic& self;
        bool animate;
        ~TRestore() { self.SetAnimate(animate); }
    } restore{*this, wasAnimating};

    try {
        LoadPages(stream);
    } catch (...) {
        RaiseLoadError(stream, ReaderName());
    }
}

// A stream already at its end is refused. When all frames are wanted, the pages are counted first.
// A single page clears loadAllFrames_ for good and loads as one image. A count below 1 has a
// scratch object read page 1 so that its own error surfaces; if that read succeeds, no frames load
// and SetCurrentFrame(1) throws. Otherwise the combined page size goes to CheckPagesTogether
// before any frame is decoded.
void TDibGraphic::LoadPages(TStream& stream) {
    if (stream.Position() >= stream.Size()) throw EVadodovaError(kEmptyFile);
    int count = 1;
    std::int64_t start = 0;
    if (loadAllFrames_) {
        frames_.clear();
        currentFrame_ = -1;
        start = stream.Position();
        count = ImageCount(stream);
        if (count == 1) {
            loadAllFrames_ = false;
            stream.SetPosition(start);
        } else if (count < 1) {
            // No page counted: the class's own reason, when reading page 1 gives one.
            stream.SetPosition(start);
            CreateNew()->LoadImage(stream, 1);
        }
    }
    if (loadAllFrames_) {
        stream.SetPosition(start);
        CheckPagesTogether(PagesBytes(stream, count), count, MaxLoadedPagesBytes);
        LoadFrames(stream, start, count);
        SetCurrentFrame(1);
    } else {
        LoadImage(stream, ImageToLoad);
    }
}

// Each page loads into a new object of this class, from the same start position, with pages
// numbered from 1.
void TDibGraphic::LoadFrames(TStream& stream, std::int64_t start, int count) {
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<TDibGraphic> frame = CreateNew();
        stream.SetPosition(start);
        frame->LoadImage(stream, i);
        AddFrame(std::move(frame));
    }
}

void TDibGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

// Commit is reached only after SaveToStream returns without throwing.
void TDibGraphic::SaveToFile(const std::string& fileName) {
    TSafeFileWriter writer(fileName);
    SaveToStream(writer.Stream());
    writer.Commit();
}

// The base class writes nothing.
void TDibGraphic::SaveToStream(TStream&) {}

// The existing file is copied into the writer, and the position is reset to 0 before appending, so
// each class's AppendToStream locates the end itself.
void TDibGraphic::AppendToFile(const std::string& fileName) {
    TSafeFileWriter writer(fileName);
    writer.CopyTarget();
    writer.Stream().SetPosition(0);
    AppendToStream(writer.Stream());
    writer.Commit();
}

// Base defaults: no stream is recognised, one page is counted, no page bytes are reported and
// LoadImage reads nothing.
bool TDibGraphic::IsValidFormat(TStream&) { return false; }
int TDibGraphic::ImageCount(TStream&) { return 1; }
std::uint64_t TDibGraphic::PagesBytes(TStream&, int) { return 0; }
void TDibGraphic::LoadImage(TStream&, int) {}

// Appending works only in classes that provide their own AppendToStream.
void TDibGraphic::AppendToStream(TStream&) {
    throw EVadodovaError(Format("The %s format does not support multiple images", std::string(ClassName())));
}

}  // namespace lumi
