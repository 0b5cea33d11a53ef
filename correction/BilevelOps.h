#pragma once
// Fast turns of 1-bit images: whole 32-bit words and 32 x 32 bit blocks instead of single pixels.
//
// Every routine that makes an image leaves the padding bits after the last pixel of each row at 0, so
// the same picture always has the same bytes. The routines work on bits and never look at the palette:
// Dest gets the source's palette and resolution unchanged (not exchanged between the axes).
// Source and Dest may be the same object.

#include <cmath>

#include "image/Colors.h"
#include "image/DibGraphic.h"

namespace lumi {

// Quarter turn clockwise as displayed: Dest (H - 1 - y, x) := Source (x, y). False, Dest untouched,
// when Source is not pxBilevel.
bool RotateBW90(const TDibGraphic& Source, TDibGraphic& Dest);
// Half turn: Dest (x, y) := Source (W - 1 - x, H - 1 - y). False for a source that is not 1-bit.
bool RotateBW180(const TDibGraphic& Source, TDibGraphic& Dest);
// Quarter turn counter-clockwise: Dest (y, W - 1 - x) := Source (x, y). False for a source that is not 1-bit.
bool RotateBW270(const TDibGraphic& Source, TDibGraphic& Dest);

// Free rotation by Angle degrees, clockwise as displayed for a positive angle. Enlarge: Dest is the
// bounding box of the turned image, else it keeps the source's size. Uncovered pixels take bit 1 when
// the red component of Color is 255, else bit 0. Limit is accepted and not used. Returns Angle, or 0.0
// (Dest untouched) for a source that is not 1-bit.
double RotateBWAngle(const TDibGraphic& Source, TDibGraphic& Dest, bool Enlarge, TRgbQuadColor Color, double Limit,
                     double Angle);
// RotateBWAngle with a white background.
double RotateBWAngleWhite(const TDibGraphic& Source, TDibGraphic& Dest, bool Enlarge, double Limit, double Angle);

// The turn that TRotateTransform2 with a white background gives a 1-bit image (KeepSize, Angle as
// there; the whole-angle test and its quarter turns included), made with the word-wise routines, which
// give the same pixels. False, Dest untouched, when Source is not pxBilevel, when its palette's nearest
// entry to white is not index 1 (the word-wise routines make the background bit 1), or for a free turn
// within 1e-6 degree of a multiple of 30 degrees (where the two mappings may round a tie apart).
bool RotateBWAsTransform(const TDibGraphic& Source, TDibGraphic& Dest, bool KeepSize, double Angle);

// Turns (X, Y) about (CX, CY): RX := Round((X - CX) Cos - (Y - CY) Sin + CX + OffX),
// RY := Round((X - CX) Sin + (Y - CY) Cos + CY + OffY), halves to even.
void RotatePoint(int X, int Y, int OffX, double Sin, double Cos, int OffY, int CX, int CY, int& RX, int& RY);

// Number of 0 bits in column X of a 1-bit image from row min(Y1, Y2) to max(Y1, Y2), both included;
// 0 when X is outside the image. Rows must lie inside the image.
int ColumnBlackCount(const TDibGraphic& Graphic, int X, int Y1, int Y2);

// Round to nearest, halves to even, of an extended-precision value (the x87 store rounds by the
// current rounding mode, nearest-even unless changed).
inline int RoundExtended(long double v) {
#if defined(__x86_64__) || defined(__i386__)
    long long r;
    __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
    return static_cast<int>(r);
#else
    return static_cast<int>(std::lrint(v));
#endif
}

// The source point of destination pixel (x', y') in the free rotation, for dx = x' - NW div 2 and
// dy = y' - NH div 2, before the edge clamping: sx = Round(dx cos a + dy sin a) + W div 2,
// sy = Round(-dx sin a + dy cos a) + H div 2 (products in extended precision, the dy terms as doubles).
struct TBWAngleMapping {
    double Sin = 0.0;
    double Cos = 1.0;
    int HalfW = 0;  // W div 2
    int HalfH = 0;  // H div 2

    // The dy terms of one destination row.
    struct TRow {
        double DySin;
        double DyCos;
    };
    TRow Row(int dy) const {
        return {static_cast<double>(static_cast<long double>(dy) * Sin),
                static_cast<double>(static_cast<long double>(dy) * Cos)};
    }
    long double ExactX(const TRow& row, int dx) const { return static_cast<long double>(dx) * Cos + row.DySin; }
    long double ExactY(const TRow& row, int dx) const { return -static_cast<long double>(dx) * Sin + row.DyCos; }
    int SourceX(const TRow& row, int dx) const { return RoundExtended(ExactX(row, dx)) + HalfW; }
    int SourceY(const TRow& row, int dx) const { return RoundExtended(ExactY(row, dx)) + HalfH; }
};

}  // namespace lumi
