/*
 * Loads and saves PNM images. LoadImage reads the signature, then the width, height and (except
 * for PBM) the maximum sample through TPnmReader, creates a bilevel, 256-grey or 24-bit page and
 * fills it row by row from plain decimal samples or raw bytes, scaling each sample to 0..255.
 * SaveToStream always writes the raw kinds P4, P5 or P6, with a maximum of 255. IsValidFormat only
 * looks at the first two bytes and puts the stream back where it was.
 */
#include "image/PnmGraphic.h"

#include <cctype>
#include <string>
#include <vector>

#include "image/MemoryBounds.h"

namespace lumi {

namespace {

// Upper bound passed to Number for width and height; the check is value > limit, so 65536 itself
// is accepted.
constexpr int kMaxDimension = 1 << 16;

// Reads the header and the plain-text samples of a PNM stream, one byte at a time.
class TPnmReader {
public:
    explicit TPnmReader(TStream& stream) : stream_(stream) {}

    // Returns the byte as 0..255, or -1 at the end of the stream, which every caller tests before
    // classifying the character.
    int Next() {
        std::uint8_t c;
        return stream_.Read(&c, 1) == 1 ? c : -1;
    }

    // A decimal number after white space and comments.
    int Number(int limit) {
        int c = Next();
        while (true) {
            while (c != -1 && std::isspace(c)) c = Next();
            if (c != '#') break;
            while (c != -1 && c != '\n' && c != '\r') c = Next();
        }
        // Only a digit can start a number, so a sign or negative value is rejected here and width
        // or height can never be negative.
        if (c == -1 || !std::isdigit(c)) throw EVadodovaError("Invalid PNM file: number expected");
        long long value = 0;
        while (c != -1 && std::isdigit(c)) {
            value = value * 10 + (c - '0');
            // Checked after each digit, so a long digit string throws before the long long can
            // overflow; with limit 65535, "70000" throws at its fifth digit.
            if (value > limit) throw EVadodovaError("Invalid PNM file: value out of range");
            // The character after the last digit is read and dropped, which is how the single
            // white space ending the header gets consumed.
            c = Next();
        }
        return static_cast<int>(value);
    }

    // A plain PBM sample: one digit, white space optional.
    int Bit() {
        // Reads exactly one digit, so plain PBM samples such as "0110" need no separators and give
        // four pixels.
        int c = Next();
        while (c != -1 && std::isspace(c)) c = Next();
        if (c != '0' && c != '1') throw EVadodovaError("Invalid PNM file: truncated image data");
        return c - '0';
    }

    void Raw(void* buffer, std::size_t count) {
        if (stream_.Read(buffer, count) != count) throw EVadodovaError("Invalid PNM file: truncated image data");
    }

private:
    TStream& stream_;
};

}  // namespace

const TDibGraphicClass& TPnmGraphic::Class() {
    static const TDibGraphicClass cls{"TPnmGraphic", [] { return std::unique_ptr<TDibGraphic>(new TPnmGraphic); }};
    return cls;
}

bool TPnmGraphic::IsValidFormat(TStream& stream) {
    std::uint8_t sig[2] = {0, 0};
    const std::int64_t start = stream.Position();
    // The position is restored whether or not the read succeeded.
    const bool ok = stream.Read(sig, 2) == 2 && sig[0] == 'P' && sig[1] >= '1' && sig[1] <= '6';
    stream.SetPosition(start);
    return ok;
}

void TPnmGraphic::LoadImage(TStream& stream, int) {
    TPnmReader in(stream);
    if (in.Next() != 'P') throw EVadodovaError("Invalid PNM file: bad signature");
    const int kind = in.Next() - '0';
    if (kind < 1 || kind > 6) throw EVadodovaError("Invalid PNM file: bad signature");
    const int width = in.Number(kMaxDimension);
    const int height = in.Number(kMaxDimension);
    if (width == 0 || height == 0) throw EVadodovaError("Invalid PNM file: empty image");
    const bool bitmap = kind == 1 || kind == 4;
    const bool colour = kind == 3 || kind == 6;
    const bool raw = kind >= 4;
    // PBM has no maximum value field; its samples are 0 or 1.
    const int maxValue = bitmap ? 1 : in.Number(65535);
    if (maxValue == 0) throw EVadodovaError("Invalid PNM file: maximum value 0");
    // Number() has consumed the single white space that ends the header.

    CheckPageSize("PNM image", width, height, bitmap ? 1 : colour ? 24 : 8);
    NewImage(width, height, bitmap ? pxBilevel : colour ? pxRgb24 : pxGray256, nullptr, 0, 0);
    const int samples = colour ? 3 : 1;
    // A maximum above 255 means two bytes per raw sample, most significant first, as read below.
    const int sampleBytes = maxValue > 255 ? 2 : 1;
    std::vector<std::uint8_t> raw_row(raw ? static_cast<std::size_t>(bitmap ? (width + 7) / 8 : width * samples * sampleBytes) : 0);
    // Rounds v * 255 / maxValue to the nearest integer after clamping v to maxValue; with maxValue
    // 1000 and v 500: (127500 + 500) / 1000 = 128.
    auto scale = [maxValue](int v) { return static_cast<std::uint8_t>((std::min(v, maxValue) * 255 + maxValue / 2) / maxValue); };

    for (int y = 0; y < Height(); ++y) {
        std::uint8_t* row = ScanLine(y);
        if (bitmap) {
            // PBM: 1 is black; our index 0 is black.
            if (raw) {
                in.Raw(raw_row.data(), raw_row.size());
                for (std::size_t i = 0; i < raw_row.size(); ++i) row[i] = static_cast<std::uint8_t>(~raw_row[i]);
                // Clears the padding bits past the last pixel; for width 10, 0xFF00 >> 2 = 0x3FC0,
                // whose low byte 0xC0 keeps the two real pixels.
                if (width % 8) row[raw_row.size() - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
            } else {
                for (int x = 0; x < width; ++x)
                    if (in.Bit() == 0) row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            }
            continue;
        }
        if (raw) in.Raw(raw_row.data(), raw_row.size());
        for (int x = 0; x < width; ++x) {
            std::uint8_t v[3];
            for (int s = 0; s < samples; ++s) {
                int value;
                if (raw) {
                    const std::size_t at = (static_cast<std::size_t>(x) * samples + s) * sampleBytes;
                    value = sampleBytes == 2 ? (raw_row[at] << 8) | raw_row[at + 1] : raw_row[at];
                } else {
                    value = in.Number(65535);
                }
                v[s] = scale(value);
            }
            if (colour) {
                // Row bytes are stored blue, green, red, the reverse of the file's order.
                row[3 * x] = v[2];
                row[3 * x + 1] = v[1];
                row[3 * x + 2] = v[0];
            } else {
                row[x] = v[0];
            }
        }
    }
}

void TPnmGraphic::SaveToStream(TStream& stream) {
    if (IsEmpty()) throw EVadodovaError("The image is empty");
    const int w = Width();
    const TImageFormat f = ImageFormat();
    const bool bitmap = f == pxBilevel;
    const bool grey = f == pxGray256 || f == pxGray16;
    const std::string header = std::string(bitmap ? "P4" : grey ? "P5" : "P6") + "\n" + std::to_string(w) + " " +
                               std::to_string(Height()) + "\n" + (bitmap ? "" : "255\n");
    stream.WriteBuffer(header.data(), header.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bitmap ? (w + 7) / 8 : grey ? w : 3 * w));
    for (int y = 0; y < Height(); ++y) {
        if (bitmap) {
            // The page's palette decides which index is black.
            const TPaletteEntry& e0 = LogPalette().palPalEntry[0];
            const TPaletteEntry& e1 = LogPalette().palPalEntry[1];
            // The darker entry counts as black, and equal luminance counts index 0 as black; since
            // PBM 1 is black, the bits are inverted when index 0 is black.
            const bool zeroIsBlack = Luminance(e0.peRed, e0.peGreen, e0.peBlue) <= Luminance(e1.peRed, e1.peGreen, e1.peBlue);
            const std::uint8_t* row = ScanLine(y);
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = zeroIsBlack ? static_cast<std::uint8_t>(~row[i]) : row[i];
            if (w % 8) out.back() &= static_cast<std::uint8_t>(0xFF00u >> (w % 8));
        } else {
            for (int x = 0; x < w; ++x) {
                const TRgbQuadColor c = GetPixel(x, y);
                if (grey) {
                    // For grey formats only the red channel of the pixel colour is written.
                    out[x] = RedOf(c);
                } else {
                    out[3 * x] = RedOf(c);
                    out[3 * x + 1] = GreenOf(c);
                    out[3 * x + 2] = BlueOf(c);
                }
            }
        }
        stream.WriteBuffer(out.data(), out.size());
    }
}

}  // namespace lumi
