#pragma once
// TRunLabeller: joins the runs of dark pixels of a page, given row by row from the top, into
// 8-connected components and keeps the bounding box of each. A run X1..X2 joins every run P1..P2 of
// the row above with X1 <= P2 + 1 and X2 >= P1 - 1. Parts are joined by union-find, and a run is
// compared only with the runs of the row above that can touch it. At the end of each row the
// components that got no run on it are finished and the parts still growing are packed again, so
// the work is linear in the number of runs and the working set stays as small as two rows of runs.

#include <vector>

#include "correction/NoiseData.h"

namespace lumi {

class TRunLabeller {
public:
    // Adds a run of the current row; runs of one row come left to right and do not overlap.
    void AddRun(int x1, int x2);
    // Ends the current row: the components without a run on it are finished. The next AddRun is on
    // the row below.
    void EndRow();
    // Ends the page and hands over every component, in the order they ended: by last row, and of
    // those that end on one row, the one begun last first.
    std::vector<TNoiseComponent> Finish();

private:
    struct TNode {
        int Parent;  // a root holds the box of its set and is the set's first-made node
        TNoiseComponent Box;
    };
    struct TRun {
        int X1;
        int X2;
        int Node;
    };

    // The parts of the components that reach the row above or the current row, in the order they
    // were made (so a lower index is an older part).
    std::vector<TNode> nodes_;
    std::vector<int> remap_;  // scratch of EndRow
    std::vector<TRun> above_;
    std::vector<TRun> current_;
    std::size_t firstCandidate_ = 0;  // first run of the row above that can touch the next run
    int row_ = 0;
    std::vector<TNoiseComponent> finished_;

    int Find(int node);
    int Unite(int a, int b);
};

}  // namespace lumi
