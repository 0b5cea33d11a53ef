#include "correction/LDLibDeskew.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

// Work becomes Graphic in black and white (Work may be Graphic).
void BlackAndWhiteCopy(const TDibGraphic& Graphic, TDibGraphic& Work) {
    TImageFormatTransform toBilevel;
    toBilevel.Format = pxBilevel;
    toBilevel.OptimizePalette = false;
    toBilevel.Dither = false;
    if (&Work == &Graphic)
        toBilevel.Apply(Work);
    else if (Graphic.ImageFormat() == pxBilevel)
        Work.Assign(&Graphic);
    else
        toBilevel.ApplyOnDest(Graphic, Work);  // straight from the page: no copy of it first
}

// The share of the bytes of row Y of a 1-bit image that hold a dark pixel.
// Whether palette index 0 of a 1-bit image is its dark colour.
bool DarkIsZero(const TDibGraphic& bw) {
    const TPaletteEntry& entry0 = bw.LogPalette().palPalEntry[0];
    return entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;
}

double DarkShareOfRow(const TDibGraphic& bw, int y) {
    const bool darkIsZero = DarkIsZero(bw);
    const std::uint8_t* row = bw.ScanLine(y);
    const int bytes = (bw.Width() + 7) / 8;
    int dark = 0;
    for (int i = 0; i < bytes; ++i) {
        // Only the row's own pixels of its last byte.
        const int pixels = std::min(8, bw.Width() - 8 * i);
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> pixels);
        const std::uint8_t darkBits = darkIsZero ? static_cast<std::uint8_t>(~row[i]) : row[i];
        dark += (darkBits & mask) != 0;
    }
    return static_cast<double>(dark) / bytes;
}

// Image with its first row repeated Pad times above it and its last row Pad times below it.
void RepeatEdgeRows(TDibGraphic& image, int pad) {
    TDibGraphic padded;
    const int height = image.Height();
    padded.NewImage(image.Width(), height + 2 * pad, image.ImageFormat(), &image.LogPalette(), image.XDpi(),
                    image.YDpi());
    padded.SetXPelsPerMeter(image.XPelsPerMeter());
    padded.SetYPelsPerMeter(image.YPelsPerMeter());
    const std::size_t bytes = static_cast<std::size_t>(image.BytesPerScanLine());
    for (int y = 0; y < padded.Height(); ++y)
        std::memcpy(padded.ScanLine(y), image.ScanLine(std::clamp(y - pad, 0, height - 1)), bytes);
    image.TakeImage(padded);
}

// The straight line that best fits the dark pixels of a 1-bit region holding one line of text whole:
// its angle in degrees as the skew search answers (least squares over pieces of 8 columns). Empty where
// the region's first or last row holds a dark pixel (a line cut by an edge, whose pixels lean toward
// the cut), and where, counted along that line's slope, the dark rows are parted by a white row (more
// than one line, or a line with marks beside it).
std::optional<double> OneLineAngle(const TDibGraphic& bw) {
    const int width = bw.Width(), height = bw.Height(), bytes = (width + 7) / 8;
    const bool darkIsZero = DarkIsZero(bw);
    const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> (width - 8 * (bytes - 1)));
    const auto darkIn = [&](int y, int i) {
        const std::uint8_t byte = bw.ScanLine(y)[i];
        return std::popcount(static_cast<std::uint8_t>((darkIsZero ? ~byte : byte) & (i == bytes - 1 ? lastMask : 0xFF)));
    };
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < bytes; ++i)
            if (const int dark = darkIn(y, i)) {
                if (y == 0 || y == height - 1) return std::nullopt;
                const double x = 8.0 * i + 3.5;
                n += dark;
                sx += dark * x;
                sy += dark * y;
                sxx += dark * x * x;
                sxy += dark * x * y;
            }
    const double varX = sxx / n - (sx / n) * (sx / n);
    if (!(n > 0) || !(varX > 0)) return std::nullopt;
    const double slope = (sxy / n - (sx / n) * (sy / n)) / varX;
    const int reach = static_cast<int>(std::ceil(std::fabs(slope) * width)) + 1;
    std::vector<int> rows(static_cast<std::size_t>(height + 2 * reach), 0);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < bytes; ++i)
            rows[static_cast<std::size_t>(y + reach - static_cast<int>(std::lround((8 * i + 3.5) * slope)))] += darkIn(y, i);
    const auto first = std::find_if(rows.begin(), rows.end(), [](int r) { return r > 0; });
    const auto last = std::find_if(rows.rbegin(), rows.rend(), [](int r) { return r > 0; }).base();
    if (std::find(first, last, 0) != last) return std::nullopt;
    return -std::atan(slope) * 180.0 / std::numbers::pi;
}

float DetectOn(const TDibGraphic& bw) {
    try {
        const TDeskewTransform deskew;
        return static_cast<float>(deskew.DetectAngle(bw));
    } catch (const std::exception&) {
        return 0.0f;  // the search could not be made (no memory for its counts)
    }
}

}  // namespace

float MeasureSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    if (Graphic.IsEmpty() || Work == nullptr) return 0.0f;
    const TBusyCursorScope busy;
    BlackAndWhiteCopy(Graphic, *Work);
    return DetectOn(*Work);
}

float MeasureRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    if (Graphic.IsEmpty() || Work == nullptr) return 0.0f;
    const TBusyCursorScope busy;
    BlackAndWhiteCopy(Graphic, *Work);
    const int pad = TDeskewTransform().UnscoredRows(Work->Width());
    if (pad > 0 && Work->Height() < 4 * pad) {
        // A line cut by an edge of the region: the search would fit the cut as well as the line.
        constexpr double kCutShare = 1.0 / 20;
        if (DarkShareOfRow(*Work, 0) > kCutShare || DarkShareOfRow(*Work, Work->Height() - 1) > kCutShare) return 0.0f;
        try {
            RepeatEdgeRows(*Work, pad);
        } catch (const std::bad_alloc&) {
            return 0.0f;
        }
    }
    TSkewEstimate estimate;
    try {
        estimate = TDeskewTransform().Estimate(*Work);
    } catch (const std::exception&) {
        return 0.0f;
    }
    if (!(estimate.Contrast >= TDeskewTransform::kMinContrast)) return 0.0f;
    // One line of text has a side peak a line's height from its own, which the rival gate reads as a
    // second fit and which can even win; where the region holds one line whole, the line fitted through
    // its dark pixels judges the search's answer instead of that gate.
    constexpr double kAgree = 0.15;
    if (const std::optional<double> line = OneLineAngle(*Work))
        return std::fabs(*line - estimate.Angle) <= kAgree ? static_cast<float>(estimate.Angle) : 0.0f;
    return estimate.Rival < TDeskewTransform::kMaxRival ? static_cast<float>(estimate.Angle) : 0.0f;
}

namespace {

// Source turned on white into Dest (which may be Source).
void TurnOnWhite(const TDibGraphic& Source, TDibGraphic& Dest, bool KeepSize, float Angle) {
    if (RotateBWAsTransform(Source, Dest, KeepSize, Angle)) return;
    TRotateTransform2 rotate;
    rotate.Angle = Angle;
    rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
    rotate.KeepSize = KeepSize;
    if (&Source == &Dest)
        rotate.Apply(Dest);
    else
        rotate.ApplyOnDest(Source, Dest);
}

}  // namespace

void RotateImage(TDibGraphic& Graphic, TDibGraphic* Backup, bool KeepSize, float Angle) {
    if (Graphic.IsEmpty() || Angle == 0.0f) return;
    const TBusyCursorScope busy;
    if (Backup == nullptr || Backup == &Graphic) {
        TurnOnWhite(Graphic, Graphic, KeepSize, Angle);
        return;
    }
    // The page's pixels become the backup, as a copy would, and the page is turned from there.
    const int xPels = Graphic.XPelsPerMeter(), yPels = Graphic.YPelsPerMeter();
    Backup->TakeImage(Graphic);
    try {
        TurnOnWhite(*Backup, Graphic, KeepSize, Angle);
    } catch (...) {
        Graphic.TakeImage(*Backup);  // the page as it was, with its own resolution
        Graphic.SetXPelsPerMeter(xPels);
        Graphic.SetYPelsPerMeter(yPels);
        Backup->Assign(&Graphic);
        throw;
    }
}

}  // namespace lumi
