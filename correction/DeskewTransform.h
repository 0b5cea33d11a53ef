#pragma once
// Skew detection of black-and-white pages by projection profiles along slanted lines.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "image/DibGraphic.h"
#include "correction/skew/SkewRoad.h"
#include "image/Transforms.h"

namespace lumi {

// What the slope search found on a page: the angle of its best slope, how clearly the score peaks there,
// and how exactly the page's lines pin that slope.
struct TSkewEstimate {
    double Angle = 0.0;  // degrees, signed as TDeskewTransform::DetectAngle answers
    // The score at the peak over the level far from it, both counted per row; 0 for a page without dark
    // pixels, and where the best slope is no peak inside the search's reach (its score still rises at
    // the search's end, or the peak lies beyond MaxAngle's staircase).
    double Contrast = 0.0;
    // The bands of ink that the lines of the peak's slope show with white on both sides: the lines of
    // text (and the page's other rows of marks) that the slope runs between. A halftone's rows of dots,
    // a drawn curve smeared by its bends and a dark edge along the page's border show none. The ink is
    // the dark pixels, or the light ones on a page mostly dark (white text on black).
    int Bands = 0;
    // The highest other peak of the search, a few steps or more from the best, as a share of the best
    // (both over the contrast's level): near 1 where two slopes fit the page about as well.
    double Rival = 0.0;
    // The slope that strips of the page side by side agree on, begun at the peak's (see Spread), in
    // degrees as Angle.
    double Fitted = 0.0;
    // How exactly the page's lines pin that slope: the half-width, in degrees, of the 95 percent
    // confidence interval of Fitted, judged by how the strips' rows scatter about one straight line
    // across the page, and by how the lines of text, each fitted on its own, scatter about their mean
    // (a few short lines each lean by their own few letters, a lean the strips across all of them take
    // for the slope). Long lines across the page pin it within hundredths of a degree, a few short words
    // only within tenths or whole degrees. Infinite where too few strips hold ink or too few of them match
    // the rest of the page.
    double Spread = HUGE_VAL;
    int Strips = 0;  // the strips that Spread was judged on
    // The slope, in degrees as Angle, of the straightest long edge of a solid field (a photograph's or a
    // printed block's frame, a black bar), and the half-width of its 95 percent interval; infinite where the
    // page has no such edge.
    double Edge = 0.0;
    double EdgeSpread = HUGE_VAL;
    // Where that edge pins its slope within kEdgeAgreement x Precision: the angle of the search's peak on
    // the page without its solid fields (the text beside them, a caption), where that peak is clear
    // (kMinContrast) and runs between bands of ink; empty where there is no such text.
    std::optional<double> BesideEdge;
    // The answer of that text on its own (SkewAnswer on the road of the search); empty where the text
    // is no clear peak.
    std::optional<double> BesideAnswer;
};

class TDeskewTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TDeskewTransform"; }

    // The largest skew searched in either direction, in degrees.
    double MaxAngle = 5.0;

    // Whether the images measured are samples cut out of a page (the batch's middle third): their top and
    // bottom edges then cut through whatever the page holds there (a photograph, a line of text), which
    // does not end there as a page's marks end at its edges. The first and last rows are then read as
    // going on beyond those edges, so that the cut itself, level at any skew, scores nothing.
    bool EdgesCut = false;

    // What an answer is held to: the whole page's road, a sample's or a region's.
    TSkewRoad Road = kWholePageRoad;

    // The skew of a 1-bit image in degrees: negative for text lines whose right end is lower, positive
    // for lines that rise to the right, so that turning the page by the result straightens it. The rows
    // are read as 1-bit rows whatever the format; dark pixels are the 0 bits when palette entry 0 is
    // black, else the 1 bits. Each slope is scored by counting the dark pixels along lines of that slope,
    // one line per row, and summing the squared differences between the counts of adjacent lines: the
    // score peaks where the lines run along baselines, also where columns of text sit at different
    // heights. Every line that crosses the page at the slope is counted, the page white beyond its edges
    // (its first and last rows going on beyond them where EdgesCut), so that every slope counts every pixel
    // once. A coarse sweep in steps of MaxAngle / (MaxAngle x 10) on columns of 8 pixels counted in bands
    // of 4 rows (in rows on a page too narrow for such bands to keep its text lines apart), its highest few
    // peaks followed on the rows in coarse steps while their score grows, finer steps around the best of
    // them, and a parabola through the peak. The answers reach MaxAngle and the steepest staircase of the
    // whole-shift grid (one row every W div (s + 1) columns, s = Round(sin MaxAngle x W) rounded down to a
    // multiple of its step maxShift div (MaxAngle x 10)); the sweep looks three coarse steps further, so
    // that a peak there is seen to fall on both sides.
    // The answer is the search's peak where it leaves the page straighter than it came beyond doubt
    // (SkewAnswer on Road), else 0: also for a page without dark pixels, where the best slope is no peak
    // inside the reach (its score still rises at the search's end), and for a slope that drops less than
    // one row across the page. A sample whose peak is in doubt may be held by a field's straight edge
    // (EdgePinned); on a page where a field's edge may have led the search, the text beside the field
    // decides (FieldSetCrooked): the search follows a long edge as readily as the text, and a photograph
    // may be set crooked on its page. Raises nothing of its own.
    double DetectAngle(const TDibGraphic& graphic) const;

    // The search of DetectAngle with the contrast of its peak, whatever that contrast.
    TSkewEstimate Estimate(const TDibGraphic& graphic) const;

    // The least contrast that DetectAngle answers with an angle. Measured with pages turned by up to
    // 5 degrees, whole and their middle thirds: Latin pages and real scans 11 to 140; Korean body text in the
    // Nanum faces at 200 and 300 dpi 4.9 (the serif face) to 11 whole, 3.6 to 7 their middle thirds; a
    // page shrunk to 20 percent 12 to 25; pictures without text (photographs, drawings, noise, a ring,
    // shaded solids, error-diffused dithers), whole or their middle thirds, 1.0 to 2.4.
    static constexpr double kMinContrast = 3.0;

    // The exactness, in degrees, that a field's straight edge must pin its slope within to hold a page:
    // the turn a reader no longer sees on a page. A region, whose lines are shorter, takes twice that.
    double Precision = 0.1;

    // How far, in Precisions, a field's straight edge and the text beside it may lie apart and still be
    // read as one page's slope: a caption of a line or two pins its own peak within about that.
    static constexpr double kEdgeAgreement = 2.0;

    // The answer of a sample cut out of a page (EdgesCut) whose peak is in doubt but whose field's
    // straight edge pins its slope (a photograph's frame above its caption): the edge's slope, where its
    // interval lies within Precision and the text beside the field (BesideEdge) lies within
    // kEdgeAgreement x Precision of it. Empty otherwise, and where the edge is level. On a whole page a
    // field may be the scanner's dark frame round the paper, whose edge is not the page's.
    std::optional<double> EdgePinned(const TSkewEstimate& estimate, int width) const;

    // Whether a page's Answer may follow a field's straight edge rather than its text: where the answer
    // is 0 and the edge pins its slope within Precision, or where the edge and the text beside the field
    // disagree by more than kEdgeAgreement x Precision beyond the edge's own interval and the answer
    // disagrees with the text too (a photograph set crooked on its page). The text's own answer
    // (BesideAnswer, or 0) then stands.
    bool FieldSetCrooked(const TSkewEstimate& estimate, double answer) const;

    // The number of 1 bits among the Count pixels of row Row from column X on (Count >= 1,
    // X + Count <= width).
    int CountRunBits(const TDibGraphic& graphic, int X, int Row, int Count) const;

    // A 1-bit source is turned by its detected angle into Dest (enlarging, white background); any other
    // image is copied unchanged.
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

private:
    // Whether the image has pixels and MaxAngle a slope to search: else the search finds nothing.
    bool Searchable(const TDibGraphic& graphic) const;
};

// The sum of the squared differences of the first Count values from their mean (the sum div Count),
// not divided by Count: the variance of a profile of counts (the skew search scores differences between
// adjacent lines instead). 0 for a Count below 0; EDivByZero for a Count of 0; EVadodovaError when Count
// exceeds the values given.
std::int64_t ProfileVariance(std::span<const int> values, int count);

}  // namespace lumi
