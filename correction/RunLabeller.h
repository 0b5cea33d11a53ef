#pragma once
// TRunLabeller: joins the runs of dark pixels of a page, given row by row from the top, into
// 8-connected components and keeps the bounding box of each. A run X1..X2 joins every run P1..P2 of
// the row above with X1 <= P2 + 1 and X2 >= P1 - 1. Parts are joined by union-find (union by size,
// path halving), and a run is compared only with the runs of the row above that can touch it, so the
// cost is linear in the number of runs.

#include <cstddef>
#include <vector>

#include "correction/NoiseData.h"

namespace lumi {

class TRunLabeller {
public:
    // Adds a run of the current row; runs of one row come left to right and do not overlap.
    void AddRun(int x1, int x2);
    // Ends the current row; the next AddRun is on the row below.
    void EndRow();
    // Every component, in the order it ended (by last row; on one row, the one begun last first).
    std::vector<TNoiseComponent> Components() const;

private:
    struct TNode {
        int Parent;
        int Size;
        int Order;  // the smallest creation index of the set
        TNoiseComponent Box;
    };
    struct TRun {
        int X1;
        int X2;
        int Node;
    };

    std::vector<TNode> nodes_;
    std::vector<TRun> above_;
    std::vector<TRun> current_;
    std::size_t firstCandidate_ = 0;  // first run of the row above that can touch the next run
    int row_ = 0;

    int Find(int node);
    int Unite(int a, int b);
};

}  // namespace lumi
