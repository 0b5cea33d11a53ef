#pragma once
// How exactly a page's lines pin their slope, judged by strips of the page matched against each other.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "correction/skew/ColumnCounts.h"

namespace lumi::skew {

// How exactly a page's lines pin their slope, judged by the lines themselves: the page's columns, from
// the first to the last that holds ink, are cut into strips side by side, each strip's ink is counted
// along lines of the slope, and each strip's count is laid against the rest of the page's: the rows by
// which its edges (the differences between adjacent lines) sit lower than the others' are found from the
// best match, within a row by a parabola. Where the slope is right those offsets scatter about 0 at every
// place across the page; where it is off they grow steadily from left to right. The straight line fitted
// through the offsets over the strips' places (weighted by each strip's edges) gives the correction to
// the slope and, from the scatter about it, the standard error of the corrected slope: small where long
// lines run the width of the page, large where a few short words or a picture's marks do not agree.
// The same fit on each line of text alone then sets the lines against each other: where they disagree
// beyond their own fits, the error is theirs (see LinesApart).
// The ink is the page's dark pixels, or its light ones on a page mostly dark (white text on black).
class TStripFit {
public:
    static constexpr int kMaxStrips = 16;
    static constexpr int kLeastStripPixels = 40;  // strips narrower than a few letters tell nothing
    static constexpr int kLeastStrips = 9;        // seven degrees of freedom left for the scatter
    static constexpr int kReach = 24;             // rows searched for a strip's offset either way

    struct TFit {
        double Slope = 0;  // the corrected slope, rows per column
        double Error = 0;  // the half-width of its 95 percent confidence interval, rows per column
        int Strips = 0;    // the strips whose offsets were fitted
    };

    // The two-sided 95 percent quantile of Student's t distribution with Freedom degrees of freedom: the
    // standard errors that a confidence interval spans, wider the fewer strips its scatter is judged on.
    static double StudentT95(int freedom);

    // The strips of Counts, along lines that drop up to MaxDrop rows either side of the middle column; the
    // first and last rows go on beyond the edges where EdgesCut.
    TStripFit(const TColumnCounts& counts, int maxDrop, bool edgesCut);

    // The strips' fit at Slope, followed to the slope they agree on (a few rounds at most); empty where too
    // few strips hold ink or too many find no match.
    std::optional<TFit> operator()(double slope);

private:
    // The page's strips counted along the lines of one slope.
    struct TStrips {
        int Strips = 0;
        int Reach = 0;              // the rows either way that a strip's offset is sought within
        int Bands = 0;              // of kBand lines each, the last one maybe fewer
        std::unique_ptr<int[]> Edges;  // of each strip, line by line: the differences between adjacent lines
        std::vector<int> All;       // the strips' edges summed
        // Of each strip, where they fit in 16 bits (else null): its edges, line by line, then the rest's (the
        // page's less its own), and the steps that their products may be summed in 32 bits (see WordSteps).
        std::unique_ptr<std::int16_t[]> Words;
        std::vector<int> Steps;
        std::vector<int> AllInk;    // the strips' ink summed
        // Of each strip, band by band: its ink, and the ink of the others (whole numbers, held exactly),
        // the others' only where they are not matched as whole numbers (else null).
        std::unique_ptr<double[]> OwnBands, RestBands;
        // The same as 32-bit whole numbers, the others' only where they are matched so (else null), and
        // the products of each strip's that may be summed in 32 bits (see ProductSteps; empty where null).
        std::unique_ptr<int[]> OwnCounts, RestCounts;
        std::vector<int> BandSteps;
        std::vector<double> Place;  // of each strip's ink, from the page's middle
    };

    // A straight line fitted through the strips' offsets (see FitLines).
    struct TLines {
        double Correction = 0;  // to the slope, rows per column
        double Variance = 0;    // of the correction, judged by the offsets' scatter about the line
        int Fitted = 0;         // the strips whose offsets were fitted
    };

    // The strips counted at Slope, and the rows their offsets are sought within; empty where the ink spans
    // too few columns for kLeastStrips strips, or where the slope drops MaxDrop rows or more between the
    // middle column and either edge.
    std::optional<TStrips> StripsAt(double slope) const;

    // The strips' fit over lines Lo .. Hi - 1 of their counts at the slope that StripsAt began at: each
    // strip's offset against the rest, and the straight line through the offsets over the strips' places.
    std::optional<TLines> FitLines(const TStrips& counted, int lo, int hi) const;

    // How exactly the page's lines of text, set against each other, pin the slope: each line of text (a
    // run of lines that count more than a tenth of the most any line counts, with the white around it
    // within Reach) fitted on its own, and the variance of their mean (weighted by their own variances),
    // widened by as much as they scatter about it beyond their own fits. A few short lines each lean by the
    // shapes of their own few letters (a line that ends on letters reaching lower than those it begins with
    // leans down): the strips across all of them see that lean as the slope, and only the lines set
    // against each other show it. 0 where fewer than two lines can be fitted on their own, and where they
    // scatter no more than their own fits allow (the strips across the page then judge the slope).
    double LinesApart(const TStrips& counted) const;

    const TColumnCounts& counts_;
    const int maxDrop_;
    const bool edgesCut_;  // the first and last rows go on beyond the edges, as the score reads them
    const int lines_;
    std::vector<std::int64_t> ink_;
    std::vector<double> offsets_;
    int first_ = 0, last_ = -1;
};

}  // namespace lumi::skew
