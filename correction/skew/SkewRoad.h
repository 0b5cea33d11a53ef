#pragma once
// The roads by which the programs measure skew, and what an answer is held to on each.

#include <cmath>

namespace lumi {

// What an answer is held to on one of the roads by which the programs measure skew: the whole page (Z), a
// sample cut out of it (the batch step's middle third) or a region (Shift+Z).
struct TSkewRoad {
    // The peak's doubt, in degrees, where its contrast is 2 and it runs between one band of ink; it falls
    // as 1 / (contrast - 1), and on a sample as 1 / bands too, up to BandsCounted bands (the lines of a
    // sample pin its slope the better the more of them there are; on a whole page and a region the bands
    // told nothing more). A scale of the peak's error, not a bound on it: on a set of 1,015 turned pages
    // and regions (letters, poems, title pages, tables of contents, Korean body text, one- to three-line
    // regions) it reaches the error of 78 percent of the whole pages' answers and 93 percent of the
    // middle thirds', of 84 and 90 percent of those on pages turned by less than a degree, and no answer
    // that it lets stand left a page more crooked.
    // Chosen on the set's even files of each kind, held on the odd ones.
    double Doubt = 0.0;
    int BandsCounted = 1;
    // What a page must show to be read as text (a chart's curves, a drawn line and a halftone's rows of
    // dots peak somewhere too): the least contrast; the least bands of ink parted by white along the
    // peak's slope (one is a single stroke); how near the best a rival peak may come (a page that fits
    // two slopes about as well may lie at either); and how closely, in degrees, the page's strips must
    // pin the slope (infinite where the road does not judge the strips: a sample or a region may hold too
    // few lines for them).
    double MinContrast = 0.0;
    int MinBands = 1;
    // Fewer bands than MinBands (one line of words in a sample, or a single drawn stroke) are read as text
    // only where the strips pin their slope within this many degrees.
    double FewBandsStripReach = 0.0;
    double MaxRival = HUGE_VAL;
    double StripReach = HUGE_VAL;
    // A page of this many bands or fewer (a few short lines) has its peak doubted by strips that fit another
    // slope, as a page with a rival near its peak has, whatever its rival: the letters of a few short
    // lines line up at slopes beside the lines' as well as at theirs. 0 where the road does not.
    int FewBands = 0;
    // Where the page's strips fit its lines and no rival peak comes within PinnedRival of the best, the
    // peak's doubt is at most PinnedSpreads times the strips' spread (the half-width of their interval), or
    // the distance from the peak to the slope they fit where that is larger: a few long lines (an
    // envelope's address, a title page's lines) pin the slope more closely than their count of bands
    // says. 0 where the road does not read it. On the set's middle thirds that doubt reached the peak's
    // error on every page it applies to (208), at most 0.89 of the way.
    double PinnedSpreads = 0.0;
    double PinnedRival = 0.0;
    // Whether an answer is the peak and the slope that the page's strips fit, each weighed by the inverse
    // square of its doubt (the peak's at its contrast, see Doubt; the strips' their spread), rather than the
    // peak alone. A clear peak outweighs the strips wherever they disagree with it; a faint one, of many lines
    // that waver (a hand's), lies off the slope they share by more than the strips' fit does. Two slopes
    // further apart than their doubts together are not weighed: the peak is answered. Only where the road
    // reads the strips of every page it answers. On the set's whole pages one more level on each half, the
    // mean skew left lower on each, none made worse; on its middle thirds it made pages worse.
    bool WeighsStrips = false;
    // The skew left that a reader takes for level.
    double Tolerance = 0.0;
};

inline constexpr TSkewRoad kWholePageRoad{
    .Doubt = 0.3, .MinContrast = 1.5, .StripReach = 1.0, .FewBands = 4, .WeighsStrips = true, .Tolerance = 0.15};
inline constexpr TSkewRoad kSampleRoad{.Doubt = 10.0,
                                       .BandsCounted = 16,
                                       .MinContrast = 3.0,
                                       .MinBands = 2,
                                       .FewBandsStripReach = 0.3,
                                       .MaxRival = 0.95,
                                       .PinnedSpreads = 2.0,
                                       .PinnedRival = 0.9,
                                       .Tolerance = 0.15};
inline constexpr TSkewRoad kRegionRoad{.Doubt = 0.4, .MinContrast = 2.5, .MaxRival = 0.95, .Tolerance = 0.3};

}  // namespace lumi
