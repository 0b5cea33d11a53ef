/*
 * Converts pictures between TDibGraphic and QImage and moves them through the system clipboard.
 * LoadFromQImage chooses the target format by the QImage's format and builds a palette from its
 * colour table. It then allocates the destination with NewImageForOverwrite and copies rows; 1-bit
 * results then pass through PutDarkerAtZero. DibToQImage goes the other way, building either a
 * Mono picture from the two palette colours or an RGB32 picture from the palette or the 24-bit
 * rows. The clipboard functions wrap these two and return false or throw when no GUI application
 * is running.
 */
#include "shared/DibClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "image/Transforms.h"

namespace lumi {

namespace {

// Inches in one metre (1 / 0.0254).
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr int kBitmapClipboardFormat = 2;

// Null unless a GUI application exists; each caller checks for that.
QClipboard* SystemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

// Copies only as many colours as the table holds, while palNumEntries still records Entries.
TMaxLogPalette PaletteOf(const QList<QRgb>& table, int entries) {
    TMaxLogPalette palette;
    palette.palVersion = 0x300;
    palette.palNumEntries = static_cast<std::uint16_t>(entries);
    for (int i = 0; i < entries && i < table.size(); ++i) {
        TPaletteEntry& e = palette.palPalEntry[static_cast<std::size_t>(i)];
        e.peRed = static_cast<std::uint8_t>(qRed(table[i]));
        e.peGreen = static_cast<std::uint8_t>(qGreen(table[i]));
        e.peBlue = static_cast<std::uint8_t>(qBlue(table[i]));
    }
    return palette;
}

// Copies the first ByteCount bytes of every row; 1-bit rows get their unused last bits cleared.
void CopyRows(TDibGraphic& dest, const QImage& picture, int byteCount, int bitWidth = 0) {
    // For a width of 10, tailBits is 2 and the mask 0xC0, keeping the two used bits of the last
    // byte; a width divisible by 8, or the default 0 used for the wider formats, masks nothing.
    const int tailBits = bitWidth & 7;
    const auto tailMask = static_cast<std::uint8_t>(0xFFu << (8 - tailBits));
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = dest.ScanLine(y);
        // Only byteCount bytes, because the two sides may pad their rows differently.
        std::memcpy(row, picture.constScanLine(y), static_cast<std::size_t>(byteCount));
        if (tailBits) row[byteCount - 1] &= tailMask;
    }
}

// The picture as 24-bit blue-green-red rows; a picture with an alpha channel is laid on white first.
QImage AsBgr888(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_BGR888);
    QImage flat(picture.size(), QImage::Format_BGR888);
    // A null image, one that could not be allocated, is handed back for the caller to check.
    if (flat.isNull()) return flat;
    // Filled white and painted over with source-over, so transparent pixels come out white and
    // partly transparent ones are blended with white.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    // Ended before returning so all painting has reached the image.
    painter.end();
    return flat;
}

// Reads all 256 palette entries whatever palNumEntries says, so any index a pixel holds maps to a
// colour.
std::array<QRgb, 256> ColorsOf(const TDibGraphic& image) {
    std::array<QRgb, 256> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const TPaletteEntry& e = image.LogPalette().palPalEntry[i];
        colors[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
    }
    return colors;
}

QImage BilevelPicture(const TDibGraphic& source) {
    QImage picture(source.Width(), source.Height(), QImage::Format_Mono);
    if (picture.isNull()) throw EVadodovaError("CopyBitmap: CreateBitmap failed");
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A monochrome bitmap is white exactly where the source shows white.
    const std::array<QRgb, 256> colors = ColorsOf(source);
    // Only the RGB bytes are compared; the alpha byte is masked off.
    const bool white0 = (colors[0] & 0xFFFFFFu) == 0xFFFFFFu;
    const bool white1 = (colors[1] & 0xFFFFFFu) == 0xFFFFFFu;
    const int bytes = (source.Width() + 7) / 8;
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint8_t* out = picture.scanLine(y);
        for (int i = 0; i < bytes; ++i) {
            const std::uint8_t v = in[i];
            // Per byte: both entries white gives all ones and neither gives all zeros; only index
            // 1 white copies the bits, and only index 0 white inverts them.
            out[i] = white1 ? (white0 ? 0xFF : v) : (white0 ? static_cast<std::uint8_t>(~v) : 0x00);
        }
    }
    return picture;
}

QImage TrueColorPicture(const TDibGraphic& source) {
    const int w = source.Width();
    if (source.ImageFormat() == pxRgb24) {
        // The wrapped image shares source's bits; convertToFormat returns a separate image, so the
        // result does not point into source.
        const QImage wrapped(source.Bits(), w, source.Height(), source.BytesPerScanLine(), QImage::Format_BGR888);
        QImage picture = wrapped.convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) throw EVadodovaError("CopyBitmap: CreateBitmap failed");
        return picture;
    }
    QImage picture(w, source.Height(), QImage::Format_RGB32);
    if (picture.isNull()) throw EVadodovaError("CopyBitmap: CreateBitmap failed");
    const std::array<QRgb, 256> colors = ColorsOf(source);
    const int bits = source.BitCount();
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Index unpacking: 8 bits take one byte per pixel; 4 bits put even x in the high
            // nibble (x=3 reads the low nibble of byte 1); any other depth is read as 1 bit, high
            // bit first (x=10 reads bit 5 of byte 1).
            int index = 0;
            if (bits == 8) index = in[x];
            else if (bits == 4) index = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
            else index = (in[x >> 3] >> (7 - (x & 7))) & 1;
            out[x] = colors[static_cast<std::size_t>(index)];
        }
    }
    return picture;
}

}  // namespace

TImageFormat BitCountToImageFormat(int bitCount) {
    switch (bitCount) {
        case 1: return pxBilevel;
        case 4: return pxColor16;
        case 8: return pxColor256;
        case 24: return pxRgb24;
        default: throw EVadodovaError("Unsupported bit count");
    }
}

// Example: 3780 pels per metre / 39.37 = 96.01, giving 96; 11811 gives 300.
int DpiOfPelsPerMeter(long long pelsPerMeter) {
    if (pelsPerMeter <= 0) return 0;
    const double dpi = std::nearbyint(static_cast<double>(pelsPerMeter) / kInchesPerMetre);
    return dpi > 65535.0 ? 0 : static_cast<int>(dpi);
}

void PutDarkerAtZero(TDibGraphic& image) {
    // A one-colour table has no second entry to compare with: its picture stays as it is.
    if (image.ImageFormat() != pxBilevel || image.IsEmpty() || image.LogPalette().palNumEntries < 2) return;
    TMaxLogPalette& palette = image.LogPalette();
    const auto luma = [](const TPaletteEntry& e) { return Luminance(e.peRed, e.peGreen, e.peBlue); };
    // Index 0 already as dark as or darker than index 1: nothing changes.
    if (luma(palette.palPalEntry[0]) <= luma(palette.palPalEntry[1])) return;
    // Inverting every index while swapping the two entries leaves each pixel's colour as it was.
    TNegativeTransform().Apply(image);  // every index inverted
    std::swap(palette.palPalEntry[0], palette.palPalEntry[1]);
    // Called after the palette was changed in place.
    image.SyncColorTable();
}

void LoadFromQImage(TDibGraphic& dest, const QImage& picture) {
    if (picture.isNull()) throw EInvalidGraphic("Invalid bitmap");
    // A value over 65535 has already become 0, so the 16-bit cast does not wrap.
    const auto xDpi = static_cast<std::uint16_t>(DpiOfPelsPerMeter(picture.dotsPerMeterX()));
    const auto yDpi = static_cast<std::uint16_t>(DpiOfPelsPerMeter(picture.dotsPerMeterY()));
    const int w = picture.width();
    const int h = picture.height();

    switch (picture.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: {
            // MonoLSB is brought to Mono's high-bit-first order, which CopyRows copies byte for
            // byte.
            const QImage mono = picture.convertToFormat(QImage::Format_Mono);
            // One or two entries; a picture with no colour table gets the default bilevel palette
            // instead.
            const int entries = std::clamp(static_cast<int>(mono.colorCount()), 1, 2);
            const TMaxLogPalette palette = mono.colorCount() > 0 ? PaletteOf(mono.colorTable(), entries)
                                                                  : DefaultPalette(pxBilevel);
            dest.NewImageForOverwrite(w, h, BitCountToImageFormat(1), &palette, xDpi, yDpi);
            // Passes the pixel width so the unused bits of each row's last byte are cleared.
            CopyRows(dest, mono, (w + 7) / 8, w);
            PutDarkerAtZero(dest);
            return;
        }
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8: {
            // An indexed picture without a colour table is taken as grey.
            const bool grey = picture.format() == QImage::Format_Grayscale8 || picture.colorCount() == 0;
            TMaxLogPalette palette;
            if (grey) MakeGray256Palette(palette);
            else palette = PaletteOf(picture.colorTable(), std::min(static_cast<int>(picture.colorCount()), 256));
            dest.NewImageForOverwrite(w, h, BitCountToImageFormat(8), &palette, xDpi, yDpi);
            // One byte per pixel, so w bytes per row.
            CopyRows(dest, picture, w);
            return;
        }
        default: {
            // 16 and 32 bits per pixel, and every other layout, become 24 bits.
            const QImage rgb = AsBgr888(picture);
            // A null result means the 24-bit copy could not be allocated.
            if (rgb.isNull()) RaiseOutOfResources();
            dest.NewImageForOverwrite(w, h, BitCountToImageFormat(24), nullptr, xDpi, yDpi);
            // Three bytes per pixel, already in blue-green-red order.
            CopyRows(dest, rgb, 3 * w);
            return;
        }
    }
}

QImage DibToQImage(const TDibGraphic& source) {
    if (source.IsEmpty()) throw EVadodovaError("Graphic is empty");
    QImage picture = source.ImageFormat() == pxBilevel ? BilevelPicture(source) : TrueColorPicture(source);
    // Only a positive resolution is set; otherwise the picture keeps Qt's default.
    if (source.XPelsPerMeter() > 0) picture.setDotsPerMeterX(source.XPelsPerMeter());
    if (source.YPelsPerMeter() > 0) picture.setDotsPerMeterY(source.YPelsPerMeter());
    return picture;
}

bool ClipboardHasBitmap() {
    const QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return false;
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasImage();
}

void AssignFromClipboard(TDibGraphic& dest) {
    QImage picture;
    // Read only when the MIME data reports a picture; otherwise the picture stays null and the
    // throw below follows.
    if (ClipboardHasBitmap()) picture = SystemClipboard()->image();
    if (picture.isNull()) throw EInvalidGraphic(Format("Unknown clipboard format, %d", kBitmapClipboardFormat));
    LoadFromQImage(dest, picture);
}

void AssignToClipboard(const TDibGraphic& source) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) throw EVadodovaError("CopyBitmap: CreateBitmap failed");
    clipboard->setImage(DibToQImage(source));
}

}  // namespace lumi
