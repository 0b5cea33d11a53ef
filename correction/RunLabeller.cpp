#include "correction/RunLabeller.h"

#include <algorithm>
#include <utility>

namespace lumi {

int TRunLabeller::Find(int node) {
    while (nodes_[node].Parent != node) {
        nodes_[node].Parent = nodes_[nodes_[node].Parent].Parent;
        node = nodes_[node].Parent;
    }
    return node;
}

int TRunLabeller::Unite(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return a;
    if (b < a) std::swap(a, b);  // the set keeps its first-made node as root
    TNoiseComponent& box = nodes_[a].Box;
    const TNoiseComponent& other = nodes_[b].Box;
    box.FirstRow = std::min(box.FirstRow, other.FirstRow);
    box.LastRow = std::max(box.LastRow, other.LastRow);
    box.MinX = std::min(box.MinX, other.MinX);
    box.MaxX = std::max(box.MaxX, other.MaxX);
    nodes_[b].Parent = a;
    return a;
}

void TRunLabeller::AddRun(int x1, int x2) {
    // Runs of the row above that end left of X1 - 1 cannot touch this run or any later one.
    while (firstCandidate_ < above_.size() && above_[firstCandidate_].X2 + 1 < x1) ++firstCandidate_;
    int node = -1;
    for (std::size_t k = firstCandidate_; k < above_.size() && above_[k].X1 - 1 <= x2; ++k)
        node = node < 0 ? Find(above_[k].Node) : Unite(node, above_[k].Node);
    if (node < 0) {
        node = static_cast<int>(nodes_.size());
        nodes_.push_back(TNode{node, TNoiseComponent{row_, x1, x2, row_}});
    } else {
        TNoiseComponent& box = nodes_[node].Box;
        box.MinX = std::min(box.MinX, x1);
        box.MaxX = std::max(box.MaxX, x2);
        box.LastRow = row_;
    }
    current_.push_back(TRun{x1, x2, node});
}

void TRunLabeller::EndRow() {
    constexpr int kUnused = -1;
    constexpr int kKept = -2;
    const int count = static_cast<int>(nodes_.size());
    remap_.assign(nodes_.size(), kUnused);
    for (TRun& run : current_) {
        run.Node = Find(run.Node);
        remap_[run.Node] = kKept;
    }
    // Every other set has ended; newest first.
    for (int i = count - 1; i >= 0; --i)
        if (nodes_[i].Parent == i && remap_[i] == kUnused) finished_.push_back(nodes_[i].Box);
    // The roots still growing move to the front, keeping their order; their other nodes go.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (remap_[i] != kKept) continue;
        remap_[i] = kept;
        nodes_[kept] = TNode{kept, nodes_[i].Box};
        ++kept;
    }
    nodes_.resize(static_cast<std::size_t>(kept));
    for (TRun& run : current_) run.Node = remap_[run.Node];

    std::swap(above_, current_);
    current_.clear();
    firstCandidate_ = 0;
    ++row_;
}

std::vector<TNoiseComponent> TRunLabeller::Finish() {
    EndRow();  // a row without runs ends every component
    return std::move(finished_);
}

}  // namespace lumi
