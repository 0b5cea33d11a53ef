#pragma once
// The straightest long edge of a solid field on a page.

#include <cmath>
#include <optional>

#include "correction/skew/ColumnCounts.h"

namespace lumi::skew {

// The straightest long edge of a solid field on a page: a photograph's frame, a printed block or bar, whose
// edge is a straight line along the page's rows (unless the field is set crooked), which a line of text
// beside it (a caption) pins less exactly than its own length would: the text's few letters lean by their
// shapes. Each column of 8 pixels is read top to bottom for edges between a field (rows nearly all dark for
// kDepth rows) and white (kDepth rows without a dark pixel), either way round; the edge's place within a
// row is the share of the rows around it that are dark. Edges of adjacent columns within a row and a half
// of each other (a slope of up to 10 degrees) are linked into runs, and a straight line is fitted through
// each run of kLeastColumns or more: its slope and, from the edge's scatter about it, the 95 percent
// interval of that slope; the best pinned is the answer. A field's curved or ragged outline (a
// landscape's hills, a photograph's thresholded shapes) bends away from any straight line within a few
// columns and makes no long run; text at reading sizes makes no field kDepth rows deep and kLeastColumns
// wide.
class TFieldEdge {
public:
    static constexpr int kDepth = TColumnCounts::kFieldDepth;  // rows of field and of white either side of an edge
    static constexpr int kLeastColumns = 24;   // of a run: 192 pixels, two fifths of an inch at 300 dpi
    static constexpr double kLink = 1.5;       // rows between the edges of adjacent columns in one run
    static constexpr int kCrossing = 2;        // rows either side of a field that its edge may cross

    struct TLine {
        double Slope = 0;         // rows per column of pixels
        double Error = HUGE_VAL;  // the half-width of the slope's 95 percent interval, rows per column of pixels
        int Columns = 0;          // of 8 pixels that the edge runs through
    };

    // The best pinned of the field edges of Counts (read per row), if any run is long enough. The words of
    // the field starts read on the way are kept in Kept, if given (see TColumnCounts::RunsBesideFields).
    static std::optional<TLine> Straightest(const TColumnCounts& counts, TFieldWords* kept = nullptr);
};

}  // namespace lumi::skew
