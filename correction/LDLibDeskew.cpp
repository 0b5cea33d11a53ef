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
#include "correction/NoiseData.h"
#include "correction/skew/SkewAnswer.h"
#include "image/Canvas.h"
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

// Whether palette index 0 of a 1-bit image is its dark colour.
bool DarkIsZero(const TDibGraphic& bw) {
    const TPaletteEntry& entry0 = bw.LogPalette().palPalEntry[0];
    return entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;
}

// How widely a line's outline must span to pin its slope, and how closely it then pins it: on the shared
// skew set's whole lines (Hangul and Latin, 28 to 64 pixels high, in regions 300 to 2400 wide), an outline
// spanning 448 pixels or more lay within 0.3 degree of the line's slope on 177 of 185 and the search's
// peak on 153 (narrower ones: 25 of 95 and 52). Chosen on the set's even files, held on the odd ones.
constexpr int kOutlineSpan = 448;
constexpr double kOutlineDoubt = 0.3;

// The doubt, in degrees, of the peak of a word or two (one band that no strips fit and no outline pins): on
// one- and two-word regions set by ImageMagick in four faces and turned by 0.15 to 3 degrees either way,
// the peak lay more than 0.9 degree off on one in four, up to 4.4 degrees, and the region road's doubt
// let it turn 48 of 1,408 regions more crooked than they came; within this doubt none is. (Chosen on
// those regions, held on the shared skew set's regions, both halves, none made more crooked there.)
double WordDoubt(const TSkewEstimate& estimate) {
    constexpr double kWordDoubt = 7.0;  // at a contrast of 2
    return estimate.Contrast > 1.0 ? kWordDoubt / (estimate.Contrast - 1.0) : HUGE_VAL;
}

// The slope of one line of text held whole by a 1-bit region, from its outline: the region is cut into
// cells of kCell columns, the highest and the lowest dark row of each cell are the line's top and bottom
// there, and the slope is the median of the slopes between the tops, and between the bottoms, of every
// two cells at least a fifth of the width apart. A few cells whose top or bottom stands out (a tall or a
// low letter, a descender, a word's end) do not move a median; on lines 600 pixels wide of Hangul and
// Latin text 36 to 64 pixels high it lies within 0.3 degree of the line's slope, mostly within 0.1.
// Returned as the angle in degrees that the skew search answers, with the span of the cells that hold dark
// pixels (from the first's left to the last's right). Empty where the region's first or last
// row holds a dark pixel (a line cut by an edge), where fewer than two cells hold dark pixels, and where,
// counted along that slope, the dark rows are parted by a white row (more than one line, or a line with
// marks beside it).
std::optional<TLineOutline> OneLineAngle(const TDibGraphic& bw) {
    constexpr int kCell = 32;
    constexpr double kApart = 0.2;
    const int width = bw.Width(), height = bw.Height(), bytes = (width + 7) / 8;
    const bool darkIsZero = DarkIsZero(bw);
    const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> (width - 8 * (bytes - 1)));
    const auto dark = [&](const std::uint8_t* row, int i) {
        const auto byte = static_cast<std::uint8_t>(darkIsZero ? ~row[i] : row[i]);
        return static_cast<std::uint8_t>(byte & (i == bytes - 1 ? lastMask : 0xFF));
    };
    constexpr int kCellBytes = kCell / 8;
    const int cells = (bytes + kCellBytes - 1) / kCellBytes;
    std::vector<int> top(static_cast<std::size_t>(cells), -1), bottom(static_cast<std::size_t>(cells), -1);
    std::vector<int> rowInk(static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bw.ScanLine(y);
        for (int i = 0; i < bytes; ++i)
            if (const std::uint8_t d = dark(row, i)) {
                if (y == 0 || y == height - 1) return std::nullopt;
                const auto c = static_cast<std::size_t>(i / kCellBytes);
                if (top[c] < 0) top[c] = y;
                bottom[c] = y;
            }
    }
    std::vector<double> slopes;
    const double apart = kApart * width;
    for (int a = 0; a < cells; ++a)
        for (int b = a + 1; b < cells; ++b) {
            const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
            const double dx = static_cast<double>(kCell) * (b - a);
            if (top[i] < 0 || top[j] < 0 || dx < apart) continue;
            slopes.push_back((top[j] - top[i]) / dx);
            slopes.push_back((bottom[j] - bottom[i]) / dx);
        }
    if (slopes.empty()) return std::nullopt;
    const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    const double slope = *middle;
    // The dark pixels counted along the slope: one band of rows, with no white row inside it.
    const int reach = static_cast<int>(std::ceil(std::fabs(slope) * width)) + 1;
    std::vector<int> rows(static_cast<std::size_t>(height + 2 * reach), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bw.ScanLine(y);
        for (int i = 0; i < bytes; ++i)
            if (const std::uint8_t d = dark(row, i))
                rows[static_cast<std::size_t>(y + reach - static_cast<int>(std::lround((8 * i + 3.5) * slope)))] +=
                    std::popcount(d);
    }
    const auto first = std::find_if(rows.begin(), rows.end(), [](int r) { return r > 0; });
    const auto last = std::find_if(rows.rbegin(), rows.rend(), [](int r) { return r > 0; }).base();
    if (std::find(first, last, 0) != last) return std::nullopt;
    const auto firstCell = std::find_if(top.begin(), top.end(), [](int t) { return t >= 0; });
    const auto lastCell = std::find_if(top.rbegin(), top.rend(), [](int t) { return t >= 0; }).base();
    const int span = std::min(width, kCell * static_cast<int>(lastCell - top.begin())) -
                     kCell * static_cast<int>(firstCell - top.begin());
    return TLineOutline{-std::atan(slope) * 180.0 / std::numbers::pi, span};
}

// The share of the bytes of row Y of a 1-bit image that hold a dark pixel.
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

// A 1-bit region with the few letters that its top or bottom edge clips (a descender, an accent) left
// out: the boxes of the dark components that reach its first or last row are made white. A region whose
// palette holds white at index 0 gets its bits and palette turned first, so that 0 bits are dark.
void LeaveOutClippedLetters(TDibGraphic& bw) {
    if (!DarkIsZero(bw)) {
        for (int y = 0; y < bw.Height(); ++y) {
            std::uint8_t* row = bw.ScanLine(y);
            for (int i = 0; i < bw.BytesPerScanLine(); ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        }
        std::swap(bw.LogPalette().palPalEntry[0], bw.LogPalette().palPalEntry[1]);
        bw.SyncColorTable();
    }
    TNoiseData components(bw, 0);
    components.Scan();
    TDibCanvas& canvas = bw.Canvas();
    canvas.BrushColor = kWhite;
    for (const TNoiseComponent& c : components.Finished())
        if (c.FirstRow == 0 || c.LastRow == bw.Height() - 1) canvas.FillRect(c.Rect());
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

TRegionReading ReadRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    TRegionReading reading;
    if (Graphic.IsEmpty() || Work == nullptr) return reading;
    const TBusyCursorScope busy;
    BlackAndWhiteCopy(Graphic, *Work);
    // A region whose top or bottom edge cuts through a line of text (dark pixels on more than a twentieth
    // of that row) is read as a sample cut out of the page, its first and last rows going on beyond its
    // edges, so that the cut, level at any skew, scores nothing. A few letters clipped by an edge are left
    // out.
    constexpr double kCutShare = 1.0 / 20;
    reading.Cut = DarkShareOfRow(*Work, 0) > kCutShare || DarkShareOfRow(*Work, Work->Height() - 1) > kCutShare;
    try {
        if (!reading.Cut) LeaveOutClippedLetters(*Work);
        TDeskewTransform deskew;
        deskew.Road = kRegionRoad;
        deskew.Precision = 2 * deskew.Precision;
        deskew.EdgesCut = reading.Cut;
        reading.Estimate = deskew.Estimate(*Work);
        if (!reading.Cut) reading.Line = OneLineAngle(*Work);
        reading.Searched = true;
    } catch (const std::exception&) {
        reading = TRegionReading{};  // the search could not be made (no memory for its counts)
    }
    return reading;
}

namespace {

// A cut region's answer. What is left of a cut line leans as it will. A cut region of two lines of text or
// more is answered as any region; one of a single line where the strips fit it, which doubt the peak as
// they doubt a sample's: by twice their spread, or by as far as their slope lies from the peak where that
// is more; where they do not, only where no rival slope comes near the peak's.
double CutRegionAnswer(const TSkewEstimate& estimate) {
    if (estimate.Bands >= 2) return SkewAnswer(estimate, kRegionRoad);
    if (estimate.Bands != 1) return 0.0;
    if (estimate.Strips == 0) return estimate.Rival < kRivalNear ? SkewAnswer(estimate, kRegionRoad) : 0.0;
    const double strips =
        std::max(kSampleRoad.PinnedSpreads * estimate.Spread, std::fabs(estimate.Angle - estimate.Fitted));
    return SkewAnswer(estimate, kRegionRoad, strips);
}

// The answer of a region holding one line whose outline spans kOutlineSpan pixels or more, and so lies
// within kOutlineDoubt of the line's slope: the peak that agrees with it is in doubt by no more; a peak that
// does not is a slope beside the line's, and the outline answers where it leaves the region straighter
// beyond its own doubt.
double OutlinedAnswer(const TSkewEstimate& estimate, const TLineOutline& line) {
    // The outline has found the line's band (a region drawn tight round it parts it by no white row).
    TSkewEstimate outlined = estimate;
    outlined.Bands = std::max(estimate.Bands, 1);
    double apart = std::fabs(estimate.Angle - line.Angle);
    if (apart > kOutlineDoubt) {
        outlined.Angle = line.Angle;  // the outline answers, in doubt by its own kOutlineDoubt
        apart = kOutlineDoubt;
    }
    return SkewAnswer(outlined, kRegionRoad, apart, kOutlineDoubt);
}

}  // namespace

double RegionAnswer(const TRegionReading& reading) {
    if (!reading.Searched) return 0.0;
    const TSkewEstimate& estimate = reading.Estimate;
    if (reading.Cut) return CutRegionAnswer(estimate);
    // A region's lines are shorter than a page's: its answers are held to the region's road. One line of
    // text scores high at slopes beside its own (its letters line up with their neighbours' strokes
    // there), which may outscore its own: where the region holds one line whole, the slope of the line's
    // outline is a second estimate of its slope, and where it disagrees with the peak, the peak is in
    // doubt by as much.
    if (reading.Line && reading.Line->Span >= kOutlineSpan) return OutlinedAnswer(estimate, *reading.Line);
    const double apart = reading.Line ? std::fabs(estimate.Angle - reading.Line->Angle) : 0.0;
    if (estimate.Bands > 1) return SkewAnswer(estimate, kRegionRoad, apart);
    // One band that no outline pins: strips that fit it at another slope doubt its peak by as much; where
    // none fit it, it is a word or two, whose letters line up at slopes beside the line's nearly as well as
    // at its own.
    const double band = estimate.Strips > 0 ? std::fabs(estimate.Angle - estimate.Fitted) : WordDoubt(estimate);
    return SkewAnswer(estimate, kRegionRoad, std::max(apart, band));
}

float MeasureRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    return static_cast<float>(RegionAnswer(ReadRegionSkew(Graphic, Work)));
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
