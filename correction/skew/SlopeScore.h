#pragma once
// The score of a slope of a page's lines: the squared steps between the ink counts of adjacent lines.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "correction/skew/ColumnCounts.h"

namespace lumi::skew {

// The lines per row that the search of a page scored, kept for the search of the same page with some of its
// rows made white (TColumnCounts::WithoutFields: the text beside its fields), which takes the lines of each
// slope that both score from them, less the counts of the rows made white, rather than summing every
// column anew. Kept only where the page's lines per row are held in 16-bit words.
class TRowLines {
public:
    // The rows made white for the search that takes the lines: until they are given, lines are kept.
    void Whitened(TWhiteRows&& white) {
        white_ = std::move(white);
        taking_ = true;
    }
    bool Taking() const { return taking_; }
    const TWhiteRows& White() const { return white_; }

    // The lines From .. To - 1 of Slope, the others 0, kept from Words[From ..].
    void Keep(double slope, const std::int16_t* words, int from, int to);

    // The lines kept of a slope: From .. To - 1, in Words.
    struct TKept {
        int From, To;
        const std::int16_t* Words;
    };
    std::optional<TKept> Find(double slope) const;

private:
    struct TSpan {
        double Slope;
        int From, To;
        std::size_t At;  // in words_
    };
    std::vector<TSpan> spans_;
    std::vector<std::int16_t> words_;
    TWhiteRows white_;
    bool taking_ = false;
};

// The score of a slope: the page's dark pixels are counted along parallel lines of that slope, one line
// per row, and the score is the sum of the squared differences between the counts of adjacent lines.
// It peaks where the lines run along the text lines, whose baselines and tops are sharp edges in the
// profile; a column of text whose lines sit between those of its neighbour does not blur it, as long
// as each column's lines are straight. A slope is the drop in rows per column: positive for lines that
// fall to the right. The lines turn about the page's middle column, and every line that crosses the page
// at the slope is counted, the page white beyond its edges: every slope counts every pixel of the page
// once, so that no slope gains or loses the pixels near the top and bottom (a line cut by the edge of a
// region, a dark band along the edge of a page) that another slope leaves out. Where the image is a
// sample cut out of a page, its first and last rows go on beyond its edges instead (see EdgesGoingOn).
class TSlopeScore {
public:
    // Lines that drop up to MaxDrop rows either side of the middle column; the first and last rows go on
    // beyond the edges where EdgesCut. The lines scored per row are kept in Rows, or taken from it (see
    // TRowLines), where given.
    TSlopeScore(const TColumnCounts& counts, int maxDrop, bool edgesCut, TRowLines* rows = nullptr);

    // The score of Slope with the page counted per row, or per band of rows (Banded: lines a band apart),
    // each column's lines offset by the drop at its middle.
    std::int64_t operator()(double slope, bool banded);

    // The dark bands of the lines last scored per row at Slope, among the lines that cross the whole
    // page at that slope: runs of lines that count more than a hundredth of the most any of them counts,
    // parted by lines that count no more. (A line that crosses only a corner of the page counts only a
    // few pixels, which may be none on a page with no white line.)
    int Bands(double slope) const;

    // The lines last scored per row copied into Kept, whose dark bands Bands(Slope, Kept) counts later
    // as Bands(Slope) counts them now.
    void KeepLines(std::vector<int>& kept) const;
    int Bands(double slope, std::span<const int> kept) const;

private:
    // What the score of the lines just summed gains where the page's first and last rows go on beyond its
    // edges instead of meeting white there: a mark that the edge of a sample cuts (a photograph that a
    // page's middle third cuts through, its top row all ink) would otherwise step from white along that
    // edge, a step as long as the mark is wide at the level slope and spread over many lines at any other,
    // and outscore the page's lines. Each column's first count then steps from nothing where it starts no
    // more, and its last count steps to nothing where it ends no more. A last band cut short by the page's
    // height (fewer rows than a band) is counted as a whole band of its rows' ink, as the bands beyond it
    // are, so that its own shortfall is no level step either. 0 on a page whose first and last rows are
    // white.
    std::int64_t EdgesGoingOn(bool banded, int counts);

    // What the 16-bit sums hold: the lines From .. To - 1 that columns were summed into since the profile
    // was last scored, and the columns summed since they were last added to it.
    struct TSummed {
        int From = std::numeric_limits<int>::max();
        int To = 0;
        int Columns = 0;
        bool Whole = false;  // the 16-bit sums hold the whole profile, never added to the 32-bit one
    };

    // Whether the profile of lines per band (Banded) or per row is held in the 16-bit sums alone: where
    // no line can count more than 32767 pixels (every column with ink at its most), so that the sums,
    // taken and added modulo 2^16, end as the lines' counts, and their steps squared in pairs fit 31 bits.
    bool InWords(bool banded) const {
        return static_cast<std::int64_t>(inked_.size()) * TColumnCounts::kColumn * (banded ? TColumnCounts::kBand : 1) <=
               std::numeric_limits<std::int16_t>::max();
    }

    // Line K of the profile held, wherever it is held.
    int Line(std::size_t k) const { return words_ ? wide_[k] : profile_[k]; }

    // The dark bands that Bands counts, of the lines At(k).
    template <class TAt>
    int BandsOf(double slope, TAt at) const;

    // How Sum and Move group the columns: up to 16 columns whose lines start near each other are summed
    // over the lines Top .. Top + Inked - 1 of each (the first and last that any column has ink in: the
    // rest are 0 and leave the profile as it is), PerByte of them at a time in bytes (a count holds at most
    // a column's width times a band's height of pixels), and their sums added to (or taken from) 16-bit
    // signed sums, which take up to Widened columns before they are added to the profile.
    struct TGrouping {
        int Top = 0;
        int Inked = 0;
        std::size_t PerByte = 0;
        int Widened = 0;
    };
    TGrouping GroupingOf(bool banded) const;

    // Up to kMostGathered columns gathered to be summed or moved together: each one's counts, and the line
    // of its first count. Of those, the first Size, whose first lines are First .. Last at the least and
    // the most (see TSpan).
    static constexpr int kMostGathered = 16;
    struct TGathered {
        std::array<const std::uint8_t*, kMostGathered> Columns;
        std::array<int, kMostGathered> Starts;
    };
    struct TSpan {
        int Size, First, Last;
    };
    // Where the columns gathered are read: each one's counts from the line From on, over Length lines.
    struct TReads {
        std::array<const std::uint8_t*, kMostGathered> At;
        int From = 0, Length = 0;
    };
    static TReads ReadsOf(const TGathered& gathered, TSpan span, const TGrouping& grouping);

    // The columns gathered summed (Sum), or moved by Shift lines (Move).
    void SumGathered(const TGathered& gathered, TSpan span, const TGrouping& grouping, TSummed& summed);
    void MoveGathered(const TGathered& gathered, TSpan span, int shift, const TGrouping& grouping, TSummed& summed);

    // Columns columns just summed into lines From .. To - 1 of the 16-bit sums: recorded in Summed, and the
    // sums added to the profile where they may hold no more (Widened columns since they last were).
    void Added(int from, int to, int columns, int widened, TSummed& summed);

    // Each column Which[i] of Inked at Starts[Which[i]] added to the 16-bit sums, and those added to the
    // profile whenever they may hold no more.
    void Sum(std::span<const int> which, std::span<const int> starts, bool banded, TSummed& summed);

    // Each column Which[i] of Inked moved from its line at Starts_ to its line at Next_: taken from the
    // 16-bit sums where it lay and added where it lies now, its counts summed in bytes once with those of
    // the columns beside it that move by as many lines.
    void Move(std::span<const int> which, bool banded, TSummed& summed);

    // The 16-bit signed sums of lines From .. To - 1 added to the profile, and made 0 (the sums beyond
    // them are 0).
    void Widen(int from, int to);

    // The lines per row of Slope, where the rows_ taken from hold them, into the 16-bit sums (0 before),
    // less the counts of the rows made white: whether they did, the lines written recorded in Summed.
    bool TakeRows(double slope, TSummed& summed);

    // The lines last scored, per row in 16-bit words, kept in rows_ where they are kept there.
    void KeepRows(double slope);

    // Of column C, the offset of its middle from the page's middle, in pixels.
    double Offset(int c) const;

    // The sum of (Profile[k] - Profile[k - 1])^2 for k = From .. To (From >= 1), in whole numbers; the
    // same of the profile held in the 16-bit sums.
    std::int64_t SquaredSteps(int from, int to) const;
    std::int64_t SquaredWordSteps(int from, int to) const;

    const TColumnCounts& counts_;
    const int maxDrop_;
    const bool edgesCut_;
    TRowLines* const rows_;
    std::vector<int> profile_;
    std::vector<std::int16_t> wide_;   // the sums of the columns summed since they were last added to the
                                       // profile, or the whole profile (see InWords)
    std::vector<std::int16_t> moving_;  // the 16-bit sums of columns being moved (see Move)
    std::vector<int> inked_;           // the columns with ink
    std::vector<const std::uint8_t*> rowsOf_, bandsOf_;  // their counts per row and per band
    std::vector<double> offsets_;      // of each one's middle from the page's middle, in pixels
    std::vector<int> starts_;          // the line of each one's first count at the slope last scored
    std::vector<int> next_;            // the same at the slope being scored
    std::vector<int> every_;           // 0 .. the columns with ink - 1
    std::vector<int> moved_;           // of those, the ones whose first count moves to another line, first
                                       // (room for all, and three more)
    std::optional<bool> held_;         // whether the profile holds lines of bands, or of rows; empty before any
    bool words_ = false;               // whether it is held in the 16-bit sums (see InWords)
    std::pair<int, int> dirty_{0, 0};  // the lines of the profile that may not be 0
    std::int64_t last_ = 0;            // the score of the profile held
    std::vector<int> edgeSteps_;       // per line, the change EdgesGoingOn makes to its step; 0 between calls
    std::vector<int> touched_;         // the lines whose step EdgesGoingOn changes
    // Of the columns with rows made white that TakeRows takes, left to right: the offset of each, once, and
    // its first line at the slope being taken.
    std::vector<double> whiteOffsets_;
    std::vector<int> whiteStarts_;
    int whiteColumn_ = 0;
};

}  // namespace lumi::skew
